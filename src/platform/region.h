// Regions: sets of pixels made of rectangles (cairo regions).
#pragma once

#include <cairo.h>

#include <span>
#include <vector>

#include "platform/geometry.h"

namespace qelto::platform {

// What a region is, as region operations report it.
enum class RegionKind { Error = 0, Null = 1, Simple = 2, Complex = 3 };

enum class RegionOp { And = 1, Or = 2, Xor = 3, Diff = 4, Copy = 5 };

class Region {
 public:
  Region();  // empty
  explicit Region(const Rect& r);
  static Region fromRects(std::span<const Rect> rects);
  // Takes over a cairo region (one reference).
  static Region adopt(cairo_region_t* native);

  Region(const Region& o);
  Region(Region&& o) noexcept;
  Region& operator=(const Region& o);
  Region& operator=(Region&& o) noexcept;
  ~Region();

  // Makes this region a op b (Copy takes a). Either may be this region.
  RegionKind combine(const Region& a, const Region& b, RegionOp op);
  RegionKind kind() const;
  bool isEmpty() const;

  void offset(int dx, int dy);
  bool contains(Point p) const;
  bool intersects(const Rect& r) const;  // any pixel of r inside
  Rect bounds() const;                   // all zeros when empty
  // The rectangles, in bands top to bottom, left to right within a band.
  std::vector<Rect> rects() const;

  bool operator==(const Region& o) const;

  cairo_region_t* native() const { return region_; }

 private:
  cairo_region_t* region_;
};

}  // namespace qelto::platform
