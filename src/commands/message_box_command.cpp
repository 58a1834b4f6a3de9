/*
 * Shows a message box for the command. The content argument of any type becomes GBK text, a
 * caption and an optional owner window are chosen, the style is forced modal, and the platform's
 * button answer is mapped onto the runtime's numbering.
 */
#include "commands/message_box_command.h"

#include "commands/conversion_commands.h"
#include "forms/engine.h"
#include "platform/gbk.h"
#include "platform/message_box.h"

namespace qelto::commands {

std::string messageBoxContent(const TypedValue& value) {
  switch (value.type) {
    case type::kByte:
    case type::kShort:
    case type::kInt:
    case type::kInt64:
    case type::kFloat:
    case type::kDouble:
    case type::kDateTime:
      return valueToText(value);
    case type::kText:
      return std::string(textOf(value));
    case type::kBool:
      return std::string(boolOf(value) ? "真"_gbk : "假"_gbk);
    default:
      return {};
  }
}

unsigned messageBoxStyle(std::int32_t style) {
  auto s = static_cast<unsigned>(style);
  // The & binds before ?:, so only the system-modal bit is tested: style 1 becomes 8193, while
  // 4097 is returned unchanged.
  return s & platform::mbstyle::kSystemModal ? s : s + platform::mbstyle::kTaskModal;
}

int messageBoxAnswer(int platformAnswer) {
  // Answers from kOk through kNo are shifted down by one, so kOk gives 0; any value outside that
  // range also gives 0.
  return platformAnswer >= platform::mbanswer::kOk && platformAnswer <= platform::mbanswer::kNo ? platformAnswer - 1 : 0;
}

void MessageBoxCommand(TypedValue* result, int argCount, TypedValue* args) {
  auto arg = [&](int i) { return i < argCount ? args[i] : TypedValue{}; };
  std::string content = messageBoxContent(arg(0));
  TypedValue captionArg = arg(2);
  std::string caption = isOmitted(captionArg) ? std::string("信息："_gbk) : std::string(textOf(captionArg));
  platform::WindowHandle owner = 0;
  if (argCount >= 4) {
    TypedValue o = arg(3);
    // An int is taken as a raw window handle; an item reference resolves to the window of the form
    // or control named by its low and high words.
    if (o.type == type::kInt) owner = static_cast<platform::WindowHandle>(o.low);
    if (o.type == type::kItemRef) owner = forms::Engine::instance().itemWindow(o.low, o.high);
  }
  int answer = platform::showMessageBox(content, caption, messageBoxStyle(toInt32(arg(1))), owner);
  *result = makeInt(messageBoxAnswer(answer));
}

}  // namespace qelto::commands
