#include <string>

#include "frame/runtime.h"
#include "frame/runtime_state.h"
#include "platform/error_box.h"
#include "platform/gbk.h"
#include "platform/gui.h"

namespace qelto {

namespace {

// (Texts are built from namespace-scope views: clang 14 crashes on a string
// initialised straight from a _gbk literal inside a function.)
constexpr std::string_view kCaption = "错误"_gbk;
constexpr std::string_view kHeading = "运行时出错!"_gbk;
constexpr std::string_view kCodeLabel = "错误代码："_gbk;
constexpr std::string_view kMessageLabel = "错误信息："_gbk;

constexpr std::string_view kMessages[] = {
    "数组成员引用下标超出定义范围"_gbk,
    "未得到所需要的数值型数据"_gbk,
    "引用数组成员时维数不为1且不等于该数组目前所具有的维数"_gbk,
    "数组成员引用下标必须大于等于1"_gbk,
    "数据或数组类型不匹配"_gbk,
    "调用DLL命令后发现堆栈错误"_gbk,
    "子语句参数未返回数据或者返回了非系统基本类型或数组型数据"_gbk,
    "被比较数据只能使用等于或不等于命令比较"_gbk,
    "“多项选择”命令的索引值参数小于零或超出了所提供参数表范围"_gbk,
    "“重定义数组”命令的数组维定义参数值必须大于零或单维时大于等于零"_gbk,
    "所提供参数的数据类型不符合要求"_gbk,
};

}  // namespace

std::string_view runtimeErrorMessage(int number) {
  return number >= 1 && number <= 11 ? kMessages[number - 1] : std::string_view();
}

std::string runtimeErrorText(int code, std::string_view message) {
  std::string text(kHeading);
  text += "\r\n\r\n";
  if (code != 0) {
    text += kCodeLabel;
    text += std::to_string(code);
    text += "\r\n\r\n";
  }
  if (!message.empty()) {
    text += kMessageLabel;
    text += message;
    text += "\r\n";
  }
  return text;
}

void reportRuntimeError(int code, std::string_view message) {
  detail::RuntimeApp& a = detail::app();
  raiseErrorDepth();
  bool handled = false;
  if (a.errorHandler && !a.errorHandlerRunning) {
    a.errorHandlerRunning = true;
    handled = a.errorHandler(code, message);
    a.errorHandlerRunning = false;
  }
  // The toolkit lives on the main thread: a report from another thread ends
  // the program without a box.
  if (!handled && isMainThread() && (platform::isGuiThread() || platform::initializeGui()))
    platform::showStopBox(kCaption, runtimeErrorText(code, message));
  endProgram(-1);
}

void fatalError(std::string_view message) { reportRuntimeError(0, message); }

void raiseRuntimeError(int number) { reportRuntimeError(number, runtimeErrorMessage(number)); }

}  // namespace qelto
