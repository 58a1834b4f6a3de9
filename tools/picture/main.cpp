// qelto-picture: decodes pictures as the client does, for people who prepare a client's
// pictures and for checking the readers.
//
//   qelto-picture decode IN OUT.png [--background RRGGBB]
//   qelto-picture region IN --key RRGGBB
//   qelto-picture frames IN.gif OUTDIR [--count N]
//   qelto-picture icon IN OUT.png --size N
//
// Unreadable or unsupported input: a message on standard error, exit status 1.
// Bad usage: exit status 2.
#include <cairo.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "pictures/gif.h"
#include "pictures/picture.h"
#include "pictures/pixels.h"
#include "pictures/rendering.h"

namespace {

using namespace qelto::pictures;
using Bytes = std::vector<std::uint8_t>;

// Exit status for unreadable input or a failed write, as opposed to kUsage for bad command lines.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Usage() {
  std::fputs(
      "usage: qelto-picture decode IN OUT.png [--background RRGGBB]\n"
      "       qelto-picture region IN --key RRGGBB\n"
      "       qelto-picture frames IN.gif OUTDIR [--count N]\n"
      "       qelto-picture icon IN OUT.png --size N\n",
      stderr);
  return kUsage;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "qelto-picture: %s\n", message.c_str());
  return kFailed;
}

// RRGGBB as a 0x00BBGGRR colour value.
std::optional<std::uint32_t> ParseColour(const std::string& text) {
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
  const auto rgb = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
  // Swaps the red and blue bytes: "FF8000" is read as 0xFF8000 and returned as 0x0080FF.
  return (rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

std::optional<long> ParseCount(const std::string& text) {
  // At most nine digits and no sign, so strtol cannot overflow and the result is never negative.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::strtol(text.c_str(), nullptr, 10);
}

bool ReadInput(const std::string& path, Bytes& out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  // Reaching the end of the file sets eof and fail, so only badbit counts as a read error.
  out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

// Writes top-down RGBA pixels as an opaque 24-bit PNG.
bool WritePng(const std::string& path, const RgbaImage& image) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(image.rgba.size() / 4 * 3);
  // Copies the first three bytes of every four, dropping alpha; a row stride of 0 tells libpng
  // that the rows are tightly packed.
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) rgb.insert(rgb.end(), &image.rgba[i], &image.rgba[i + 3]);
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  const bool ok = png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

// The pixels of the bitmap the client makes from the bytes with that background colour.
bool DecodeToBitmap(const Bytes& bytes, std::uint32_t background, RgbaImage& out) {
  const qelto::platform::Bitmap bitmap = PictureBytesToBitmap(bytes.data(), bytes.size(), background);
  if (!bitmap) return false;
  out.width = bitmap.width();
  out.height = bitmap.height();
  out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
  const std::uint32_t* words = bitmap.beginAccess();
  std::uint8_t* px = out.rgba.data();
  for (int y = 0; y < out.height; ++y) {
    // Rows are addressed by the bitmap's stride in words, which can be larger than the width; each
    // word is split into red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, and
    // alpha is always set to opaque.
    const std::uint32_t* row = words + static_cast<std::ptrdiff_t>(y) * bitmap.strideWords();
    for (int x = 0; x < out.width; ++x, px += 4) {
      px[0] = static_cast<std::uint8_t>(row[x] >> 16);
      px[1] = static_cast<std::uint8_t>(row[x] >> 8);
      px[2] = static_cast<std::uint8_t>(row[x]);
      px[3] = 255;
    }
  }
  return true;
}

int Decode(const std::vector<std::string>& args) {
  if (args.size() != 2 && !(args.size() == 4 && args[2] == "--background")) return Usage();
  // White is the background unless --background is given.
  std::uint32_t background = 0xFFFFFF;
  if (args.size() == 4) {
    auto colour = ParseColour(args[3]);
    if (!colour) return Usage();
    background = *colour;
  }
  Bytes bytes;
  if (!ReadInput(args[0], bytes)) return Fail("cannot read " + args[0]);
  RgbaImage bitmap;
  if (!DecodeToBitmap(bytes, background, bitmap)) return Fail(args[0] + ": not a picture the client can show");
  if (!WritePng(args[1], bitmap)) return Fail("cannot write " + args[1]);
  return 0;
}

int RegionCommand(const std::vector<std::string>& args) {
  if (args.size() != 3 || args[1] != "--key") return Usage();
  const auto key = ParseColour(args[2]);
  if (!key) return Usage();
  Bytes bytes;
  if (!ReadInput(args[0], bytes)) return Fail("cannot read " + args[0]);
  // The key colour is passed in 0x00BBGGRR form, as ParseColour returns it.
  const auto region = PictureBytesToRegion(bytes.data(), bytes.size(), *key);
  if (!region) return Fail(args[0] + ": not a picture the client can show");
  const qelto::platform::Rect extents = region->bounds();
  // Prints how many rectangles the region has and its bounding box as left top right bottom.
  std::printf("rectangles %zu\nextents %d %d %d %d\n", region->rects().size(), extents.left, extents.top,
              extents.right, extents.bottom);
  return 0;
}

int Frames(const std::vector<std::string>& args) {
  if (args.size() != 2 && !(args.size() == 4 && args[2] == "--count")) return Usage();
  std::optional<long> count;
  if (args.size() == 4) {
    count = ParseCount(args[3]);
    if (!count) return Usage();
  }
  Bytes bytes;
  if (!ReadInput(args[0], bytes)) return Fail("cannot read " + args[0]);
  auto reader = GifFrameReader::Open(bytes.data(), bytes.size(), GifMode::Play);
  if (!reader) return Fail(args[0] + ": not a GIF picture");
  const std::string& folder = args[1];
  // A folder that already exists is accepted, and frame files in it are overwritten.
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return Fail("cannot make " + folder);

  long written = 0;
  int misses = 0;
  // Without --count the loop stops at the first frame marked restarted, i.e. one pass through the
  // animation; with --count it keeps going past restarts until that many frames are written.
  while (!count || written < *count) {
    GifFrame frame;
    if (!NextGifFrame(*reader, frame)) {
      // A walk that ended without an image starts again once; a second miss ends it.
      if (++misses > 1 || reader->position() != 0) break;
      continue;
    }
    misses = 0;
    if (!count && frame.restarted) {
      // Each frame's block is freed on every path after NextGifFrame succeeds, whether the loop
      // stops here or carries on below.
      std::free(frame.block);
      break;
    }
    RgbaImage pixels;
    const bool ok = PackedPixels(frame.block, frame.blockBytes, pixels);
    std::free(frame.block);
    char name[32];
    // Frames are numbered from 000 in the order they are written, e.g. frame-007.png for the
    // eighth.
    std::snprintf(name, sizeof name, "frame-%03ld.png", written);
    if (!ok || !WritePng(folder + "/" + name, pixels)) return Fail(std::string("cannot write ") + name);
    std::printf("%s left %d top %d width %d height %d delay %d disposal %d transparent ", name, frame.left, frame.top,
                frame.width, frame.height, frame.delay, frame.disposal);
    if (frame.transparent) {
      const std::uint32_t c = frame.transparentColour;
      // The colour is stored as 0x00BBGGRR and printed back as RRGGBB, the form the options take.
      std::printf("%02X%02X%02X\n", c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF);
    } else {
      std::printf("none\n");
    }
    ++written;
  }
  // --count 0 writes nothing and still succeeds; otherwise at least one frame must have been
  // written.
  if (written == 0 && (!count || *count > 0)) return Fail(args[0] + ": no frame could be read");
  return 0;
}

// A picture with its transparency, scaled to size × size, as an RGBA PNG: the
// program icon in the sizes a desktop's icon theme asks for.
int IconCommand(const std::vector<std::string>& args) {
  if (args.size() != 4 || args[2] != "--size") return Usage();
  const auto size = ParseCount(args[3]);
  if (!size || *size < 1 || *size > 1024) return Usage();
  Bytes bytes;
  if (!ReadInput(args[0], bytes)) return Fail("cannot read " + args[0]);
  PictureData* picture = DecodePicture(bytes.data(), bytes.size());
  RgbaImage pixels;
  const bool decoded = picture && PicturePixels(*picture, pixels) && pixels.width > 0 && pixels.height > 0;
  // The picture is freed before the result is checked, so neither path leaks it.
  if (picture) FreePicture(picture);
  if (!decoded) return Fail(args[0] + ": not a picture the client can show");

  cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.width, pixels.height);
  const int stride = cairo_image_surface_get_stride(source);
  unsigned char* data = cairo_image_surface_get_data(source);
  for (int y = 0; y < pixels.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < pixels.width; ++x) {
      const std::uint8_t* p = &pixels.rgba[(static_cast<std::size_t>(y) * pixels.width + x) * 4];
      const std::uint32_t a = p[3];
      // Cairo's ARGB32 expects premultiplied colour; the +127 rounds to nearest, so alpha 128 with
      // channel 255 gives 32767 / 255 = 128.
      auto premultiplied = [a](std::uint8_t c) { return (c * a + 127) / 255; };
      row[x] = a << 24 | premultiplied(p[0]) << 16 | premultiplied(p[1]) << 8 | premultiplied(p[2]);
    }
  }
  cairo_surface_mark_dirty(source);
  const int side = static_cast<int>(*size);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_t* cr = cairo_create(target);
  // Width and height are scaled separately to side, so a picture that is not square is stretched
  // to fill the square.
  cairo_scale(cr, static_cast<double>(side) / pixels.width, static_cast<double>(side) / pixels.height);
  cairo_set_source_surface(cr, source, 0, 0);
  // Edge pixels repeat outwards instead of fading into transparent black.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
  cairo_paint(cr);
  cairo_destroy(cr);
  const bool written = cairo_surface_write_to_png(target, args[1].c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(target);
  cairo_surface_destroy(source);
  return written ? 0 : Fail("cannot write " + args[1]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  // args holds only what comes after the command word, so args[0] is each command's IN.
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "decode") return Decode(args);
  if (command == "region") return RegionCommand(args);
  if (command == "frames") return Frames(args);
  if (command == "icon") return IconCommand(args);
  return Usage();
}
