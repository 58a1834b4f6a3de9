/*
 * Turns picture bytes into window icons and stored mouse-pointer data into cursors.
 * iconFromPictureBytes decodes through BackgroundPicture and copies its cairo image into
 * straight-alpha ARGB pixels for a platform icon. The program's icon pair is built lazily from the
 * bytes given to setProgramIconBytes and cached on the heap. Setting new bytes or calling
 * releaseProgramIcons drops that cache, so the next programIcons call rebuilds it. applyFormIcon
 * prefers a form's own icon and falls back to that pair.
 */
#include "forms/window_pictures.h"

#include <cairo.h>

#include <vector>

#include "forms/background.h"
#include "forms/bytes.h"
#include "forms/property_values.h"
#include "pictures/rendering.h"
#include "platform/window_icon_cursor.h"

namespace qelto::forms {

namespace pw = qelto::platform;

platform::Icon iconFromPictureBytes(std::span<const std::uint8_t> bytes) {
  BackgroundPicture picture = BackgroundPicture::decode(bytes);
  cairo_surface_t* s = picture.surface();
  // A picture without a surface gives an empty Icon, which is what makes applyFormIcon fall back
  // to the program icons.
  if (!s) return {};
  // The flush makes pending drawing reach the pixel buffer before it is read directly.
  cairo_surface_flush(s);
  int w = picture.width(), h = picture.height();
  int stride = cairo_image_surface_get_stride(s);
  const std::uint8_t* data = cairo_image_surface_get_data(s);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    // Rows lie stride bytes apart, which can exceed w*4, so each row is found by its byte offset.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      // Premultiplied ARGB back to straight alpha.
      std::uint32_t p = row[x], a = p >> 24;
      // Divides by alpha with rounding, e.g. a=128 and stored 64 give (16320+64)/128 = 128. A=0
      // gives 0, and min caps channels that exceed alpha.
      auto un = [a](std::uint32_t c) { return a ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
          a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
    }
  }
  return pw::Icon::fromPixels(w, h, pixels);
}

namespace {

Bytes& programIconBytes() {
  static Bytes b;
  return b;
}
IconPair*& programIconPair() {
  static IconPair* pair = nullptr;
  return pair;
}

}  // namespace

void setProgramIconBytes(std::span<const std::uint8_t> bytes) {
  programIconBytes().assign(bytes.begin(), bytes.end());
  // Dropping the cached pair makes the next programIcons call rebuild from these bytes.
  releaseProgramIcons();
}

const IconPair& programIcons() {
  IconPair*& pair = programIconPair();
  if (!pair) {
    pair = new IconPair;
    pair->large = iconFromPictureBytes(programIconBytes());
    // Both sizes share the one decoded icon.
    pair->small = pair->large;
  }
  return *pair;
}

void releaseProgramIcons() {
  delete programIconPair();
  // Resetting to null lets a later programIcons call rebuild instead of using the freed pair.
  programIconPair() = nullptr;
}

platform::Cursor cursorFromPointerData(std::span<const std::uint8_t> data) {
  // The first four bytes hold the pointer kind. Shorter data means the default pointer.
  if (data.size() < 4) return {};
  using SC = pw::StandardCursor;
  switch (loadU32(data.data())) {
    case pointer::kArrow: return pw::Cursor::standard(SC::Arrow);
    case pointer::kIBeam: return pw::Cursor::standard(SC::IBeam);
    case pointer::kWait: return pw::Cursor::standard(SC::Wait);
    case pointer::kCross: return pw::Cursor::standard(SC::Cross);
    case pointer::kUpArrow: return pw::Cursor::standard(SC::UpArrow);
    case pointer::kSizeNWSE: return pw::Cursor::standard(SC::SizeNWSE);
    case pointer::kSizeNESW: return pw::Cursor::standard(SC::SizeNESW);
    case pointer::kSizeWE: return pw::Cursor::standard(SC::SizeWE);
    case pointer::kSizeNS: return pw::Cursor::standard(SC::SizeNS);
    case pointer::kSizeAll: return pw::Cursor::standard(SC::SizeAll);
    case pointer::kNo: return pw::Cursor::standard(SC::No);
    case pointer::kHand: return pw::Cursor::standard(SC::Hand);
    case pointer::kAppStarting: return pw::Cursor::standard(SC::AppStarting);
    case pointer::kHelp: return pw::Cursor::standard(SC::Help);
    case pointer::kCustom: {
      // For a custom pointer, the bytes after the kind are a cursor file. If there are none, the
      // default pointer is used.
      auto file = data.subspan(4);
      return file.empty() ? pw::Cursor{} : pictures::CursorFromBytes(file.data(), file.size());
    }
    default: return {};
  }
}

void applyFormIcon(platform::WindowHandle window, std::span<const std::uint8_t> iconBytes) {
  pw::Icon own = iconFromPictureBytes(iconBytes);
  if (own) {
    pw::setWindowIcons(window, own, own);
    return;
  }
  const IconPair& program = programIcons();
  pw::setWindowIcons(window, program.large, program.small);
}

}  // namespace qelto::forms
