// The session's end through the X session management protocol (libSM over
// ICE): the program registers as a client that is never restarted; a
// shutdown save request asks for permission to interact, and the
// interaction asks the windows, cancelling the shutdown when one refuses.
#include "platform/session.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/message_queue.h"
#include "platform/window.h"

namespace qelto::platform {
namespace {

SmcConn g_connection = nullptr;
guint g_watch = 0;
bool g_agreed = false;  // the windows agreed to the end under way

void leaveSession() {
  if (g_watch) g_source_remove(g_watch);
  g_watch = 0;
  if (g_connection) SmcCloseConnection(g_connection, 0, nullptr);
  g_connection = nullptr;
}

gboolean onIceInput(gint, GIOCondition condition, gpointer) {
  IceConn ice = g_connection ? SmcGetIceConnection(g_connection) : nullptr;
  if (!ice || (condition & (G_IO_HUP | G_IO_ERR)) ||
      IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) {
    g_watch = 0;  // the source goes with the answer below
    leaveSession();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void onInteract(SmcConn connection, SmPointer) {
  g_agreed = queryEndSession();
  SmcInteractDone(connection, g_agreed ? False : True);
  SmcSaveYourselfDone(connection, True);
}

void onSaveYourself(SmcConn connection, SmPointer, int, Bool shutdown, int interactStyle, Bool) {
  // Nothing is saved; only a shutdown that may be refused asks the windows.
  if (shutdown && interactStyle != SmInteractStyleNone &&
      SmcInteractRequest(connection, SmDialogNormal, onInteract, nullptr))
    return;
  SmcSaveYourselfDone(connection, True);
}

void onDie(SmcConn, SmPointer) {
  leaveSession();
  endSession(true);
}

void onShutdownCancelled(SmcConn, SmPointer) {
  if (g_agreed) endSession(false);
  g_agreed = false;
}

void onSaveComplete(SmcConn, SmPointer) {}

// The properties every client sets; the restart hint keeps the program out of later sessions.
void describeClient(SmcConn connection) {
  std::string program(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", program.data(), program.size() - 1);
  program.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  std::string user = g_get_user_name();
  char restartNever = SmRestartNever;
  SmPropValue programValue{static_cast<int>(program.size()), program.data()};
  SmPropValue userValue{static_cast<int>(user.size()), user.data()};
  SmPropValue hintValue{1, &restartNever};
  SmProp props[] = {
      {const_cast<char*>(SmProgram), const_cast<char*>(SmARRAY8), 1, &programValue},
      {const_cast<char*>(SmRestartCommand), const_cast<char*>(SmLISTofARRAY8), 1, &programValue},
      {const_cast<char*>(SmCloneCommand), const_cast<char*>(SmLISTofARRAY8), 1, &programValue},
      {const_cast<char*>(SmUserID), const_cast<char*>(SmARRAY8), 1, &userValue},
      {const_cast<char*>(SmRestartStyleHint), const_cast<char*>(SmCARD8), 1, &hintValue},
  };
  SmProp* list[] = {&props[0], &props[1], &props[2], &props[3], &props[4]};
  SmcSetProperties(connection, static_cast<int>(std::size(list)), list);
}

bool connect() {
  if (!g_getenv("SESSION_MANAGER")) return false;
  SmcCallbacks callbacks{};
  callbacks.save_yourself.callback = onSaveYourself;
  callbacks.die.callback = onDie;
  callbacks.save_complete.callback = onSaveComplete;
  callbacks.shutdown_cancelled.callback = onShutdownCancelled;
  char* clientId = nullptr;
  char error[256] = "";
  g_connection = SmcOpenConnection(nullptr, nullptr, SmProtoMajor, SmProtoMinor,
                                   SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                                       SmcShutdownCancelledProcMask,
                                   &callbacks, nullptr, &clientId, sizeof error, error);
  if (clientId) free(clientId);
  if (!g_connection) return false;
  describeClient(g_connection);
  g_watch = g_unix_fd_add(IceConnectionNumber(SmcGetIceConnection(g_connection)),
                          static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onIceInput, nullptr);
  return true;
}

}  // namespace

bool joinSession() {
  static const bool joined = connect();
  return joined;
}

bool queryEndSession() {
  std::vector<WindowHandle> asked;
  for (WindowHandle w : topLevelWindows()) {
    if (!isWindow(w)) continue;
    asked.push_back(w);
    if (sendMessage(w, msg::kQueryEndSession) == 0) {
      for (WindowHandle a : asked)
        if (isWindow(a)) sendMessage(a, msg::kEndSession, 0);
      return false;
    }
  }
  return true;
}

void endSession(bool ending) {
  for (WindowHandle w : topLevelWindows())
    if (isWindow(w)) sendMessage(w, msg::kEndSession, ending ? 1 : 0);
  if (ending) postQuitMessage(0);
}

}  // namespace qelto::platform
