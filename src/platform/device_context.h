// Device contexts: a target surface with drawing state (clip region, text and
// background colours, background mode, stretching mode, font and brush),
// and the block transfers, fills and pixel access that draw through them.
#pragma once

#include <functional>
#include <optional>

#include "platform/bitmap.h"
#include "platform/colour.h"
#include "platform/font.h"
#include "platform/geometry.h"
#include "platform/raster_ops.h"
#include "platform/region.h"

namespace qelto::platform {

enum class BackgroundMode { Transparent = 1, Opaque = 2 };

// How stretched transfers drop or blend pixels: black-on-white keeps black
// (AND of the dropped pixels), white-on-black keeps white (OR), colour-on-colour
// takes the nearest pixel, halftone averages areas (and interpolates when
// enlarging).
enum class StretchMode { BlackOnWhite = 1, WhiteOnBlack = 2, ColourOnColour = 3, Halftone = 4 };

class Brush {
 public:
  Brush() = default;  // the null brush: draws nothing in fills, black as a pattern
  static Brush solid(Colour c);
  // A pattern tiled from the device context's origin; a monochrome pattern
  // takes the text colour for black and the background colour for white.
  static Brush pattern(const Bitmap& tile);

  bool isNull() const { return !solid_ && !tile_; }
  std::optional<Colour> solidColour() const { return solid_; }
  const Bitmap& tile() const { return tile_; }

 private:
  std::optional<Colour> solid_;
  Bitmap tile_;
};

class DeviceContext {
 public:
  // A memory device context: no bitmap selected until selectBitmap (drawing
  // then does nothing), text black, background white, opaque, colour-on-colour.
  DeviceContext();
  // A device context that draws into a bitmap owned elsewhere (a window's
  // back buffer); it cannot select another bitmap. damaged is called with
  // each drawn rectangle.
  static DeviceContext forSurface(const Bitmap& target, std::function<void(const Rect&)> damaged = {});

  DeviceContext(DeviceContext&&) noexcept;
  DeviceContext& operator=(DeviceContext&&) noexcept;
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;
  ~DeviceContext();

  // Selects a bitmap into a memory device context and returns the one it
  // held (none at first). Fails (returns none, keeps the old one) on a
  // surface device context.
  Bitmap selectBitmap(const Bitmap& bitmap);
  const Bitmap& bitmap() const { return target_; }
  bool isMemory() const { return memory_; }
  // Width and height of the surface drawn on (0 × 0 with no bitmap).
  Size size() const { return target_ ? target_.size() : Size{}; }

  Font selectFont(const Font& font);  // returns the previous one
  const Font& font() const;           // the default GUI font when none is selected
  Brush selectBrush(const Brush& brush);
  const Brush& brush() const { return brush_; }

  Colour setTextColour(Colour c);  // each returns the previous value
  Colour textColour() const { return textColour_; }
  Colour setBackgroundColour(Colour c);
  Colour backgroundColour() const { return backgroundColour_; }
  BackgroundMode setBackgroundMode(BackgroundMode m);
  BackgroundMode backgroundMode() const { return backgroundMode_; }
  StretchMode setStretchMode(StretchMode m);
  StretchMode stretchMode() const { return stretchMode_; }

  // The clip region in device context coordinates; none clips to the surface only.
  // The region is copied.
  void selectClipRegion(const Region* region);
  std::optional<Region> clipRegion() const { return clip_; }
  // The system clip (the update region while a window paints), set by the
  // window layer; drawing is limited to its intersection with the clip region.
  void setSystemClip(const Region* region);
  // Bounding box of where drawing can reach.
  Rect clipBox() const;
  // The region drawing reaches: surface ∩ system clip ∩ clip region.
  Region effectiveClip() const;

  // Called by drawing operations with the rectangle they touched.
  void noteDamage(const Rect& r) const;

 private:
  Bitmap target_;
  bool memory_ = true;
  Font font_;
  Brush brush_ = Brush::solid(rgb(255, 255, 255));
  Colour textColour_ = 0;
  Colour backgroundColour_ = rgb(255, 255, 255);
  BackgroundMode backgroundMode_ = BackgroundMode::Opaque;
  StretchMode stretchMode_ = StretchMode::ColourOnColour;
  std::optional<Region> clip_;
  std::optional<Region> systemClip_;
  std::function<void(const Rect&)> damaged_;
};

// Block transfer of w × h pixels from src (x, y) to dst (x, y) by the raster
// operation. Coordinates are logical pixels. Between bitmaps of different
// scales an unstretched transfer repeats each source pixel (a picture copied
// onto a window's back buffer at a window scale of 2 becomes 2 × 2 blocks of
// its own colours: one-pixel lines stay crisp, no colour appears that the
// picture does not hold, and key colours, masks and raster operations act as
// at scale 1); a stretched one samples by the stretching mode at the
// destination's resolution. Conversions between colour and monochrome: a colour source onto
// a monochrome destination gives white where the pixel equals the source's
// background colour, else black; a monochrome source onto a colour
// destination gives the destination's text colour for black and its
// background colour for white. Parts of the source outside its bitmap leave
// the destination unchanged. src may be null for operations without a source.
// False when nothing could be drawn (no bitmap, bad sizes).
bool bitBlt(DeviceContext& dst, int x, int y, int w, int h, const DeviceContext* src, int sx, int sy, RasterOp rop);
// The same from a bitmap (its background colour taken as white).
bool bitBlt(DeviceContext& dst, int x, int y, int w, int h, const Bitmap& src, int sx, int sy, RasterOp rop);

// Stretches the source rectangle onto the destination rectangle by the
// destination's stretching mode, then combines by the raster operation.
// Widths and heights must be above 0.
bool stretchBlt(DeviceContext& dst, int x, int y, int w, int h, const DeviceContext* src, int sx, int sy, int sw,
                int sh, RasterOp rop);
bool stretchBlt(DeviceContext& dst, int x, int y, int w, int h, const Bitmap& src, int sx, int sy, int sw, int sh,
                RasterOp rop);

// Pattern-only operations (pattern copy, blackness, whiteness, pattern
// invert, destination invert) over a rectangle with the selected brush.
bool patBlt(DeviceContext& dc, int x, int y, int w, int h, RasterOp rop);

// Fills with a brush (a null brush draws nothing).
void fillRect(DeviceContext& dc, const Rect& r, const Brush& brush);
void fillRegion(DeviceContext& dc, const Region& region, const Brush& brush);

// kInvalidColour outside the surface or the clip.
Colour getPixel(const DeviceContext& dc, int x, int y);
// Returns the colour set, or kInvalidColour when the point is outside.
Colour setPixel(DeviceContext& dc, int x, int y, Colour c);

// Bitmaps compatible with a device context: monochrome when the context
// holds a monochrome bitmap, else 32-bit colour; always at a scale of 1 (a
// memory bitmap's pixels are the picture's own, doubled when copied onto a
// window at a window scale of 2).
Bitmap createCompatibleBitmap(const DeviceContext& dc, int width, int height);

}  // namespace qelto::platform
