// The toolkit objects behind a window, for the rest of the platform layer
// (drawing, shapes, cursors, icons, dialogs). Nothing above platform/ uses these.
#pragma once

#include "platform/message.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkWindow GdkWindow;

namespace qelto::platform {

// The widget that draws the window and holds its children (for a foreign
// widget's handle, that widget).
GtkWidget* windowWidget(WindowHandle window);
// The GtkWindow of a top-level window (of the top-level holding a child).
GtkWidget* toplevelWidget(WindowHandle window);
// The toolkit window of windowWidget once realized (null before): the place
// for shapes (gdk_window_shape_combine_region) and cursors (gdk_window_set_cursor).
GdkWindow* windowGdkWindow(WindowHandle window);
// The window of ours a widget belongs to (walking up its parents), or 0.
WindowHandle windowOfWidget(GtkWidget* widget);
// The X window id of a top-level window (0 before it is realized).
unsigned long xWindowId(WindowHandle window);

}  // namespace qelto::platform
