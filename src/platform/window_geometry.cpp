// Geometry, frames, visibility, minimise/maximise, stacking and painting of windows.
//
// The layer's record is the truth for what was set: a setter updates it,
// asks the toolkit, and notifies at once. Reports from the toolkit that do
// not match the record are either our own request still under way (ignored
// for a while) or a change from outside (adopted and notified).
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <map>

#include "platform/gui.h"
#include "platform/message_queue.h"
#include "platform/native_window.h"
#include "platform/window_internal.h"

namespace qelto::platform {
namespace detail {
namespace {

// How long after a request of ours reports that differ from it are taken as
// the request still under way rather than as changes from outside.
constexpr unsigned kSettleMs = 800;

// Frame widths seen per kind of frame, as a first guess for a frame the window manager has not reported yet.
std::map<std::uint32_t, Insets> g_knownFrames;

std::uint32_t frameKind(const WindowObject& w) {
  return w.style & (style::kCaption | style::kBorder | style::kSizable | style::kToolWindow);
}

bool decorated(const WindowObject& w) { return (w.style & (style::kCaption | style::kBorder)) != 0; }

Rect deflate(const Rect& r, const Insets& i) { return {r.left + i.left, r.top + i.top, r.right - i.right, r.bottom - i.bottom}; }
Rect inflate(const Rect& r, const Insets& i) { return {r.left - i.left, r.top - i.top, r.right + i.right, r.bottom + i.bottom}; }

// The toolkit window's part of a top-level window (outer less the frame), in screen coordinates.
Rect innerRect(const WindowObject& w) { return deflate(w.rect, w.frame); }

// A frame's widths in logical pixels from the window manager's, which are the
// X server's. At a window scale above 1 an odd width has no exact logical
// value: the left and top widths round down, as the toolkit rounds the client
// area's position, and each pair rounds its sum up, so that the frame fits
// inside the outer rectangle and the client area never grows past it.
Insets logicalFrame(long left, long right, long top, long bottom, int scale) {
  auto down = [scale](long v) { return static_cast<int>(v / scale); };
  auto up = [scale](long v) { return static_cast<int>((v + scale - 1) / scale); };
  Insets f;
  f.left = down(left);
  f.top = down(top);
  f.right = up(left + right) - f.left;
  f.bottom = up(top + bottom) - f.top;
  return f;
}

// Reads _NET_FRAME_EXTENTS; false when the window manager has not set it.
bool readFrameExtents(const WindowObject& w, Insets& out) {
  GdkWindow* gw = w.toplevel ? gtk_widget_get_window(w.toplevel) : nullptr;
  if (!gw || !GDK_IS_X11_WINDOW(gw)) return false;
  Display* dpy = GDK_WINDOW_XDISPLAY(gw);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  gdk_x11_display_error_trap_push(gdk_window_get_display(gw));
  int rc = XGetWindowProperty(dpy, GDK_WINDOW_XID(gw), XInternAtom(dpy, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                              XA_CARDINAL, &type, &format, &count, &after, &data);
  gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(gw));
  bool ok = rc == Success && data && type == XA_CARDINAL && format == 32 && count == 4;
  if (ok) {
    auto* v = reinterpret_cast<long*>(data);
    bool sane = std::all_of(v, v + 4, [](long e) { return e >= 0 && e < 1 << 16; });
    if (sane) out = logicalFrame(v[0], v[1], v[2], v[3], std::max(1, gdk_window_get_scale_factor(gw)));
    ok = sane;
  }
  if (data) XFree(data);
  return ok;
}

void applySizeHints(WindowObject& w) {
  GdkGeometry g{};
  Rect inner = innerRect(w);
  int cw = std::max(1, inner.width()), ch = std::max(1, inner.height());
  if (w.style & style::kSizable) {
    g.min_width = 1;
    g.min_height = 1;
    gtk_window_set_geometry_hints(GTK_WINDOW(w.toplevel), nullptr, &g, GDK_HINT_MIN_SIZE);
  } else {
    g.min_width = g.max_width = cw;
    g.min_height = g.max_height = ch;
    gtk_window_set_geometry_hints(GTK_WINDOW(w.toplevel), nullptr, &g,
                                  static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  }
}

gboolean settleTimeout(gpointer data);

void markPending(WindowObject& w) {
  w.geometryPending = true;
  if (w.pendingTimer) g_source_remove(w.pendingTimer);
  w.pendingTimer = g_timeout_add(kSettleMs, settleTimeout, GINT_TO_POINTER(w.handle));
}

// Sizes a top-level window's surface to the area below its menu bar, out of
// the toolkit window's inner width and height.
void fitSurfaceBelowMenu(WindowObject& w, int innerWidth, int innerHeight) {
  surfaceSetSize(w.surface, std::max(1, innerWidth), std::max(1, innerHeight - w.menuHeight));
}

// Asks the toolkit for the recorded geometry of a top-level window.
void requestTopLevelGeometry(WindowObject& w) {
  Rect inner = innerRect(w);
  int cw = std::max(1, inner.width()), ch = std::max(1, inner.height());
  fitSurfaceBelowMenu(w, cw, ch);
  applySizeHints(w);
  GtkWindow* gw = GTK_WINDOW(w.toplevel);
  // With a window manager a move places the frame's corner; without one the window itself.
  gtk_window_move(gw, w.rect.left, w.rect.top);
  gtk_window_resize(gw, cw, ch);
  markPending(w);
  w.insist = true;
}

// Adopts what the toolkit reports when it differs from the record and no request of ours is under way.
void reconcile(WindowObject& w, bool settle) {
  GdkWindow* gw = gtk_widget_get_window(w.toplevel);
  if (!gw || !w.mapped || w.minimised) {
    if (settle) w.geometryPending = false;
    return;
  }
  int x, y;
  gdk_window_get_origin(gw, &x, &y);
  Rect real = Rect::fromSize(x, y, gdk_window_get_width(gw), gdk_window_get_height(gw));
  Rect want = innerRect(w);
  if (real == want) {
    // Matching once is not the end: a window manager may still be adjusting
    // (frames come and go); the settling time decides.
    if (settle) w.geometryPending = false;
    return;
  }
  if (w.geometryPending && !settle) return;
  if (settle && w.insist && !w.maximised) {
    // A window manager may finish its own change (a frame, a restore) after
    // our request and undo it: ask once more before taking its word.
    requestTopLevelGeometry(w);
    w.insist = false;
    return;
  }
  w.geometryPending = false;
  Rect outer = inflate(real, w.frame);
  bool moved = outer.left != w.rect.left || outer.top != w.rect.top;
  bool sized = outer.width() != w.rect.width() || outer.height() != w.rect.height();
  w.rect = outer;
  fitSurfaceBelowMenu(w, real.width(), real.height());
  if (!w.maximised && !w.minimised) w.restoreRect = outer;
  sendMoveSize(w, moved, sized);
}

gboolean settleTimeout(gpointer data) {
  WindowObject* w = find(GPOINTER_TO_INT(data));
  if (!w) return G_SOURCE_REMOVE;
  w->pendingTimer = 0;
  reconcile(*w, true);
  return G_SOURCE_REMOVE;
}

// The window manager reported a frame: keep the outer rectangle, so the client area changes.
void noteFrame(WindowObject& w) {
  Insets f;
  if (!decorated(w) || !readFrameExtents(w, f)) return;
  g_knownFrames[frameKind(w)] = f;
  if (f == w.frame) return;
  if (w.maximised || w.minimised || w.reapplyAfterUnmaximise) {
    // The window manager decides the rectangle now; its reports are adopted.
    w.frame = f;
    return;
  }
  Rect oldInner = innerRect(w);
  w.frame = f;
  Rect inner = innerRect(w);
  requestTopLevelGeometry(w);
  sendMoveSize(w, inner.left != oldInner.left || inner.top != oldInner.top,
               inner.width() != oldInner.width() || inner.height() != oldInner.height());
}

gboolean onConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer) {
  if (WindowObject* w = find(windowOfWidget(widget)); w && !w->destroying) {
    noteFrame(*w);
    if ((w = find(windowOfWidget(widget)))) reconcile(*w, false);
  }
  return FALSE;
}

gboolean onProperty(GtkWidget* widget, GdkEventProperty* e, gpointer) {
  if (e->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"))
    if (WindowObject* w = find(windowOfWidget(widget)); w && !w->destroying) noteFrame(*w);
  return FALSE;
}

void onMap(GtkWidget* widget, gpointer) {
  if (WindowObject* w = find(windowOfWidget(widget))) {
    w->mapped = true;
    noteFrame(*w);
  }
}

void onUnmap(GtkWidget* widget, gpointer) {
  if (WindowObject* w = find(windowOfWidget(widget))) w->mapped = false;
}

void sendState(WindowObject& w) { sendMoveSize(w, false, true); }

// Minimised and maximised states that the window manager changed.
gboolean onWindowState(GtkWidget* widget, GdkEventWindowState* e, gpointer) {
  WindowObject* w = find(windowOfWidget(widget));
  if (!w || w->destroying) return FALSE;
  bool iconified = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  bool maximised = (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  if (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED && iconified != w->minimised) {
    w->minimised = iconified;
    sendState(*w);
  } else if (e->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
    if (!maximised && w->reapplyAfterUnmaximise) {
      w->reapplyAfterUnmaximise = false;
      requestTopLevelGeometry(*w);
    } else if (maximised != w->maximised && !w->minimised) {
      if (maximised) w->restoreRect = w->rect;
      w->maximised = maximised;
      markPending(*w);  // the window manager decides the rectangle: adopt what it settles on
      sendState(*w);
    }
  }
  return FALSE;
}

// The frame's parts and the window manager's functions the style allows, as
// Motif hints. They live on the toolkit's window, which a top-level window has
// only once realized, and realizing resets the functions when the window is
// not deletable: set again after every realize. Window managers that draw the
// title bar's buttons from the functions (not only from the decorations) need
// both to leave out minimise and maximise.
void applyMotifHints(WindowObject& w) {
  GdkWindow* g = w.toplevel ? gtk_widget_get_window(w.toplevel) : nullptr;
  if (!g || !decorated(w)) return;
  int d = GDK_DECOR_BORDER;
  int f = GDK_FUNC_MOVE;
  if (w.style & style::kCaption) d |= GDK_DECOR_TITLE;
  if (w.style & style::kSizable) {
    d |= GDK_DECOR_RESIZEH;
    f |= GDK_FUNC_RESIZE;
  }
  if (w.style & style::kSystemMenu) {
    d |= GDK_DECOR_MENU;
    f |= GDK_FUNC_CLOSE;
  }
  if (w.style & style::kMinimiseBox) {
    d |= GDK_DECOR_MINIMIZE;
    f |= GDK_FUNC_MINIMIZE;
  }
  if (w.style & style::kMaximiseBox) {
    d |= GDK_DECOR_MAXIMIZE;
    f |= GDK_FUNC_MAXIMIZE;
  }
  gdk_window_set_decorations(g, static_cast<GdkWMDecoration>(d));
  gdk_window_set_functions(g, static_cast<GdkWMFunction>(f));
}

void onRealize(GtkWidget* widget, gpointer) {
  if (WindowObject* w = find(windowOfWidget(widget))) applyMotifHints(*w);
}

gboolean onDelete(GtkWidget* widget, GdkEvent*, gpointer) {
  WindowHandle h = windowOfWidget(widget);
  WindowObject* w = find(h);
  if (w && !w->destroying && w->enabled) sendMessage(h, msg::kClose);
  return TRUE;  // the procedure decides; the toolkit never destroys a window of ours by itself
}

Rect workAreaFor(const WindowObject& w) {
  GdkDisplay* d = gdk_display_get_default();
  GdkMonitor* m = nullptr;
  if (GdkWindow* gw = w.toplevel ? gtk_widget_get_window(w.toplevel) : nullptr)
    m = gdk_display_get_monitor_at_window(d, gw);
  if (!m) m = gdk_display_get_primary_monitor(d);
  if (!m) m = gdk_display_get_monitor(d, 0);
  if (!m) return {0, 0, 800, 600};
  GdkRectangle r;
  gdk_monitor_get_workarea(m, &r);
  return Rect::fromSize(r.x, r.y, r.width, r.height);
}

// Whether the toolkit window should be on the screen.
void syncMapping(WindowObject& w) {
  if (w.toplevel) {
    bool wanted = w.shown && !(w.minimised && !windowManagerRunning());
    if (wanted && !gtk_widget_get_visible(w.toplevel)) {
      requestTopLevelGeometry(w);
      gtk_widget_show(w.toplevel);
    } else if (!wanted && gtk_widget_get_visible(w.toplevel)) {
      gtk_widget_hide(w.toplevel);
    }
  } else if (w.surface) {
    gtk_widget_set_visible(w.surface, w.shown);
  }
}

void doMinimise(WindowObject& w) {
  if (w.minimised || !w.toplevel) return;
  if (!w.maximised) w.restoreRect = w.rect;
  w.minimised = true;
  if (windowManagerRunning())
    gtk_window_iconify(GTK_WINDOW(w.toplevel));
  syncMapping(w);
  WindowHandle h = w.handle;
  sendMessage(h, msg::kSize, static_cast<MessageParam>(SizeKind::Minimised), packSize(0, 0));
}

void doMaximise(WindowObject& w) {
  if (!w.toplevel) return;
  WindowHandle h = w.handle;
  if (w.minimised) {
    w.minimised = false;
    if (windowManagerRunning()) gtk_window_deiconify(GTK_WINDOW(w.toplevel));
    syncMapping(w);
  }
  if (w.maximised) {
    sendMoveSize(w, false, true);
    return;
  }
  w.restoreRect = w.rect;
  w.maximised = true;
  Rect old = w.rect;
  w.rect = workAreaFor(w);
  if (windowManagerRunning()) {
    // The window manager sizes it; what it settles on is adopted.
    gtk_window_maximize(GTK_WINDOW(w.toplevel));
    markPending(w);
  } else {
    requestTopLevelGeometry(w);
  }
  if (WindowObject* x = find(h))
    sendMoveSize(*x, old.left != x->rect.left || old.top != x->rect.top, true);
}

// Back from minimised (to maximised when it was) or from maximised.
void doRestore(WindowObject& w, bool fromMaximisedToo) {
  if (!w.toplevel) return;
  WindowHandle h = w.handle;
  if (w.minimised) {
    w.minimised = false;
    if (windowManagerRunning()) {
      gtk_window_deiconify(GTK_WINDOW(w.toplevel));
      markPending(w);  // back where it was, after whatever the window manager shows on the way
    }
    syncMapping(w);
    if (WindowObject* x = find(h)) sendMoveSize(*x, false, true);
    return;
  }
  if (w.maximised && fromMaximisedToo) {
    w.maximised = false;
    Rect old = w.rect;
    w.rect = w.restoreRect;
    if (windowManagerRunning()) {
      // Our rectangle once the window manager has let go of the window.
      gtk_window_unmaximize(GTK_WINDOW(w.toplevel));
      w.reapplyAfterUnmaximise = true;
      markPending(w);
    } else {
      requestTopLevelGeometry(w);
    }
    if (WindowObject* x = find(h))
      sendMoveSize(*x, old.left != x->rect.left || old.top != x->rect.top,
                   old.width() != x->rect.width() || old.height() != x->rect.height());
  }
}

void doShow(WindowObject& w, bool activate) {
  WindowHandle h = w.handle;
  if (!w.shown) {
    sendMessage(h, msg::kShow, 1);
    WindowObject* x = find(h);
    if (!x) return;
    x->shown = true;
    if (x->toplevel) gtk_window_set_focus_on_map(GTK_WINDOW(x->toplevel), activate);
    syncMapping(*x);
  }
  if (activate && find(h) && find(h)->toplevel) activateWindow(h);
}

}  // namespace

Rect computeClientScreenRect(const WindowObject& w) {
  int in = w.inset();
  if (!w.isChild()) {
    Rect r = innerRect(w);
    r.top = std::min(r.top + w.menuHeight, r.bottom);
    return {r.left + in, r.top + in, std::max(r.left + in, r.right - in), std::max(r.top + in, r.bottom - in)};
  }
  Point origin{0, 0};
  if (const WindowObject* p = find(w.parent)) {
    Rect pr = computeClientScreenRect(*p);
    origin = {pr.left, pr.top};
  }
  Rect r = w.rect.offset(origin.x, origin.y);
  return {r.left + in, r.top + in, std::max(r.left + in, r.right - in), std::max(r.top + in, r.bottom - in)};
}

void sendMoveSize(WindowObject& w, bool moved, bool sized) {
  WindowHandle h = w.handle;
  if (moved) {
    Rect c = computeClientScreenRect(w);
    Point p{c.left, c.top};
    if (w.isChild()) {
      int in = w.inset();
      p = {w.rect.left + in, w.rect.top + in};
    }
    sendMessage(h, msg::kMove, 0, packPoint(p.x, p.y));
  }
  WindowObject* x = find(h);
  if (sized && x) {
    Rect c = computeClientScreenRect(*x);
    SizeKind kind = x->minimised ? SizeKind::Minimised : x->maximised ? SizeKind::Maximised : SizeKind::Restored;
    sendMessage(h, msg::kSize, static_cast<MessageParam>(kind),
                kind == SizeKind::Minimised ? packSize(0, 0) : packSize(c.width(), c.height()));
  }
}

void applyStacking(WindowObject& parent) {
  for (auto it = parent.children.rbegin(); it != parent.children.rend(); ++it) {
    WindowObject* c = find(*it);
    if (!c || !c->surface) continue;
    if (GdkWindow* gw = gtk_widget_get_window(c->surface); gw && gtk_widget_get_has_window(c->surface))
      gdk_window_raise(gw);
  }
  if (parent.surface) gtk_widget_queue_draw(parent.surface);
}

void attachTopLevelSignals(WindowObject& w) {
  GtkWidget* t = w.toplevel;
  gtk_widget_add_events(t, GDK_PROPERTY_CHANGE_MASK | GDK_STRUCTURE_MASK);
  g_signal_connect(t, "configure-event", G_CALLBACK(onConfigure), nullptr);
  g_signal_connect(t, "property-notify-event", G_CALLBACK(onProperty), nullptr);
  g_signal_connect(t, "window-state-event", G_CALLBACK(onWindowState), nullptr);
  g_signal_connect(t, "delete-event", G_CALLBACK(onDelete), nullptr);
  g_signal_connect_after(t, "realize", G_CALLBACK(onRealize), nullptr);
  g_signal_connect(t, "map", G_CALLBACK(onMap), nullptr);
  g_signal_connect(t, "unmap", G_CALLBACK(onUnmap), nullptr);
  attachFocusSignals(w);
}

void applyFrame(WindowObject& w) {
  GtkWindow* gw = GTK_WINDOW(w.toplevel);
  bool deco = decorated(w);
  Rect oldInner = innerRect(w);
  gtk_window_set_decorated(gw, deco);
  if (!gtk_widget_get_realized(w.toplevel))
    gtk_window_set_type_hint(gw, (w.style & style::kToolWindow) ? GDK_WINDOW_TYPE_HINT_UTILITY
                                                                 : GDK_WINDOW_TYPE_HINT_NORMAL);
  bool noTaskbar = (w.style & (style::kToolWindow | style::kNoTaskbarEntry)) || w.owner;
  gtk_window_set_skip_taskbar_hint(gw, noTaskbar);
  gtk_window_set_skip_pager_hint(gw, noTaskbar);
  gtk_window_set_keep_above(gw, (w.style & style::kTopmost) != 0);
  gtk_window_set_deletable(gw, (w.style & style::kSystemMenu) != 0 || !deco);
  applyMotifHints(w);
  // Without a frame there is nothing around the client; with one, the last
  // frame of this kind is the best guess until the window manager reports.
  Insets f;
  if (deco && windowManagerRunning()) {
    auto it = g_knownFrames.find(frameKind(w));
    if (it != g_knownFrames.end()) f = it->second;
  }
  w.frame = f;
  requestTopLevelGeometry(w);
  Rect inner = innerRect(w);
  if (inner.width() != oldInner.width() || inner.height() != oldInner.height()) sendMoveSize(w, false, true);
}

void realizeGeometry(WindowObject&) {}

void menuHeightChanged(WindowObject& w, int height) {
  Rect before = computeClientScreenRect(w);
  w.menuHeight = height;
  Rect inner = innerRect(w);
  fitSurfaceBelowMenu(w, inner.width(), inner.height());
  Rect after = computeClientScreenRect(w);
  sendMoveSize(w, after.top != before.top, after.height() != before.height());
}

void detachFromGeometry(WindowObject& w) {
  if (w.pendingTimer) g_source_remove(w.pendingTimer);
  w.pendingTimer = 0;
  if (w.toplevel) g_signal_handlers_disconnect_matched(w.toplevel, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, nullptr);
}

}  // namespace detail

using namespace detail;

Rect screenRect(WindowHandle window) {
  WindowObject* w = find(window);
  if (!w) return {};
  if (!w->isChild()) return w->rect;
  WindowObject* p = find(w->parent);
  Rect pc = p ? computeClientScreenRect(*p) : Rect{};
  return w->rect.offset(pc.left, pc.top);
}

Rect rectInParent(WindowHandle window) {
  WindowObject* w = find(window);
  return w ? w->rect : Rect{};
}

Rect clientRect(WindowHandle window) {
  WindowObject* w = find(window);
  if (!w) return {};
  Rect c = computeClientScreenRect(*w);
  return {0, 0, c.width(), c.height()};
}

Rect clientScreenRect(WindowHandle window) {
  WindowObject* w = find(window);
  return w ? computeClientScreenRect(*w) : Rect{};
}

Point clientToScreen(WindowHandle window, Point p) {
  Rect c = clientScreenRect(window);
  return {p.x + c.left, p.y + c.top};
}

Point screenToClient(WindowHandle window, Point p) {
  Rect c = clientScreenRect(window);
  return {p.x - c.left, p.y - c.top};
}

void moveWindow(WindowHandle window, const Rect& rect, bool repaint) {
  WindowObject* w = find(window);
  if (!w || w->foreign) return;
  Rect r = rect;
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  if (w->toplevel && (w->minimised || w->maximised)) {
    w->minimised = false;
    w->maximised = false;
    if (windowManagerRunning()) {
      gtk_window_deiconify(GTK_WINDOW(w->toplevel));
      gtk_window_unmaximize(GTK_WINDOW(w->toplevel));
    }
    syncMapping(*w);
  }
  Rect old = w->rect;
  w->rect = r;
  if (w->toplevel) {
    w->restoreRect = r;
    requestTopLevelGeometry(*w);
  } else if (WindowObject* p = find(w->parent)) {
    surfaceMoveChild(p->surface, w->surface, r);
    if (repaint) gtk_widget_queue_draw(p->surface);
  }
  bool moved = old.left != r.left || old.top != r.top;
  bool sized = old.width() != r.width() || old.height() != r.height();
  sendMoveSize(*w, moved, sized);
}

WindowHandle windowFromPoint(Point p) {
  // The top-level window on top at the point, by the X server's stacking.
  std::vector<std::pair<unsigned long, WindowHandle>> candidates;
  for (WindowHandle t : topLevelWindows()) {
    WindowObject* w = find(t);
    if (!w || !w->shown || w->minimised || !w->rect.contains(p) || !w->toplevel) continue;
    GdkWindow* gw = gtk_widget_get_window(w->toplevel);
    if (gw) candidates.push_back({GDK_WINDOW_XID(gw), t});
  }
  WindowHandle top = 0;
  if (candidates.size() == 1) {
    top = candidates[0].second;
  } else if (!candidates.empty()) {
    Display* dpy = gdk_x11_get_default_xdisplay();
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n)) {
      int best = -1;
      for (auto& [xid, handle] : candidates) {
        // Climb to the root's child (the frame under a window manager).
        Window cur = xid;
        for (;;) {
          Window r2, par, *k2 = nullptr;
          unsigned n2;
          if (!XQueryTree(dpy, cur, &r2, &par, &k2, &n2)) break;
          if (k2) XFree(k2);
          if (par == r2) break;
          cur = par;
        }
        for (unsigned i = 0; i < n; ++i)
          if (kids[i] == cur && static_cast<int>(i) > best) {
            best = static_cast<int>(i);
            top = handle;
          }
      }
      if (kids) XFree(kids);
    }
    if (!top) top = candidates.back().second;
  }
  if (!top) return 0;
  if (!clientScreenRect(top).contains(p)) return top;
  WindowHandle cur = top;
  for (;;) {
    WindowObject* w = find(cur);
    WindowHandle next = 0;
    for (WindowHandle c : w->children) {
      WindowObject* cw = find(c);
      if (cw && cw->shown && screenRect(c).contains(p)) {
        next = c;
        break;
      }
    }
    if (!next) return cur;
    cur = next;
  }
}

bool showWindow(WindowHandle window, ShowCommand command) {
  WindowObject* w = find(window);
  if (!w || w->foreign) return false;
  bool was = w->shown;
  switch (command) {
    case ShowCommand::Hide:
      if (w->shown) {
        sendMessage(window, msg::kShow, 0);
        if ((w = find(window))) {
          w->shown = false;
          syncMapping(*w);
        }
      }
      break;
    case ShowCommand::Normal:
    case ShowCommand::Restore:
    case ShowCommand::ShowNoActivate:
      doShow(*w, command != ShowCommand::ShowNoActivate && !w->isChild());
      if ((w = find(window))) {
        bool wasMin = w->minimised;
        doRestore(*w, true);
        if ((w = find(window)) && wasMin && command != ShowCommand::Restore) doRestore(*w, true);
      }
      break;
    case ShowCommand::Show:
    case ShowCommand::ShowNA:
      doShow(*w, command == ShowCommand::Show && !w->isChild());
      break;
    case ShowCommand::ShowMinimised:
    case ShowCommand::Minimise:
    case ShowCommand::ShowMinimisedNoActivate:
      doShow(*w, false);
      if ((w = find(window))) doMinimise(*w);
      break;
    case ShowCommand::ShowMaximised:
      doShow(*w, !w->isChild());
      if ((w = find(window))) doMaximise(*w);
      break;
  }
  return was;
}

bool showWindow(WindowHandle window, int command) {
  if (command < 0 || command > 9) return false;
  return showWindow(window, static_cast<ShowCommand>(command));
}

bool isVisible(WindowHandle window) {
  WindowObject* w = find(window);
  while (w) {
    if (!w->shown) return false;
    if (!w->parent) return true;
    w = find(w->parent);
  }
  return false;
}

bool isMinimised(WindowHandle window) {
  WindowObject* w = find(window);
  return w && w->minimised;
}

bool isMaximised(WindowHandle window) {
  WindowObject* w = find(window);
  return w && w->maximised;
}

void placeWindow(WindowHandle window, ZPlace place) {
  WindowObject* w = find(window);
  if (!w) return;
  if (std::vector<WindowHandle>* list = siblingList(*w)) {
    std::erase(*list, window);
    if (place == ZPlace::Top)
      list->insert(list->begin(), window);
    else
      list->push_back(window);
    applyStacking(require(w->parent));
  } else if (w->toplevel) {
    if (GdkWindow* gw = gtk_widget_get_window(w->toplevel)) {
      if (place == ZPlace::Top)
        gdk_window_raise(gw);
      else
        gdk_window_lower(gw);
    }
  }
}

void placeBelow(WindowHandle window, WindowHandle sibling) {
  WindowObject* w = find(window);
  WindowObject* s = find(sibling);
  if (!w || !s || window == sibling || w->parent != s->parent) return;
  if (std::vector<WindowHandle>* list = siblingList(*w)) {
    std::erase(*list, window);
    auto it = std::find(list->begin(), list->end(), sibling);
    list->insert(it == list->end() ? it : it + 1, window);
    applyStacking(require(w->parent));
  } else if (w->toplevel && s->toplevel) {
    GdkWindow* a = gtk_widget_get_window(w->toplevel);
    GdkWindow* b = gtk_widget_get_window(s->toplevel);
    if (a && b) gdk_window_restack(a, b, FALSE);
  }
}

void invalidate(WindowHandle window, const Rect* area) {
  WindowObject* w = find(window);
  if (!w || !w->surface) return;
  if (!area) {
    gtk_widget_queue_draw(w->surface);
    return;
  }
  int in = w->inset();
  gtk_widget_queue_draw_area(w->surface, area->left + in, area->top + in, area->width(), area->height());
}

void updateNow(WindowHandle window) {
  WindowObject* w = find(window);
  if (!w || !w->surface) return;
  if (GdkWindow* gw = gtk_widget_get_window(w->surface)) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(gw, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
}

unsigned long xWindowId(WindowHandle window) {
  WindowObject* w = find(topLevelOf(window));
  if (!w || !w->toplevel) return 0;
  GdkWindow* gw = gtk_widget_get_window(w->toplevel);
  return gw && GDK_IS_X11_WINDOW(gw) ? GDK_WINDOW_XID(gw) : 0;
}

bool geometrySettling(WindowHandle window) {
  detail::WindowObject* w = detail::find(window);
  return w && (w->geometryPending || w->pendingTimer != 0);
}

}  // namespace qelto::platform
