// HyperLinker: a one-line text that opens a web or e-mail address when
// clicked, and the OpenLink command that opens a hyperlink's address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/control_interface.h"
#include "frame/values.h"
#include "platform/message.h"

namespace qelto::controls {

// The type's interface routine.
ControlOperation hyperLinkerInterface(std::int32_t number);

// OpenLink (hyperlink reference) -> none: opens the control's address; the
// visited flag stays as it is.
void OpenLink(TypedValue* result, int argCount, TypedValue* args);

// The address a hyperlink opens: WebAddress for LinkKind 1, "mailto:" and
// MailAddress for 0; empty when that property is empty.
std::string linkAddress(std::int32_t linkKind, std::string_view mailAddress, std::string_view webAddress);

// The address as a link opener gets it: "http://" before an address without
// a scheme ("qelto.test:8080/x" is a host and port); others unchanged.
std::string withWebScheme(std::string_view address);

// Opens an address (code page 936), with "http://" added when it has no
// scheme: its default handler, else the default web-page application.
// False when neither opened it or it is empty.
bool openAddress(std::string_view address);

// Whether the hyperlink's last click opened its address (for tests), and
// whether the pointer is over it.
bool hyperLinkVisited(platform::WindowHandle window);
bool hyperLinkHovered(platform::WindowHandle window);

}  // namespace qelto::controls
