// MessageBoxCommand: shows a message box and answers which button closed it.
#pragma once

#include <string>

#include "frame/values.h"

namespace qelto::commands {

// The box's text for a value of any type: numbers and date-times as ToText
// writes them, a text unchanged, a bool "真" or "假", anything else empty (GBK).
std::string messageBoxContent(const TypedValue& value);

// The style the box is shown with: task-modal (8192 added) unless the
// system-modal flag 4096 is set. An addition: a style holding 8192 already
// becomes 16384 (a help button, application-modal).
unsigned messageBoxStyle(std::int32_t style);

// The runtime's answer for the platform's: OK 0, Cancel 1, Abort 2, Retry 3,
// Ignore 4, Yes 5, No 6, anything else 0.
int messageBoxAnswer(int platformAnswer);

// Command routine: MessageBoxCommand (content of any type; int style;
// optional text caption, "信息：" when omitted; optional owner: a form or
// control reference or an int window handle, counted with four arguments) -> int.
void MessageBoxCommand(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
