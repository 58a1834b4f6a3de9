// The GUI thread's queue of posted messages, cross-thread sends, timers and quit.
#include "platform/message_queue.h"

#include <glib.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/gbk.h"
#include "platform/gui.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace qelto::platform {
namespace detail {
namespace {

// Shared between the sending thread, which waits on done, and the GUI thread, which runs the
// request or refuses it through finish.
struct SendRequest {
  Message message;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool ran = false;  // false: refused, nobody will run it
  MessageResult result = 0;
};

// The one queue of the process. Its mutex guards every field, and changed is waited on under that
// mutex.
struct Queue {
  std::mutex mutex;
  std::deque<Message> posted;
  std::deque<std::shared_ptr<SendRequest>> sends;
  bool quit = false;
  int quitCode = 0;
  // Whether the GUI thread still takes sends: false once its outermost loop
  // has ended, unless it waits for a thread (serviceWaits) meanwhile.
  bool loopLeft = false;
  int serviceWaits = 0;
  std::condition_variable changed;  // a send arrived, or a waited-for thread ended
};

Queue& queue() {
  static Queue q;
  return q;
}

// serial is unique to each setTimer call, so a stale GLib source that outlives a restarted or
// killed timer matches no entry. due limits the timer to one waiting kTimer.
struct Timer {
  WindowHandle window;
  std::uintptr_t id;
  TimerCallback callback;
  guint source;
  std::uint64_t serial;
  bool due;
};

std::deque<Timer> g_timers;  // GUI thread only
std::uint64_t g_timerSerial = 0;
PreTranslateHook g_hook;

void wake() { g_main_context_wakeup(nullptr); }

// Marks the matching timer as due. When no timer has this serial any more, the source removes
// itself.
gboolean onTimer(gpointer data) {
  auto serial = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(data));
  for (Timer& t : g_timers)
    if (t.serial == serial) {
      t.due = true;
      return G_SOURCE_CONTINUE;
    }
  return G_SOURCE_REMOVE;
}

// Foreign windows and unknown handles answer 0 without any procedure being called.
MessageResult deliver(WindowHandle window, std::uint32_t id, MessageParam first, MessageParam second) {
  WindowObject* w = find(window);
  if (!w || w->foreign) return 0;
  WindowProcedure procedure = w->procedure;  // a copy: the call may replace it
  return callProcedure(procedure, window, id, first, second);
}

// Sets the result under the request's own mutex, so the waiting sender sees finished together with
// result and ran.
void finish(SendRequest& request, bool ran, MessageResult result) {
  std::lock_guard lock(request.mutex);
  request.result = result;
  request.ran = ran;
  request.finished = true;
  request.done.notify_all();
}

// Runs the messages other threads sent to windows of ours.
void runIncomingSends() {
  // Each request is taken off the queue under the lock but run without it. The procedure may post
  // or send, and that locks q.mutex again, which is not recursive.
  Queue& q = queue();
  for (;;) {
    std::shared_ptr<SendRequest> request;
    {
      std::lock_guard lock(q.mutex);
      if (q.sends.empty()) return;
      request = q.sends.front();
      q.sends.pop_front();
    }
    const Message& m = request->message;
    finish(*request, true, deliver(m.window, m.id, m.first, m.second));
  }
}

// Sends are accepted while a loop runs, or while the GUI thread is inside waitServingSends.
bool takesSends(const Queue& q) { return !q.loopLeft || q.serviceWaits > 0; }

gboolean runIncomingSendsSource(gpointer) {
  runIncomingSends();
  return G_SOURCE_REMOVE;
}

// Order: incoming sends run first, then the oldest posted message, then kQuit, which is reported
// only once nothing is posted, then the first due timer in setting order. Without remove, the
// message stays (quit flag and due flag included).
bool takeMessage(Message& m, bool remove) {
  buryGraveyard();
  Queue& q = queue();
  {
    // Looking at the queue again after the last loop ended takes sends again.
    std::lock_guard lock(q.mutex);
    q.loopLeft = false;
  }
  runIncomingSends();
  {
    std::lock_guard lock(q.mutex);
    if (!q.posted.empty()) {
      m = q.posted.front();
      if (remove) q.posted.pop_front();
      return true;
    }
    if (q.quit) {
      m = Message{};
      m.id = msg::kQuit;
      m.first = q.quitCode;
      m.time = messageClock();
      if (remove) q.quit = false;
      return true;
    }
  }
  for (Timer& t : g_timers) {
    if (!t.due) continue;
    m = Message{};
    m.window = t.window;
    m.id = msg::kTimer;
    m.first = static_cast<MessageParam>(t.id);
    m.time = messageClock();
    if (remove) t.due = false;
    return true;
  }
  return false;
}

// Used by translateMessage, so the characters come before input that is already waiting.
void postFront(const Message& m) {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  q.posted.push_front(m);
}

}  // namespace

void postInput(const Message& m) {
  Queue& q = queue();
  {
    std::lock_guard lock(q.mutex);
    q.posted.push_back(m);
  }
  wake();
}

// Removes the GLib source as well as the entry, so the timer never fires again.
void killTimersOf(WindowHandle window) {
  for (auto it = g_timers.begin(); it != g_timers.end();) {
    if (it->window == window) {
      g_source_remove(it->source);
      it = g_timers.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

// Changes what the GUI thread serves; sends nobody will run any more are refused.
void changeService(bool loopLeft, int serviceWaitsDelta) {
  // Refused requests are swapped out under the lock and finished after it is released, which wakes
  // their senders with ran false.
  Queue& q = queue();
  std::deque<std::shared_ptr<SendRequest>> refused;
  {
    std::lock_guard lock(q.mutex);
    q.loopLeft = loopLeft;
    q.serviceWaits += serviceWaitsDelta;
    if (!takesSends(q)) refused.swap(q.sends);
  }
  for (auto& request : refused) finish(*request, false, 0);
}

bool loopLeft() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  return q.loopLeft;
}

}  // namespace

void setLoopLeft(bool left) { changeService(left, 0); }

}  // namespace detail

using namespace detail;

std::uint32_t messageClock() { return static_cast<std::uint32_t>(g_get_monotonic_time() / 1000); }

bool postMessage(WindowHandle window, std::uint32_t id, MessageParam first, MessageParam second) {
  // Window 0 is allowed and means a message for the thread.
  if (window != 0 && !isWindow(window)) return false;
  Message m;
  m.window = window;
  m.id = id;
  m.first = first;
  m.second = second;
  m.time = messageClock();
  postInput(m);
  return true;
}

MessageResult sendMessage(WindowHandle window, std::uint32_t id, MessageParam first, MessageParam second) {
  MessageResult result = 0;
  trySendMessage(window, id, first, second, &result);
  return result;
}

bool trySendMessage(WindowHandle window, std::uint32_t id, MessageParam first, MessageParam second,
                    MessageResult* result) {
  // On the GUI thread the procedure is called directly and no queue is involved.
  if (result) *result = 0;
  if (isGuiThread()) {
    if (!isWindow(window)) return false;
    MessageResult r = deliver(window, id, first, second);
    if (result) *result = r;
    return true;
  }
  if (!isWindow(window)) return false;
  auto request = std::make_shared<SendRequest>();
  request->message.window = window;
  request->message.id = id;
  request->message.first = first;
  request->message.second = second;
  request->message.time = messageClock();
  {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    // Refused here, before the request is queued, so the sender never waits on a loop that has
    // ended.
    if (!takesSends(q)) return false;
    q.sends.push_back(request);
    // Wakes a GUI thread that is blocked in waitServingSends.
    q.changed.notify_all();
  }
  // Runs on the GUI thread from whichever loop it is in, ours or the toolkit's.
  g_idle_add_full(G_PRIORITY_HIGH, runIncomingSendsSource, nullptr, nullptr);
  wake();
  std::unique_lock lock(request->mutex);
  request->done.wait(lock, [&] { return request->finished; });
  if (result) *result = request->result;
  return request->ran;
}

void waitServingSends(const std::function<bool()>& done) {
  if (!isGuiThread()) {
    Queue& q = queue();
    std::unique_lock lock(q.mutex);
    q.changed.wait(lock, done);
    return;
  }
  // Keeps the current loop-left value and adds one waiter, so sends are accepted for the whole
  // wait.
  changeService(loopLeft(), +1);
  Queue& q = queue();
  for (;;) {
    runIncomingSends();
    std::unique_lock lock(q.mutex);
    // Wakes for either a new send or done. The loop ends only when done holds and no send is
    // waiting.
    q.changed.wait(lock, [&] { return done() || !q.sends.empty(); });
    if (q.sends.empty()) break;
  }
  // When the loop has been left, dropping the last waiter refuses any sends that arrived
  // afterwards.
  changeService(loopLeft(), -1);
}

void wakeSendWaiters() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  q.changed.notify_all();
}

// A later call overwrites the exit code of an earlier one that has not been taken yet.
void postQuitMessage(int exitCode) {
  Queue& q = queue();
  {
    std::lock_guard lock(q.mutex);
    q.quit = true;
    q.quitCode = exitCode;
  }
  wake();
}

bool getMessage(Message& message) {
  if (!isGuiThread()) return false;
  for (;;) {
    if (takeMessage(message, true)) return message.id != msg::kQuit;
    // Blocks in the toolkit's loop until some event or wake() arrives, then looks at the queue
    // again.
    g_main_context_iteration(nullptr, TRUE);
  }
}

bool peekMessage(Message& message, bool remove) {
  if (!isGuiThread()) return false;
  // At most 1000 non-blocking iterations, so event sources that are always pending cannot keep
  // peekMessage from returning.
  for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
  return takeMessage(message, remove);
}

MessageResult dispatchMessage(const Message& message) {
  if (message.id == msg::kTimer) {
    for (Timer& t : g_timers) {
      if (t.window == message.window && t.id == static_cast<std::uintptr_t>(message.first) && t.callback) {
        // The callback is copied and the function returns at once: the callback may kill its
        // timer, which erases the entry t refers to.
        TimerCallback callback = t.callback;
        callback(message.window, t.id);
        return 0;
      }
    }
  }
  if (message.window == 0) return 0;
  return deliver(message.window, message.id, message.first, message.second);
}

bool translateMessage(const Message& message) {
  if ((message.id != msg::kKeyDown && message.id != msg::kSystemKeyDown) || message.character == 0) return false;
  char utf8[8];
  // A UTF-8 character takes at most six bytes, which fits in utf8.
  int n = g_unichar_to_utf8(message.character, utf8);
  std::string bytes = gbk::fromUtf8(std::string_view(utf8, static_cast<std::size_t>(n)));
  Message c = message;
  c.id = message.id == msg::kSystemKeyDown ? msg::kSystemChar : msg::kChar;
  c.character = 0;
  // The characters come next, before any other waiting input, lead byte first.
  for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
    c.first = static_cast<unsigned char>(*it);
    postFront(c);
  }
  // A character that has no GBK bytes posts nothing and answers false.
  return !bytes.empty();
}

void setPreTranslateHook(PreTranslateHook hook) { g_hook = std::move(hook); }

bool preTranslateMessage(Message& message) {
  if (!g_hook) return false;
  // A copy, so the hook may replace itself through setPreTranslateHook while it runs.
  PreTranslateHook hook = g_hook;
  return hook(message);
}

bool setTimer(WindowHandle window, std::uintptr_t id, unsigned intervalMs, TimerCallback callback) {
  if (!isGuiThread() || (window != 0 && !isWindow(window))) return false;
  // Restarting a timer drops its old source and any kTimer due from it.
  killTimer(window, id);
  Timer t{window, id, std::move(callback), 0, ++g_timerSerial, false};
  // An interval of 0 becomes 1 ms. The serial is passed as the source's data.
  t.source = g_timeout_add(intervalMs == 0 ? 1 : intervalMs, onTimer,
                           reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(t.serial)));
  g_timers.push_back(std::move(t));
  return true;
}

bool killTimer(WindowHandle window, std::uintptr_t id) {
  if (!isGuiThread()) return false;
  for (auto it = g_timers.begin(); it != g_timers.end(); ++it) {
    if (it->window == window && it->id == id) {
      g_source_remove(it->source);
      // Erasing invalidates it, so the function returns right away; a (window, id) pair has at
      // most one entry.
      g_timers.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace qelto::platform
