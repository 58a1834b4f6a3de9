/*
 * Wraps a cairo region as a value type in which each Region holds one reference in region_, taken
 * by its constructors or by adopt and dropped by the destructor. Copies duplicate the cairo
 * region, while moves pass the handle on and leave the source with a fresh empty region. combine
 * does its work on a copy and swaps it in only on success, and kind, bounds and rects read the
 * current handle.
 */
#include "platform/region.h"

#include <utility>

namespace qelto::platform {

namespace {

// Turns the corner-based Rect into cairo's origin and size; for example left 10 and right 30 give
// x 10 and width 20.
cairo_rectangle_int_t toCairo(const Rect& r) { return {r.left, r.top, r.width(), r.height()}; }

}  // namespace

Region::Region() : region_(cairo_region_create()) {}

Region::Region(const Rect& r) {
  // An empty rectangle becomes the empty region rather than being passed to cairo.
  if (r.isEmpty()) {
    region_ = cairo_region_create();
  } else {
    cairo_rectangle_int_t c = toCairo(r);
    region_ = cairo_region_create_rectangle(&c);
  }
}

Region Region::fromRects(std::span<const Rect> rects) {
  std::vector<cairo_rectangle_int_t> list;
  list.reserve(rects.size());
  for (const Rect& r : rects)
    if (!r.isEmpty()) list.push_back(toCairo(r));
  // When every rectangle is empty, cairo gets a count of 0 and the result is an empty region.
  return adopt(cairo_region_create_rectangles(list.data(), static_cast<int>(list.size())));
}

Region Region::adopt(cairo_region_t* native) {
  Region r;
  // The empty region made by the default constructor is released, so only the adopted reference is
  // held.
  cairo_region_destroy(r.region_);
  r.region_ = native;
  return r;
}

Region::Region(const Region& o) : region_(cairo_region_copy(o.region_)) {}
// The moved-from object gets a new empty region instead of null, so its destructor and methods
// still have a valid handle.
Region::Region(Region&& o) noexcept : region_(std::exchange(o.region_, cairo_region_create())) {}
Region& Region::operator=(const Region& o) {
  if (this != &o) {
    cairo_region_t* copy = cairo_region_copy(o.region_);
    cairo_region_destroy(region_);
    region_ = copy;
  }
  return *this;
}
Region& Region::operator=(Region&& o) noexcept {
  // The swap hands the old region to o, whose destructor releases it.
  std::swap(region_, o.region_);
  return *this;
}
Region::~Region() { cairo_region_destroy(region_); }

RegionKind Region::combine(const Region& a, const Region& b, RegionOp op) {
  // Working on a copy lets a or b be this region, and a failed operation leaves region_ unchanged.
  cairo_region_t* result = cairo_region_copy(a.region_);
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  switch (op) {
    case RegionOp::And: status = cairo_region_intersect(result, b.region_); break;
    case RegionOp::Or: status = cairo_region_union(result, b.region_); break;
    case RegionOp::Xor: status = cairo_region_xor(result, b.region_); break;
    case RegionOp::Diff: status = cairo_region_subtract(result, b.region_); break;
    case RegionOp::Copy: break;
    // A value outside the enum reports Error and leaves the region as it was.
    default: status = CAIRO_STATUS_INVALID_INDEX; break;
  }
  if (status != CAIRO_STATUS_SUCCESS || cairo_region_status(result) != CAIRO_STATUS_SUCCESS) {
    cairo_region_destroy(result);
    return RegionKind::Error;
  }
  cairo_region_destroy(region_);
  region_ = result;
  return kind();
}

RegionKind Region::kind() const {
  if (cairo_region_status(region_) != CAIRO_STATUS_SUCCESS) return RegionKind::Error;
  int n = cairo_region_num_rectangles(region_);
  return n == 0 ? RegionKind::Null : n == 1 ? RegionKind::Simple : RegionKind::Complex;
}

bool Region::isEmpty() const { return cairo_region_is_empty(region_); }

void Region::offset(int dx, int dy) { cairo_region_translate(region_, dx, dy); }

bool Region::contains(Point p) const { return cairo_region_contains_point(region_, p.x, p.y); }

bool Region::intersects(const Rect& r) const {
  if (r.isEmpty()) return false;
  cairo_rectangle_int_t c = toCairo(r);
  // Both partial overlap and full containment count as intersecting.
  return cairo_region_contains_rectangle(region_, &c) != CAIRO_REGION_OVERLAP_OUT;
}

Rect Region::bounds() const {
  if (cairo_region_is_empty(region_)) return {};
  cairo_rectangle_int_t e;
  cairo_region_get_extents(region_, &e);
  return Rect::fromSize(e.x, e.y, e.width, e.height);
}

std::vector<Rect> Region::rects() const {
  int n = cairo_region_num_rectangles(region_);
  std::vector<Rect> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t e;
    cairo_region_get_rectangle(region_, i, &e);
    out.push_back(Rect::fromSize(e.x, e.y, e.width, e.height));
  }
  return out;
}

bool Region::operator==(const Region& o) const { return cairo_region_equal(region_, o.region_); }

}  // namespace qelto::platform
