// Hosting a toolkit widget of someone else's (the web view, a native push
// button) inside one of our child windows.
//
// The widget fills the host's client area and follows its size, visibility
// and enabled state. It gets a handle of its own, a child of the host, so
// that focus and pre-translation can name it; messages dispatched to that
// handle reach no procedure (the widget handles its own input). Its mouse and
// key input is offered to the pre-translation hook as it arrives, as a
// message for its handle; swallowed input never reaches the widget.
#pragma once

#include "platform/message.h"

typedef struct _GtkWidget GtkWidget;

namespace qelto::platform {

// Puts widget into host (a child window of ours) and answers the widget's
// handle; 0 when host is not a window or already hosts one. The host holds a
// reference to the widget until it is destroyed.
WindowHandle hostForeignWidget(WindowHandle host, GtkWidget* widget);
// The widget hosted by host, or null.
GtkWidget* hostedWidget(WindowHandle host);
// True for the handle of a hosted widget.
bool isForeignWidget(WindowHandle window);

}  // namespace qelto::platform
