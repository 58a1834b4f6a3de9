// Painting windows through device contexts.
//
// Each window keeps its client area's pixels in a back buffer. A paint
// (kPaint) draws into the back buffer through a device context clipped to
// the update region, then shows the painted part at once, so the screen only
// ever shows finished paints. Drawing outside painting (windowDC) goes to the
// same buffer and reaches the screen without a paint message.
#pragma once

#include "platform/device_context.h"
#include "platform/message.h"
#include "platform/region.h"

namespace qelto::platform {

// Marks a part of the client area (client coordinates; none: all of it) for
// repainting. With erase, the next paint first fills its update region with
// the window's background brush (a window without one is not erased).
void invalidateRect(WindowHandle window, const Rect* area, bool erase);
void invalidateRegion(WindowHandle window, const Region& region, bool erase);
// The brush erasing uses; the null brush (the default) erases nothing.
void setWindowBackground(WindowHandle window, const Brush& brush);

// Painting inside kPaint: construct with the window and the message's two
// parameters, draw through dc(), and let it go before the procedure returns.
class PaintSession {
 public:
  PaintSession(WindowHandle window, MessageParam first, MessageParam second);
  ~PaintSession();
  PaintSession(const PaintSession&) = delete;
  PaintSession& operator=(const PaintSession&) = delete;

  DeviceContext& dc() { return dc_; }
  // What is to be painted, in client coordinates.
  const Region& updateRegion() const { return update_; }
  Rect updateBox() const { return update_.bounds(); }
  // Whether the invalidation asked for erasing (done already when the window has a background brush).
  bool erased() const { return erase_; }

 private:
  void* cairo_;
  Region update_;
  DeviceContext dc_;
  bool erase_ = false;
};

// A device context on a window's client area for drawing outside painting.
// Any thread; from a thread other than the GUI thread the window must have
// painted once (before that the context has no surface and draws nothing).
// What is drawn shows on the screen shortly after, without a paint message.
DeviceContext windowDC(WindowHandle window);

}  // namespace qelto::platform
