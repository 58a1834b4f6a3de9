/*
 * Keeps one draw state per window in a mutex-guarded map, created on the GUI thread on first use
 * and dropped when the window's widget is destroyed. A paint session draws into the state's back
 * buffer, which is sized to the client area at the window's scale and clipped to the toolkit's
 * clip and the window shape. When the session ends it copies its update region onto the toolkit's
 * cairo context. Contexts from windowDC draw into the same buffer and record damage, and an idle
 * source on the GUI loop later copies the damaged part into the toolkit window. Invalidation sets
 * the state's erase flag and passes the area on to invalidate.
 */
#include "platform/window_paint.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/gui.h"
#include "platform/native_window.h"
#include "platform/window.h"
#include "platform/window_draw_state.h"

namespace qelto::platform {

namespace detail {
namespace {

// Guards only the map; each state's own fields are under that state's lock.
std::mutex g_statesLock;
std::map<WindowHandle, std::shared_ptr<WindowDrawState>> g_states;

// Runs on the widget's destroy signal, with the handle carried as the pointer value, so later
// lookups of that handle find no state.
void forgetWindow(GtkWidget*, gpointer handle) {
  std::lock_guard<std::mutex> guard(g_statesLock);
  g_states.erase(GPOINTER_TO_INT(handle));
}

}  // namespace

// Looks up under the lock first so any thread can reach an existing state; only the GUI thread
// with a live window widget creates one.
std::shared_ptr<WindowDrawState> drawState(WindowHandle window) {
  {
    std::lock_guard<std::mutex> guard(g_statesLock);
    auto it = g_states.find(window);
    if (it != g_states.end()) return it->second;
  }
  // Off the GUI thread, a window with no state yet gets none, so windowDC there gets no surface.
  if (!isGuiThread() || !isWindow(window)) return nullptr;
  GtkWidget* widget = windowWidget(window);
  if (!widget) return nullptr;
  auto state = std::make_shared<WindowDrawState>();
  {
    std::lock_guard<std::mutex> guard(g_statesLock);
    g_states[window] = state;
  }
  // Connected once for each state created, which ties the map entry to the widget's lifetime.
  g_signal_connect(widget, "destroy", G_CALLBACK(forgetWindow), GINT_TO_POINTER(window));
  return state;
}

}  // namespace detail

namespace {

using detail::WindowDrawState;

// Surface pixels per logical pixel of the window's screen (the window scale).
int windowScale(WindowHandle window) {
  GtkWidget* widget = windowWidget(window);
  return widget ? std::max(1, gtk_widget_get_scale_factor(widget)) : 1;
}

// The back buffer at the client area's size and the window's scale (GUI
// thread), keeping what it held. At a window scale above 1 it holds the
// screen's pixels, so that text and pictures drawn on it are as sharp as the
// screen shows them and it goes to the screen without resampling.
Bitmap backBuffer(WindowHandle window, WindowDrawState& state) {
  Rect client = clientRect(window);
  int scale = windowScale(window);
  std::lock_guard<std::mutex> guard(state.lock);
  // An empty client area keeps the old buffer as it is rather than making a zero-sized one.
  if (client.isEmpty()) return state.back;
  // A change of size or of scale makes a fresh bitmap and copies the old pixels into it from the
  // top-left corner, so a resize keeps what was painted where it still fits.
  if (state.back.size() != Size{client.width(), client.height()} || state.back.scale() != scale) {
    Bitmap fresh = Bitmap::create(client.width(), client.height(), scale);
    if (fresh && state.back) {
      DeviceContext dc;
      dc.selectBitmap(fresh);
      bitBlt(dc, 0, 0, client.width(), client.height(), state.back, 0, 0, kSrcCopy);
    }
    state.back = fresh;
  }
  return state.back;
}

// Where the client area starts inside the window's toolkit window.
Point clientOrigin(WindowHandle window) {
  // A top-level's client area starts at its toolkit window's origin; for a child the offset is
  // client minus outer, e.g. outer at (100,50) and client at (102,52) give (2,2).
  if (!parentWindow(window)) return {};
  Rect outer = screenRect(window), client = clientScreenRect(window);
  return {client.left - outer.left, client.top - outer.top};
}

// Shows what was drawn outside painting (GUI thread).
gboolean presentDamage(gpointer data) {
  auto window = static_cast<WindowHandle>(GPOINTER_TO_INT(data));
  auto state = detail::drawState(window);
  // The window may have been destroyed since the present was queued; with no state the source just
  // ends.
  if (!state) return G_SOURCE_REMOVE;
  Region damage;
  Bitmap back;
  {
    std::lock_guard<std::mutex> guard(state->lock);
    // Taking the damage and clearing presentQueued together under the lock means drawing that
    // happens after this point queues a new present.
    damage = std::exchange(state->damage, Region());
    state->presentQueued = false;
    back = state->back;
  }
  GdkWindow* gw = windowGdkWindow(window);
  if (!gw || !back || damage.isEmpty() || !gdk_window_is_viewable(gw)) return G_SOURCE_REMOVE;
  Point origin = clientOrigin(window);
  // The damage is cut to the buffer and then shifted from client coordinates into the toolkit
  // window's coordinates before the shape clips it.
  damage.combine(damage, Region(Rect{0, 0, back.width(), back.height()}), RegionOp::And);
  damage.offset(origin.x, origin.y);
  if (state->shape) damage.combine(damage, *state->shape, RegionOp::And);
  GdkDrawingContext* context = gdk_window_begin_draw_frame(gw, damage.native());
  cairo_t* cr = gdk_drawing_context_get_cairo_context(context);
  cairo_set_source_surface(cr, back.surface(), origin.x, origin.y);
  // Nearest filtering with the SOURCE operator makes buffer pixels replace the screen's exactly,
  // with no blending or smoothing.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  gdk_window_end_draw_frame(gw, context);
  return G_SOURCE_REMOVE;
}

void queuePresent(WindowHandle window, WindowDrawState& state, const Rect& r) {
  {
    std::lock_guard<std::mutex> guard(state.lock);
    state.damage.combine(state.damage, Region(r), RegionOp::Or);
    // Only the first damage since the last present schedules a source; later rectangles only grow
    // the region.
    if (state.presentQueued) return;
    state.presentQueued = true;
  }
  // Always through the GUI thread's loop, whichever thread drew.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, presentDamage, GINT_TO_POINTER(window), nullptr);
  g_source_attach(source, nullptr);
  // The context now holds the only reference, and returning G_SOURCE_REMOVE lets the source go
  // after it runs once.
  g_source_unref(source);
}

}  // namespace

void invalidateRect(WindowHandle window, const Rect* area, bool erase) {
  // Erase requests accumulate until the next paint session clears the flag, so any one
  // invalidation that asks for erasing makes that paint erase.
  if (auto state = detail::drawState(window)) state->erasePending |= erase;
  invalidate(window, area);
}

void invalidateRegion(WindowHandle window, const Region& region, bool erase) {
  if (auto state = detail::drawState(window)) state->erasePending |= erase;
  for (const Rect& r : region.rects()) invalidate(window, &r);
}

void setWindowBackground(WindowHandle window, const Brush& brush) {
  if (auto state = detail::drawState(window)) state->background = brush;
}

// first carries the toolkit's cairo context; second optionally points to an area rectangle, which
// is used only when the clip cannot be read as rectangles.
PaintSession::PaintSession(WindowHandle window, MessageParam first, MessageParam second)
    : cairo_(reinterpret_cast<void*>(first)) {
  auto* cr = static_cast<cairo_t*>(cairo_);
  Rect area = second ? *reinterpret_cast<const Rect*>(second) : Rect{};
  // The update region is the clip the toolkit paints through.
  cairo_rectangle_list_t* list = cr ? cairo_copy_clip_rectangle_list(cr) : nullptr;
  if (list && list->status == CAIRO_STATUS_SUCCESS) {
    std::vector<Rect> rects;
    for (int i = 0; i < list->num_rectangles; ++i) {
      const cairo_rectangle_t& c = list->rectangles[i];
      // Rounds outward, so a clip rectangle at x 10.5 with width 4 covers 10 up to 15.
      rects.push_back({static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(c.y)),
                       static_cast<int>(std::ceil(c.x + c.width)), static_cast<int>(std::ceil(c.y + c.height))});
    }
    update_ = Region::fromRects(rects);
  } else {
    update_ = Region(area);
  }
  if (list) cairo_rectangle_list_destroy(list);

  auto state = detail::drawState(window);
  if (!state) return;
  Bitmap back = backBuffer(window, *state);
  // Cut to the buffer so that nothing is drawn or copied outside it.
  update_.combine(update_, Region(Rect{0, 0, back.width(), back.height()}), RegionOp::And);
  // The toolkit draws a child inside its parent's drawing, where the child's
  // shape does not clip: leave out what lies outside the shape here.
  if (state->shape) {
    Region shape = *state->shape;
    Point origin = clientOrigin(window);
    // The shape is in window coordinates; shifting by minus the origin puts it into the client
    // coordinates of update_.
    shape.offset(-origin.x, -origin.y);
    update_.combine(update_, shape, RegionOp::And);
  }
  // This context has no present callback: the destructor shows the result instead.
  dc_ = DeviceContext::forSurface(back);
  dc_.setSystemClip(&update_);
  // Exchanging clears the flag, so each erase request is used by one paint only.
  erase_ = std::exchange(state->erasePending, false);
  if (erase_) fillRegion(dc_, update_, state->background);
}

PaintSession::~PaintSession() {
  auto* cr = static_cast<cairo_t*>(cairo_);
  // Copies the buffer at (0,0) clipped to the update rectangles; the save and restore leave the
  // toolkit's context state as it was.
  const Bitmap& back = dc_.bitmap();
  // With no context or no buffer (no draw state), nothing is shown.
  if (!cr || !back) return;
  cairo_save(cr);
  for (const Rect& r : update_.rects()) cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
  cairo_clip(cr);
  cairo_set_source_surface(cr, back.surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
}

DeviceContext windowDC(WindowHandle window) {
  auto state = detail::drawState(window);
  // With no state, the context is on an empty bitmap and draws nothing.
  if (!state) return DeviceContext::forSurface(Bitmap());
  Bitmap back;
  // Only the GUI thread resizes the buffer; other threads take the current one as it is, under the
  // lock.
  if (isGuiThread()) {
    back = backBuffer(window, *state);
  } else {
    std::lock_guard<std::mutex> guard(state->lock);
    back = state->back;
  }
  // A weak pointer so a context that outlives the window does not keep its state alive; after
  // that, drawing queues no present.
  std::weak_ptr<WindowDrawState> weak = state;
  return DeviceContext::forSurface(back, [weak, window](const Rect& r) {
    if (auto s = weak.lock()) queuePresent(window, *s, r);
  });
}

}  // namespace qelto::platform
