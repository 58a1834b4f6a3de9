// Pictures made drawable: device bitmaps and icons from decoded pictures, drawing with
// stretching, raster operations or a transparent colour, and regions from bitmaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "pictures/gif.h"
#include "pictures/picture.h"
#include "platform/bitmap.h"
#include "platform/device_context.h"
#include "platform/icon_cursor.h"
#include "platform/region.h"

namespace qelto::pictures {

// A PictureData made drawable on one device context.
struct RenderedPicture {
  platform::DeviceContext* dc = nullptr;
  std::int32_t kind = KindNone;
  std::int32_t width = 0;
  std::int32_t height = 0;
  platform::Icon icon;      // kinds KindIcon and KindCursor (the picture's own)
  platform::Bitmap bitmap;  // all other kinds; owned until ReleaseRenderedPicture
};

// The background colour (0x00BBGGRR) is used only by PNG pictures. True when a bitmap or
// an icon resulted.
bool RenderPicture(platform::DeviceContext& dc, const PictureData& picture, RenderedPicture& out,
                   platform::Colour background);
// Draws onto the rendered picture's device context; width or height -1 take the picture's
// own. rasterOperation >= 0: stretched with that operation; -c: with colour c transparent.
bool DrawRenderedPicture(const RenderedPicture& rendered, int x, int y, int width, int height,
                         std::int64_t rasterOperation);
void ReleaseRenderedPicture(RenderedPicture& rendered);
// Render, draw with a plain copy, release.
bool DrawPicture(const PictureData& picture, platform::DeviceContext& dc, int x, int y, int width, int height,
                 platform::Colour background);

// A device bitmap of the picture in the bytes (icons drawn onto white), or none.
platform::Bitmap PictureBytesToBitmap(const std::uint8_t* bytes, std::size_t size, platform::Colour background);
platform::Bitmap PictureBytesToBitmapWhite(const std::uint8_t* bytes, std::size_t size);
// The region of the picture's pixels that differ from the key colour (transparent PNG parts
// count as the key), or none.
std::optional<platform::Region> PictureBytesToRegion(const std::uint8_t* bytes, std::size_t size,
                                                     platform::Colour key);
// Every pixel whose colour differs from the key colour, or none without a bitmap.
std::optional<platform::Region> BitmapToRegion(const platform::Bitmap& bitmap, platform::Colour key);

// Play mode: walks to the next frame and makes a device bitmap of the frame's size from it;
// the frame's packed bitmap is freed (frame.block is null afterwards). False when no frame
// resulted or no bitmap could be made.
bool NextGifFrameBitmap(GifFrameReader& reader, GifFrame& frame, platform::Bitmap& bitmap);

// A cursor from the first image of a cursor file, or none.
platform::Cursor CursorFromBytes(const std::uint8_t* bytes, std::size_t size);

}  // namespace qelto::pictures
