// File names between the runtime and the file system.
//
// The runtime writes paths as GBK texts with "\" (or "/") between folders;
// the file system wants UTF-8 with "/". The conversion decodes GBK first, so a
// trail byte 0x5C inside a two-byte character is never taken for a separator.
#pragma once

#include <string>
#include <string_view>

namespace qelto::platform {

// A runtime path (GBK, "\" or "/" separators) as a UTF-8 file-system path with "/".
std::string nativePath(std::string_view gbkPath);

// A UTF-8 path from the system as a runtime text (GBK); characters code page
// 936 lacks become '?'.
std::string runtimePath(std::string_view utf8Path);

}  // namespace qelto::platform
