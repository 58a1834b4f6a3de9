/*
 * Carries out the form commands by turning an item reference into a window handle through the
 * forms engine, then acting on that window through the platform layer. MoveControl reads the
 * current outer rectangle and lets movedRect apply only the arguments that were passed.
 * SetShapePicture accepts either picture bytes or a path; it reads the file after type and size
 * checks, then converts the picture to a region keyed by a colour. DestroyForm tells a form's own
 * window from a control's window and destroys a control's window directly.
 */
#include "commands/form_commands.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "commands/command_args.h"
#include "forms/engine.h"
#include "pictures/picture.h"
#include "pictures/rendering.h"
#include "platform/native_paths.h"
#include "platform/window.h"
#include "platform/window_shape.h"

namespace qelto::commands {

namespace pw = qelto::platform;

namespace {

// A picture file larger than this cannot decode within the readers' pixel
// limit in any format; reading it would only hold memory.
constexpr std::uintmax_t kMaxPictureFileBytes = 256u << 20;

// An omitted argument gives nothing, so movedRect keeps that edge or size as it was.
std::optional<int> intIfPassed(const TypedValue& v) {
  if (isOmitted(v)) return std::nullopt;
  return toInt32(v);
}

}  // namespace

pw::WindowHandle referencedWindow(const TypedValue& reference) {
  if (reference.type != type::kItemRef) return 0;
  return forms::Engine::instance().itemWindow(reference.low, reference.high);
}

pw::Rect movedRect(const pw::Rect& old, std::optional<int> left, std::optional<int> top, std::optional<int> width,
                   std::optional<int> height) {
  pw::Rect r = old;
  // The platform takes a negative size as 0.
  if (left) r = {*left, r.top, *left + old.width(), r.bottom};
  // Top is applied after left, so both can move the rectangle while keeping the old size.
  if (top) r = {r.left, *top, r.right, *top + old.height()};
  // Width counts from the possibly moved left: with left 50, width 30 gives right 80, -30 gives
  // right 50, and -1 keeps the old width.
  if (width && *width != -1) r.right = r.left + std::max(*width, 0);
  if (height && *height != -1) r.bottom = r.top + std::max(*height, 0);
  return r;
}

std::optional<std::vector<std::uint8_t>> readPictureFile(std::string_view gbkPath) {
  if (gbkPath.empty()) return std::nullopt;
  std::filesystem::path path(pw::nativePath(gbkPath));
  std::error_code ec;
  // Only regular files: a device or a pipe could hang the reader or never end.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  // is_regular_file succeeded without error, so ec here reflects only file_size.
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxPictureFileBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A short read, such as from a file that shrank after its size was taken, gives nothing rather
  // than a zero-padded buffer.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
  return bytes;
}

bool shapeWindowByPicture(pw::WindowHandle window, std::span<const std::uint8_t> picture, std::uint32_t key) {
  if (picture.empty() || !pw::isWindow(window)) return false;
  std::optional<pw::Region> region = pictures::PictureBytesToRegion(picture.data(), picture.size(), key);
  if (!region) return false;
  return pw::setWindowRegion(window, &*region, true);
}

void WindowHandle(TypedValue* result, int argCount, TypedValue* args) {
  *result = makeInt(static_cast<std::int32_t>(referencedWindow(argAt(argCount, args, 0))));
}

void MoveControl(TypedValue*, int argCount, TypedValue* args) {
  pw::WindowHandle window = referencedWindow(argAt(argCount, args, 0));
  if (!window) return;
  // Outer rectangle: parent client coordinates for a child, screen coordinates for a top-level window.
  pw::Rect old = pw::rectInParent(window);
  pw::Rect moved = movedRect(old, intIfPassed(argAt(argCount, args, 1)), intIfPassed(argAt(argCount, args, 2)),
                             intIfPassed(argAt(argCount, args, 3)), intIfPassed(argAt(argCount, args, 4)));
  if (moved == old) return;
  pw::moveWindow(window, moved, true);
}

void DestroyForm(TypedValue*, int argCount, TypedValue* args) {
  TypedValue reference = argAt(argCount, args, 0);
  pw::WindowHandle window = referencedWindow(reference);
  if (!window) return;
  forms::Engine& engine = forms::Engine::instance();
  // Only a reference whose window is the form's own window counts as the form; any other window is
  // a control.
  if (window != engine.formWindow(reference.low)) {
    pw::destroyWindow(window);  // a control leaves its form
    return;
  }
  if (flagOf(argAt(argCount, args, 1))) engine.destroyForm(reference.low);
  else engine.destroyFormLater(reference.low);
}

void SetShapePicture(TypedValue* result, int argCount, TypedValue* args) {
  *result = makeBool(false);
  pw::WindowHandle window = referencedWindow(argAt(argCount, args, 0));
  TypedValue picture = argAt(argCount, args, 1);
  TypedValue keyArg = argAt(argCount, args, 2);
  // A passed colour is used as its 32-bit pattern, so a negative int becomes a high unsigned key.
  std::uint32_t key = isOmitted(keyArg) ? kDefaultShapeKey : static_cast<std::uint32_t>(toInt32(keyArg));
  bool shaped = false;
  // A text argument is always treated as a path, never as the picture bytes themselves.
  if (picture.type == type::kText) {
    if (auto bytes = readPictureFile(textOf(picture))) shaped = shapeWindowByPicture(window, *bytes, key);
  } else {
    shaped = shapeWindowByPicture(window, binaryOf(picture), key);
  }
  *result = makeBool(shaped);
}

}  // namespace qelto::commands
