// The codes of the runtime's notification entry (RuntimeNotify), served by
// the frame or handed on to the form engine, and the codes the runtime sends
// to component libraries.
#pragma once

#include <cstdint>

namespace qelto {

namespace notifycode {
constexpr std::int32_t kDefaultIcons = 1000, kFormTable = 1001, kComponentType = 1002, kWindowDestroyed = 2000,
                       kProgramDirectory = 2003, kProgramFileName = 2004, kLoadForm = 2005, kItemWindow = 2006,
                       kItemWindowOrFatal = 2007, kRaiseEvent = 2008, kRaiseErrorDepth = 2009,
                       kLowerErrorDepth = 2010, kProcessPending = 2018, kAllocate = 2024, kRaiseTypedEvent = 2031;
}  // namespace notifycode

// Notifications a component library receives from the runtime.
namespace librarynotify {
constexpr std::int32_t kRuntimeEntry = 1;  // second argument: the RuntimeNotify routine
constexpr std::int32_t kEnding = 6;        // second argument: the library's per-library value
}  // namespace librarynotify

}  // namespace qelto
