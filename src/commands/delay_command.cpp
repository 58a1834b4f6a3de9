#include "commands/delay_command.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/gui.h"
#include "platform/message_queue.h"

namespace qelto::commands {

void delay(int milliseconds) {
  if (milliseconds <= 0) return;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  if (!platform::isGuiThread()) {
    std::this_thread::sleep_until(end);
    return;
  }
  // On the GUI thread the window system still presents what the program showed
  // and drew before the wait: windows appear, take their places and paint, as
  // the original platform's windows do while their thread sleeps. No message
  // is taken from the queue meanwhile.
  platform::Message pending;
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    platform::peekMessage(pending, false);
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(10), end - now));
  }
}

}  // namespace qelto::commands

namespace qelto::commands {

void Delay(TypedValue*, int argCount, TypedValue* args) { delay(argCount >= 1 ? toInt32(args[0]) : 0); }

}  // namespace qelto::commands
