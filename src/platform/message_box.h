// Message boxes: a question or notice with a row of buttons, answered modally.
#pragma once

#include <string_view>

#include "platform/message.h"

namespace qelto::platform {

// Style bits of a message box, numbered as the runtime passes them.
namespace mbstyle {
// Buttons (style & 0xF).
inline constexpr unsigned kOk = 0, kOkCancel = 1, kAbortRetryIgnore = 2, kYesNoCancel = 3, kYesNo = 4,
                          kRetryCancel = 5, kCancelTryContinue = 6;
// Icon (style & 0xF0).
inline constexpr unsigned kIconStop = 16, kIconQuestion = 32, kIconExclamation = 48, kIconInformation = 64;
// Default button (style & 0xF00): the second, third or fourth.
inline constexpr unsigned kDefaultSecond = 256, kDefaultThird = 512, kDefaultFourth = 768;
// Modality (style & 0x3000): application-modal 0, system-modal, task-modal.
inline constexpr unsigned kSystemModal = 4096, kTaskModal = 8192;
inline constexpr unsigned kHelpButton = 16384;
inline constexpr unsigned kTopmost = 0x40000;
}  // namespace mbstyle

// Answers of a message box.
namespace mbanswer {
inline constexpr int kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7, kTryAgain = 10,
                     kContinue = 11;
}  // namespace mbanswer

// Shows a message box (text and caption GBK; CR LF breaks lines) and runs a
// modal loop until it is answered; posted messages keep being dispatched
// meanwhile. Enter presses the default button (focused), a button's key
// presses it; Esc and the close box answer Cancel where there is a Cancel
// button and OK for an OK-only box, and do nothing otherwise.
// Application-modal and system-modal boxes disable the owner while shown
// (system-modal ones stay above all windows); task-modal boxes disable every
// top-level window of ours. The help button answers nothing: the box stays.
// 0 for a style naming no button set, or when a quit message ends the loop.
int showMessageBox(std::string_view text, std::string_view caption, unsigned style, WindowHandle owner);

}  // namespace qelto::platform
