// File search for RuntimeHelp 0 and 1: a folder walk by wildcard pattern,
// case-insensitive, hidden files and folders only when the filter asks.
#include <dirent.h>
#include <fnmatch.h>

#include <cstdint>
#include <string>

#include "frame/runtime_state.h"
#include "platform/native_paths.h"

namespace qelto::detail {

// Search state kept between calls in the caller's slot. It is freed by closeFind, or when a new
// pattern starts a search.
struct FindHandle {
  DIR* dir = nullptr;
  // Holds only the file-name part of the request, matched with fnmatch.
  std::string pattern;  // UTF-8
  std::uint32_t filter = 0;
};

namespace {

constexpr std::uint32_t kAttributeHidden = 0x02;
constexpr std::uint32_t kAttributeDirectory = 0x10;

Text findNext(FindHandle* h) {
  if (!h || !h->dir) return nullptr;
  while (dirent* e = readdir(h->dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // Names starting with a dot count as hidden.
    if (name[0] == '.' && !(h->filter & kAttributeHidden)) continue;
    // Only DT_DIR counts as a folder, so entries of unknown type pass as files.
    bool isDir = e->d_type == DT_DIR;
    if (isDir && !(h->filter & kAttributeDirectory)) continue;
    if (fnmatch(h->pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    return newText(platform::runtimePath(name));
  }
  return nullptr;
}

}  // namespace

void closeFind(FindHandle* h) {
  if (!h) return;
  if (h->dir) closedir(h->dir);
  delete h;
}

// A non-null pattern replaces the slot's search with a new one. A null pattern continues the
// stored search. Null is returned when nothing is left.
Text findFile(const char* pattern, std::uint32_t filter, std::intptr_t* slot) {
  if (!slot) return nullptr;
  auto* h = reinterpret_cast<FindHandle*>(*slot);
  if (pattern) {
    closeFind(h);
    *slot = 0;
    std::string path = platform::nativePath(pattern);
    std::size_t cut = path.rfind('/');
    // A leading "/x" keeps "/" as the folder (cut 0 gives substr(0,1)). With no slash, the current
    // folder is searched.
    std::string dir = cut == std::string::npos ? "." : path.substr(0, cut == 0 ? 1 : cut);
    h = new FindHandle;
    h->pattern = cut == std::string::npos ? path : path.substr(cut + 1);
    // "*.*" is widened to "*" so names without a dot match too.
    if (h->pattern == "*.*") h->pattern = "*";
    h->filter = filter;
    // If opendir fails, dir stays null and findNext returns null, but the handle is still stored
    // in the slot.
    h->dir = opendir(dir.c_str());
    *slot = reinterpret_cast<std::intptr_t>(h);
  }
  return findNext(h);
}

}  // namespace qelto::detail
