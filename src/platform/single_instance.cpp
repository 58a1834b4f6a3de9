#include "platform/single_instance.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <gdk/gdk.h>
#include <glib-unix.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace qelto::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The longest start-up identifier read from a requestor (in 32-bit units).
constexpr long kMaxParameterLongs = 256;

struct Instance {
  Display* display = nullptr;
  Window window = None;
  Atom selection = None;
  Atom activate = None;   // target: come forward
  Atom targets = None;    // target: the targets we answer
  Atom parameter = None;  // property on the requestor carrying its start-up identifier
  Atom timestamp = None;  // property touched to learn the server's time
  Atom utf8 = None;
  Atom nullType = None;
  ActivationRequest onRequest;
};

Instance* g_instance = nullptr;  // the owner's state, kept for the life of the process

int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Reads events until one matches or the deadline passes.
template <class Match>
bool waitForEvent(Display* display, XEvent& event, Match match, Clock::time_point deadline) {
  for (;;) {
    while (XPending(display)) {
      XNextEvent(display, &event);
      if (match(event)) return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left));
  }
}

// The server's current time, from the notification of a zero-length append
// to a property of our window (selection requests want a real timestamp).
Time serverTime(const Instance& in) {
  XChangeProperty(in.display, in.window, in.timestamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  bool seen = waitForEvent(
      in.display, event,
      [&](const XEvent& e) { return e.type == PropertyNotify && e.xproperty.window == in.window; },
      Clock::now() + std::chrono::seconds(2));
  return seen ? event.xproperty.time : CurrentTime;
}

// A requestor's start-up identifier: printable ASCII only, as the start-up
// notification protocol has them; anything else is dropped.
std::string readStartupId(const Instance& in, Window requestor, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string id;
  if (XGetWindowProperty(in.display, requestor, property, 0, kMaxParameterLongs, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 8) {
    for (unsigned long i = 0; i < count; ++i) {
      char c = static_cast<char>(data[i]);
      if (c > ' ' && c < 127) id += c;
    }
  }
  if (data) XFree(data);
  return id;
}

// Answers one selection request; the start-up identifier of an ACTIVATE request, else nothing.
std::optional<std::string> answer(Instance& in, const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = in.display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  // Requestors that name no property want the reply in the target's own name.
  Atom property = request.property == None ? request.target : request.property;
  std::optional<std::string> startupId;
  if (request.selection == in.selection && request.owner == in.window) {
    if (request.target == in.activate) {
      startupId = readStartupId(in, request.requestor, property);
      // A target done for its side effect answers with an empty property of type NULL.
      XChangeProperty(in.display, request.requestor, property, in.nullType, 32, PropModeReplace, nullptr, 0);
      reply.property = property;
    } else if (request.target == in.targets) {
      Atom list[] = {in.targets, in.activate};
      XChangeProperty(in.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(list), 2);
      reply.property = property;
    }
  }
  XSendEvent(in.display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  return startupId;
}

void serveRequests() {
  Instance& in = *g_instance;
  while (XPending(in.display)) {
    XEvent event;
    XNextEvent(in.display, &event);
    if (event.type != SelectionRequest) continue;
    // A requestor may be gone by now; its errors concern nobody.
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    std::optional<std::string> startupId = answer(in, event.xselectionrequest);
    XSync(in.display, False);
    XSetErrorHandler(previous);
    if (!startupId) continue;
    if (in.onRequest) in.onRequest(*startupId);
    if (!startupId->empty() && gdk_display_get_default()) gdk_notify_startup_complete_with_id(startupId->c_str());
  }
}

void watchRequests() {
  g_unix_fd_add(ConnectionNumber(g_instance->display), G_IO_IN,
                [](int, GIOCondition, gpointer) -> gboolean {
                  serveRequests();
                  return G_SOURCE_CONTINUE;
                },
                nullptr);
  // Requests already read into the connection's queue raise no readiness.
  g_idle_add(
      [](gpointer) -> gboolean {
        serveRequests();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

}  // namespace

InstanceRole claimSingleInstance(const std::string& name, ActivationRequest onRequest, int answerTimeoutMs) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return InstanceRole::NoDisplay;
  // Our web and helper processes must not keep the connection, and with it the selection, alive.
  fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
  auto* in = new Instance;
  in->display = display;
  in->window = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(display, in->window, PropertyChangeMask);
  in->selection = XInternAtom(display, name.c_str(), False);
  in->activate = XInternAtom(display, "ACTIVATE", False);
  in->targets = XInternAtom(display, "TARGETS", False);
  in->parameter = XInternAtom(display, "_QELTO_STARTUP_ID", False);
  in->timestamp = XInternAtom(display, "_QELTO_TIMESTAMP", False);
  in->utf8 = XInternAtom(display, "UTF8_STRING", False);
  in->nullType = XInternAtom(display, "NULL", False);
  in->onRequest = std::move(onRequest);

  const char* startupId = std::getenv("DESKTOP_STARTUP_ID");
  std::string id = startupId ? startupId : "";
  auto deadline = Clock::now() + std::chrono::milliseconds(answerTimeoutMs);
  InstanceRole role = InstanceRole::NoAnswer;
  // Before the toolkit is up, Xlib's own handler would end the process on any error.
  XErrorHandler previous = XSetErrorHandler(ignoreXError);
  // An owner that ends while asked (a client just closed, its connection not yet
  // noticed) refuses or vanishes: the claim is made again.
  for (int attempt = 0; attempt < 5 && Clock::now() < deadline; ++attempt) {
    Time now = serverTime(*in);
    // Looking for an owner and taking the selection is one step for every other client.
    XGrabServer(display);
    Window owner = XGetSelectionOwner(display, in->selection);
    if (owner == None) {
      XSetSelectionOwner(display, in->selection, in->window, now);
    } else {
      XSelectInput(display, owner, StructureNotifyMask);  // its end shows as DestroyNotify
    }
    XUngrabServer(display);
    XSync(display, False);
    if (owner == None) {
      if (XGetSelectionOwner(display, in->selection) != in->window) continue;
      XSetErrorHandler(previous);
      g_instance = in;
      watchRequests();
      return InstanceRole::First;
    }
    XChangeProperty(display, in->window, in->parameter, in->utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(id.data()), static_cast<int>(id.size()));
    XConvertSelection(display, in->selection, in->activate, in->parameter, in->window, now);
    XEvent event;
    bool seen = waitForEvent(
        display, event,
        [&](const XEvent& e) {
          return (e.type == SelectionNotify && e.xselection.requestor == in->window) ||
                 (e.type == DestroyNotify && e.xdestroywindow.window == owner);
        },
        deadline);
    if (!seen) break;
    if (event.type == SelectionNotify && event.xselection.property != None) {
      role = InstanceRole::Forwarded;
      break;
    }
  }
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  delete in;
  return role;
}

}  // namespace qelto::platform
