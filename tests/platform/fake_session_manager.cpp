// A session manager of the X session management protocol for the session
// test: prints its address (SESSION_MANAGER=...), takes one client and
// prints what it sees, one fact per line. Round 1 asks for a shutdown and,
// when the client cancels it, reports the cancellation; round 2 asks again
// and, when the client agrees, tells it to die. Ends when the client goes or
// after 20 seconds.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Counts shutdown requests, so saveYourselfDone knows which round it answers.
int g_round = 0;
// Set by interactDone; askShutdown resets it each round.
bool g_cancel = false;
// Ends the poll loop in main, on a clean close or an I/O error.
bool g_closed = false;
std::vector<IceConn> g_connections;

// Flushed at once so the test reading this process's output sees each line as it happens.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void askShutdown(SmsConn c) {
  ++g_round;
  // A client that agrees without interacting never calls interactDone, so a value left from round
  // 1 would report a false cancellation.
  g_cancel = false;
  SmsSaveYourself(c, SmSaveLocal, True, SmInteractStyleAny, False);
}

Status registerClient(SmsConn c, SmPointer, char*) {
  char* id = SmsGenerateClientID(c);
  SmsRegisterClientReply(c, id);
  free(id);
  say("registered");
  // Round 1 starts as soon as the client is registered.
  askShutdown(c);
  return 1;
}
// Interaction is granted at once, which lets the client answer with a cancel.
void interactRequest(SmsConn c, SmPointer, int) { SmsInteract(c); }
void interactDone(SmsConn, SmPointer, Bool cancel) { g_cancel = cancel; }
void saveYourselfDone(SmsConn c, SmPointer, Bool) {
  say("round " + std::to_string(g_round) + (g_cancel ? " cancelled" : " agreed"));
  // A cancel in round 1 leads to round 2; a cancel in round 2 is only reported; an agreement in
  // either round ends the client with SmsDie.
  if (g_cancel) {
    SmsShutdownCancelled(c);
    if (g_round == 1) askShutdown(c);
  } else {
    SmsDie(c);
  }
}
void closeConnection(SmsConn c, SmPointer, int, char**) {
  say("closed");
  SmsCleanUp(c);
  g_closed = true;
}
// The callback owns each property and the array, so both are freed; the restart hint is printed as
// the first byte of its single value.
void setProperties(SmsConn, SmPointer, int count, SmProp** props) {
  for (int i = 0; i < count; ++i) {
    if (std::string(props[i]->name) == SmRestartStyleHint && props[i]->num_vals == 1)
      say("restart hint " + std::to_string(static_cast<unsigned char*>(props[i]->vals[0].value)[0]));
    SmFreeProperty(props[i]);
  }
  free(props);
}
void deleteProperties(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) free(names[i]);
  free(names);
}
void getProperties(SmsConn c, SmPointer) { SmsReturnProperties(c, 0, nullptr); }
// These two requests are ignored, but their bits are in the mask, so they still need functions.
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void phase2Request(SmsConn, SmPointer) {}

Status newClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* cb, char**) {
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
          SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
          SmsGetPropertiesProcMask;
  cb->register_client.callback = registerClient;
  cb->interact_request.callback = interactRequest;
  cb->interact_done.callback = interactDone;
  cb->save_yourself_request.callback = saveYourselfRequest;
  cb->save_yourself_phase2_request.callback = phase2Request;
  cb->save_yourself_done.callback = saveYourselfDone;
  cb->close_connection.callback = closeConnection;
  cb->set_properties.callback = setProperties;
  cb->delete_properties.callback = deleteProperties;
  cb->get_properties.callback = getProperties;
  return 1;
}

Bool anyHost(char*) { return True; }

}  // namespace

int main() {
  // The default action of SIGALRM ends the process after 20 seconds if the client never goes.
  alarm(20);
  char error[256] = "";
  if (!SmsInitialize("qelto-test", "1", newClient, nullptr, anyHost, sizeof error, error)) {
    say(std::string("error ") + error);
    return 1;
  }
  int count = 0;
  IceListenObj* listeners = nullptr;
  if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
    say(std::string("error ") + error);
    return 1;
  }
  // Every host passes host-based authentication on each listener.
  for (int i = 0; i < count; ++i) IceSetHostBasedAuthProc(listeners[i], anyHost);
  char* ids = IceComposeNetworkIdList(count, listeners);
  say(std::string("SESSION_MANAGER=") + ids);
  free(ids);
  while (!g_closed) {
    // The poll set is rebuilt each pass because accepted connections grow it: the first count
    // entries are listeners and the rest follow g_connections in order, which is how i - count
    // maps back.
    std::vector<pollfd> fds;
    for (int i = 0; i < count; ++i) fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
    for (IceConn c : g_connections) fds.push_back({IceConnectionNumber(c), POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      if (i < static_cast<std::size_t>(count)) {
        IceAcceptStatus status;
        if (IceConn c = IceAcceptConnection(listeners[i], &status)) g_connections.push_back(c);
      } else {
        IceConn c = g_connections[i - static_cast<std::size_t>(count)];
        // An I/O error means the client went away, which ends the loop just as a clean close does.
        if (IceProcessMessages(c, nullptr, nullptr) == IceProcessMessagesIOError) {
          IceCloseConnection(c);
          g_closed = true;
        }
      }
    }
  }
  IceFreeListenObjs(count, listeners);
  return 0;
}
