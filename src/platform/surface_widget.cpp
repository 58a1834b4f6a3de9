// The widget behind every window of ours: a container with its own toolkit
// window, sized and placed exactly as the layer says (never by its
// children's wishes), holding child windows at their rectangles, drawing
// them in the layer's stacking order, and asking its window procedure to
// paint through kPaint.
#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "platform/message_queue.h"
#include "platform/window_internal.h"

namespace qelto::platform::detail {
namespace {

// Entries added through the generic container add start with an empty rectangle until
// surfaceMoveChild gives them one.
struct SurfaceChild {
  GtkWidget* widget;
  Rect rect;  // in the parent's client coordinates
};

// Instance data. GObject allocates this struct without running C++ constructors, so the vector
// lives on the heap, made in init and deleted in finalize. handle finds the WindowObject; width
// and height are the size the layer asked for; inset shifts every child and the paint area inward;
// foreign is at most one extra widget filling the inside of the frame.
struct QeltoSurface {
  GtkContainer parent;
  WindowHandle handle;
  int width;
  int height;
  int inset;
  bool sunken;
  std::vector<SurfaceChild>* children;
  GtkWidget* foreign;
};

struct QeltoSurfaceClass {
  GtkContainerClass parentClass;
};

GType qelto_surface_get_type();
#define QELTO_SURFACE(o) (G_TYPE_CHECK_INSTANCE_CAST((o), qelto_surface_get_type(), QeltoSurface))
#define QELTO_IS_SURFACE(o) (G_TYPE_CHECK_INSTANCE_TYPE((o), qelto_surface_get_type()))

// Generates qelto_surface_get_type and qelto_surface_parent_class, and wires in qelto_surface_init
// and qelto_surface_class_init.
G_DEFINE_TYPE(QeltoSurface, qelto_surface, GTK_TYPE_CONTAINER)

constexpr int kEventMask = GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                           GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                           GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_FOCUS_CHANGE_MASK |
                           GDK_STRUCTURE_MASK;

// Having its own window means realize must create the GdkWindow itself, which surfaceRealize does.
void qelto_surface_init(QeltoSurface* s) {
  gtk_widget_set_has_window(GTK_WIDGET(s), TRUE);
  gtk_widget_set_can_focus(GTK_WIDGET(s), TRUE);
  s->handle = 0;
  s->width = 0;
  s->height = 0;
  s->inset = 0;
  s->sunken = false;
  s->children = new std::vector<SurfaceChild>();
  s->foreign = nullptr;
}

// Frees the vector made in init, then chains to the parent class's finalize.
void surfaceFinalize(GObject* object) {
  QeltoSurface* s = QELTO_SURFACE(object);
  delete s->children;
  s->children = nullptr;
  G_OBJECT_CLASS(qelto_surface_parent_class)->finalize(object);
}

void surfaceRealize(GtkWidget* widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  gtk_widget_set_realized(widget, TRUE);
  GdkWindowAttr attr{};
  attr.window_type = GDK_WINDOW_CHILD;
  attr.x = a.x;
  attr.y = a.y;
  // An allocation can still be 0 wide or high here, and a GdkWindow needs at least one pixel each
  // way.
  attr.width = std::max(1, a.width);
  attr.height = std::max(1, a.height);
  attr.wclass = GDK_INPUT_OUTPUT;
  attr.visual = gtk_widget_get_visual(widget);
  attr.event_mask = gtk_widget_get_events(widget) | kEventMask;
  GdkWindow* window =
      gdk_window_new(gtk_widget_get_parent_window(widget), &attr, GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
  // Every motion is delivered as it comes: with compression on, the toolkit holds
  // a window's last motion back until another event arrives, so a pointer that
  // comes to rest after a crossing would be reported late.
  gdk_window_set_event_compression(window, FALSE);
  // The widget takes the window as its own, and registering it routes the window's events to this
  // widget.
  gtk_widget_set_window(widget, window);
  gtk_widget_register_window(widget, window);
  QeltoSurface* s = QELTO_SURFACE(widget);
  // Once the window exists, the parent's stacking and this window's geometry are applied again
  // through the window layer; a handle that find does not know skips this.
  if (WindowObject* w = find(s->handle)) {
    if (WindowObject* p = find(w->parent)) applyStacking(*p);
    realizeGeometry(*w);
  }
}

// The request is exactly the size stored by surfaceSetSize or surfaceMoveChild, at least 1;
// children's requests are never consulted.
void surfacePreferredWidth(GtkWidget* widget, gint* minimum, gint* natural) {
  *minimum = 1;
  *natural = std::max(1, QELTO_SURFACE(widget)->width);
}

void surfacePreferredHeight(GtkWidget* widget, gint* minimum, gint* natural) {
  *minimum = 1;
  *natural = std::max(1, QELTO_SURFACE(widget)->height);
}

// GTK expects a child's preferred size to be queried before it is allocated, so the result is
// fetched and then unused.
void allocateChild(GtkWidget* child, GdkRectangle r) {
  GtkRequisition minimum;
  gtk_widget_get_preferred_size(child, &minimum, nullptr);
  r.width = std::max(r.width, 1);
  r.height = std::max(r.height, 1);
  gtk_widget_size_allocate(child, &r);
}

// Each child is shifted by the inset. Example: with inset 2, a child at left 10, top 5, 30×20 is
// allocated at (12, 7), 30×20; in a 100×50 parent the foreign widget gets (2, 2), 96×46.
void surfaceSizeAllocate(GtkWidget* widget, GtkAllocation* a) {
  gtk_widget_set_allocation(widget, a);
  if (gtk_widget_get_realized(widget))
    gdk_window_move_resize(gtk_widget_get_window(widget), a->x, a->y, std::max(1, a->width),
                           std::max(1, a->height));
  QeltoSurface* s = QELTO_SURFACE(widget);
  for (const SurfaceChild& c : *s->children)
    allocateChild(c.widget, {c.rect.left + s->inset, c.rect.top + s->inset, c.rect.width(), c.rect.height()});
  if (s->foreign)
    allocateChild(s->foreign, {s->inset, s->inset, a->width - 2 * s->inset, a->height - 2 * s->inset});
}

// The plain frame is a one-pixel black line; half-pixel coordinates centre each stroke on a whole
// pixel row or column.
void drawFrame(QeltoSurface* s, cairo_t* cr, int w, int h) {
  if (s->inset <= 0) return;
  cairo_save(cr);
  cairo_set_line_width(cr, 1);
  if (!s->sunken) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    cairo_stroke(cr);
  } else {
    // Sunken edge: shadow on the top and left, light on the bottom and right.
    struct Ring {
      double dark, light;
    };
    // Outer ring: grey 128 shadow and white light; inner ring: grey 64 shadow and grey 212 light.
    const Ring rings[2] = {{128 / 255.0, 1.0}, {64 / 255.0, 212 / 255.0}};
    for (int i = 0; i < 2; ++i) {
      // 0.5 strokes pixel row and column 0, and 1.5 strokes row and column 1.
      double o = i + 0.5;
      cairo_set_source_rgb(cr, rings[i].dark, rings[i].dark, rings[i].dark);
      cairo_move_to(cr, o, h - o);
      cairo_line_to(cr, o, o);
      cairo_line_to(cr, w - o, o);
      cairo_stroke(cr);
      cairo_set_source_rgb(cr, rings[i].light, rings[i].light, rings[i].light);
      cairo_move_to(cr, w - o, o);
      cairo_line_to(cr, w - o, h - o);
      cairo_line_to(cr, o, h - o);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

// Paints in layers: the frame, then the window's own content through kPaint, then the children,
// and last the foreign widget.
gboolean surfaceDraw(GtkWidget* widget, cairo_t* cr) {
  QeltoSurface* s = QELTO_SURFACE(widget);
  int w = gtk_widget_get_allocated_width(widget);
  int h = gtk_widget_get_allocated_height(widget);
  WindowObject* obj = find(s->handle);
  if (obj && !obj->destroying) {
    drawFrame(s, cr, w, h);
    cairo_save(cr);
    cairo_rectangle(cr, s->inset, s->inset, w - 2 * s->inset, h - 2 * s->inset);
    cairo_clip(cr);
    cairo_translate(cr, s->inset, s->inset);
    double x1, y1, x2, y2;
    // After the translate, the clip extents give the dirty area in client coordinates.
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    // Left and top are truncated and right and bottom pushed outward. Example: extents 0.0 to 99.5
    // give right 100, covering the partly dirty pixel.
    Rect area{static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 + 0.999),
              static_cast<int>(y2 + 0.999)};
    // kPaint gets the cairo context and the dirty rectangle as its two parameters.
    if (!area.isEmpty())
      sendMessage(s->handle, msg::kPaint, reinterpret_cast<MessageParam>(cr), reinterpret_cast<MessageParam>(&area));
    cairo_restore(cr);
  }
  // Children from the bottom of the stack to the top. A paint handler may
  // destroy or restack windows: walk a copy and look each child up again.
  obj = find(s->handle);
  if (obj) {
    const std::vector<WindowHandle> children = obj->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      WindowObject* c = find(*it);
      // propagate_draw needs a direct child, so only surfaces still parented to this widget are
      // drawn.
      if (c && !c->destroying && c->surface && gtk_widget_get_parent(c->surface) == widget)
        gtk_container_propagate_draw(GTK_CONTAINER(widget), c->surface, cr);
    }
  }
  // The foreign widget is drawn last, above every child.
  if (s->foreign) gtk_container_propagate_draw(GTK_CONTAINER(widget), s->foreign, cr);
  // FALSE lets further draw handlers run.
  return FALSE;
}

// Keyboard navigation never lands on a window of ours: the form engine moves the focus itself.
gboolean surfaceFocus(GtkWidget*, GtkDirectionType) { return FALSE; }

// Through the generic add path the child gets an empty rectangle until it is moved.
void surfaceAdd(GtkContainer* container, GtkWidget* child) {
  QeltoSurface* s = QELTO_SURFACE(container);
  s->children->push_back({child, {}});
  gtk_widget_set_parent(child, GTK_WIDGET(container));
}

// A widget that is neither the foreign one nor listed is left alone, without being unparented.
void surfaceRemove(GtkContainer* container, GtkWidget* child) {
  QeltoSurface* s = QELTO_SURFACE(container);
  bool wasVisible = gtk_widget_get_visible(child);
  if (s->foreign == child) {
    s->foreign = nullptr;
  } else {
    auto it = std::find_if(s->children->begin(), s->children->end(),
                           [&](const SurfaceChild& c) { return c.widget == child; });
    if (it == s->children->end()) return;
    s->children->erase(it);
  }
  gtk_widget_unparent(child);
  // A resize is queued only when both the removed child and this container were visible.
  if (wasVisible && gtk_widget_get_visible(GTK_WIDGET(container))) gtk_widget_queue_resize(GTK_WIDGET(container));
}

// The internals flag is ignored, and the foreign widget comes last.
void surfaceForall(GtkContainer* container, gboolean, GtkCallback callback, gpointer data) {
  QeltoSurface* s = QELTO_SURFACE(container);
  // The callback may remove children (destruction): walk a copy.
  std::vector<GtkWidget*> list;
  for (const SurfaceChild& c : *s->children) list.push_back(c.widget);
  if (s->foreign) list.push_back(s->foreign);
  for (GtkWidget* w : list) callback(w, data);
}

GType surfaceChildType(GtkContainer*) { return GTK_TYPE_WIDGET; }

void qelto_surface_class_init(QeltoSurfaceClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = surfaceFinalize;
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->realize = surfaceRealize;
  widget->get_preferred_width = surfacePreferredWidth;
  widget->get_preferred_height = surfacePreferredHeight;
  widget->size_allocate = surfaceSizeAllocate;
  widget->draw = surfaceDraw;
  widget->focus = surfaceFocus;
  GtkContainerClass* container = GTK_CONTAINER_CLASS(klass);
  container->add = surfaceAdd;
  container->remove = surfaceRemove;
  container->forall = surfaceForall;
  container->child_type = surfaceChildType;
}

// Null for a null widget or one of another type, so the functions below do nothing on such
// widgets.
QeltoSurface* asSurface(GtkWidget* w) { return w && QELTO_IS_SURFACE(w) ? QELTO_SURFACE(w) : nullptr; }

}  // namespace

// Like any GtkWidget, the new widget starts with a floating reference.
GtkWidget* newSurface(WindowHandle handle) {
  auto* s = QELTO_SURFACE(g_object_new(qelto_surface_get_type(), nullptr));
  s->handle = handle;
  return GTK_WIDGET(s);
}

void surfaceAddChild(GtkWidget* parent, GtkWidget* child, const Rect& rect) {
  QeltoSurface* s = asSurface(parent);
  if (!s) return;
  // The rectangle is known from the start, unlike through the generic add path.
  s->children->push_back({child, rect});
  gtk_widget_set_parent(child, parent);
}

// An unlisted child is ignored. When the child is itself a surface, its requested size follows the
// new rectangle.
void surfaceMoveChild(GtkWidget* parent, GtkWidget* child, const Rect& rect) {
  QeltoSurface* s = asSurface(parent);
  if (!s) return;
  for (SurfaceChild& c : *s->children) {
    if (c.widget == child) {
      c.rect = rect;
      if (gtk_widget_get_visible(child)) gtk_widget_queue_resize(parent);
      if (auto* cs = asSurface(child)) {
        cs->width = rect.width();
        cs->height = rect.height();
      }
      // Allocate at once so that the toolkit window moves before the next
      // event is read (hit testing, screenshots).
      if (gtk_widget_get_realized(parent))
        allocateChild(child, {rect.left + s->inset, rect.top + s->inset, rect.width(), rect.height()});
      return;
    }
  }
}

// Only the request changes; the actual size arrives with the next allocation.
void surfaceSetSize(GtkWidget* surface, int width, int height) {
  if (QeltoSurface* s = asSurface(surface)) {
    s->width = width;
    s->height = height;
    gtk_widget_queue_resize(surface);
  }
}

// The inset moves children and the paint area, which needs a resize, and changes the frame, which
// needs a redraw.
void surfaceSetInset(GtkWidget* surface, int inset, bool sunken) {
  if (QeltoSurface* s = asSurface(surface)) {
    s->inset = inset;
    s->sunken = sunken;
    gtk_widget_queue_resize(surface);
    gtk_widget_queue_draw(surface);
  }
}

WindowHandle surfaceHandle(GtkWidget* widget) {
  QeltoSurface* s = asSurface(widget);
  // 0 for anything that is not a surface.
  return s ? s->handle : 0;
}

void surfaceSetForeign(GtkWidget* surface, GtkWidget* foreign) {
  QeltoSurface* s = asSurface(surface);
  // Only one foreign widget is held; a later call while one is set does nothing.
  if (!s || s->foreign) return;
  s->foreign = foreign;
  gtk_widget_set_parent(foreign, surface);
}

}  // namespace qelto::platform::detail
