#include "commands/delay_command.h"

#include <chrono>
#include <thread>

namespace qelto::commands {

void delay(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace qelto::commands

namespace qelto::commands {

void Delay(TypedValue*, int argCount, TypedValue* args) { delay(argCount >= 1 ? toInt32(args[0]) : 0); }

}  // namespace qelto::commands
