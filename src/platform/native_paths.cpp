#include "platform/native_paths.h"

#include <algorithm>

#include "platform/gbk.h"

namespace qelto::platform {

std::string nativePath(std::string_view gbkPath) {
  // In UTF-8 the byte 0x5C only ever stands for "\" itself.
  std::string path = gbk::toUtf8(gbkPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string runtimePath(std::string_view utf8Path) { return gbk::fromUtf8(utf8Path); }

}  // namespace qelto::platform
