/*
 * Decodes the program icon from the constant block, copies its RGBA pixels into a cairo ARGB32
 * surface with premultiplied alpha, and writes that surface out as PNG bytes collected in a
 * vector. A failed decode or a zero-sized image yields an empty vector.
 */
#include "shell/program_icon.h"

#include <cairo.h>

#include "forms/client/client_data.h"
#include "pictures/picture.h"
#include "pictures/pixels.h"

namespace qelto::shell {

std::vector<std::uint8_t> programIconPng() {
  std::span<const std::uint8_t> icon = client::constantBytes(constants::kProgramIcon);
  pictures::PictureData* picture = pictures::DecodePicture(icon.data(), icon.size());
  pictures::RgbaImage image;
  // The picture is freed right after its pixels are taken, whether or not that succeeded.
  bool decoded = picture && pictures::PicturePixels(*picture, image);
  pictures::FreePicture(picture);
  if (!decoded || image.width <= 0 || image.height <= 0) return {};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  cairo_surface_flush(surface);
  unsigned char* rows = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(rows + y * stride);
    for (int x = 0; x < image.width; ++x) {
      // Four bytes per pixel in row order; size_t keeps the index from overflowing an int.
      const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
      std::uint32_t a = p[3];
      // Rounded premultiplication: a channel of 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      auto premultiplied = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      // cairo's ARGB32 is one native 32-bit word per pixel, alpha in the top byte, then red, green
      // and blue.
      row[x] = a << 24 | premultiplied(p[0]) << 16 | premultiplied(p[1]) << 8 | premultiplied(p[2]);
    }
  }
  // Tells cairo the pixel memory was written directly, before it is encoded.
  cairo_surface_mark_dirty(surface);
  std::vector<std::uint8_t> png;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
        // cairo calls this once for each chunk it produces, so the chunks are appended in order.
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  return png;
}

}  // namespace qelto::shell
