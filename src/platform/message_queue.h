// The GUI thread's message queue: posting, sending, taking, dispatching, timers and quit.
//
// Posted messages (postMessage, input, timers) wait in the queue and are
// dispatched by a message loop. sendMessage on the GUI thread calls the
// window procedure at once; from another thread it hands the message to the
// GUI thread, which runs it the next time it looks at its queue (or at once
// when it is idle), while the sender waits for the result. The GUI thread
// runs such sends while a loop of its own or of the toolkit's runs, and while
// it waits for a thread (waitServingSends); from the end of its outermost
// loop until it looks at its queue again, they are refused (unless it waits
// for a thread) instead of waiting for ever.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/message.h"

namespace qelto::platform {

// Queues a message for the window (0: a message for the thread, dispatched
// to nobody) and wakes the loop. Any thread. False when the window does not exist.
bool postMessage(WindowHandle window, std::uint32_t id, MessageParam first = 0, MessageParam second = 0);

// Calls the window's procedure on the GUI thread and answers its result
// (0 when the window does not exist or is destroyed before the call runs). Any thread.
MessageResult sendMessage(WindowHandle window, std::uint32_t id, MessageParam first = 0, MessageParam second = 0);

// sendMessage that tells whether the procedure ran (its result in *result,
// 0 otherwise): false for a window that does not exist and for a send the GUI
// thread refuses because it has left its loop.
bool trySendMessage(WindowHandle window, std::uint32_t id, MessageParam first, MessageParam second,
                    MessageResult* result = nullptr);

// Waits until done() answers true. On the GUI thread it still runs the
// messages other threads send meanwhile, so that it can wait for a thread
// that is itself inside a send. done() is called under the queue's lock: keep
// it a cheap check of a flag; whoever sets the flag calls wakeSendWaiters().
void waitServingSends(const std::function<bool()>& done);
void wakeSendWaiters();

// Asks every loop to end with the exit code: kQuit is taken once no posted message is waiting.
void postQuitMessage(int exitCode);

// Waits for the next message. False for kQuit (the message holds it, first =
// exit code); messages sent from other threads are run while waiting.
// Order: posted messages (input included) in posting order, then kQuit, then due timers.
bool getMessage(Message& message);

// Looks for a message without waiting; with remove, takes it off the queue.
// Toolkit events that are already waiting are turned into messages first.
bool peekMessage(Message& message, bool remove);

// Hands a taken message to its window's procedure (a timer with a callback
// calls the callback); answers the result, 0 for a vanished window.
MessageResult dispatchMessage(const Message& message);

// After a key down that was not swallowed: posts the character it types
// (kChar, or kSystemChar with Alt). Answers whether one was posted.
bool translateMessage(const Message& message);

// The step every input message passes before dispatch (the form engine's
// pre-translation). Answers true to swallow the message. Input for a foreign
// widget (foreign_widget_host.h) is offered too, as it arrives.
using PreTranslateHook = std::function<bool(Message&)>;
void setPreTranslateHook(PreTranslateHook hook);
// Runs the hook on a message (false when there is none).
bool preTranslateMessage(Message& message);

// Timers. A timer posts kTimer (first = id) to its window every interval
// milliseconds; at most one kTimer per timer waits at a time. Setting an
// existing (window, id) restarts it. With a callback, dispatch calls it
// instead of the window procedure. Timers of a window end with it. Both
// answer false off the GUI thread.
using TimerCallback = std::function<void(WindowHandle, std::uintptr_t id)>;
bool setTimer(WindowHandle window, std::uintptr_t id, unsigned intervalMs, TimerCallback callback = {});
bool killTimer(WindowHandle window, std::uintptr_t id);

// Milliseconds of the layer's monotonic clock (the time stamp of messages).
std::uint32_t messageClock();

}  // namespace qelto::platform
