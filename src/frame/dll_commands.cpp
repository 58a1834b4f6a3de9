// DLL commands: functions of shared libraries the program declares by
// library and function name, resolved at first call.
//
// The window functions of "user32" that programs declare come from a built-in
// export table (the window system's equivalents). Other libraries are loaded
// with the dynamic loader; ELF libraries have no export ordinals, so a "#n"
// function name resolves only in the built-in table, where an export's
// ordinal is its place in the table (1 FindWindowA, 2 ShowWindow).
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "frame/runtime.h"
#include "frame/runtime_state.h"
#include "platform/gbk.h"
#include "platform/native_paths.h"
#include "platform/window.h"

namespace qelto {

namespace {

// Built-in exports take the calling shape of every DLL command call: eight words.
using I = std::intptr_t;
using DllRoutine = I (*)(I, I, I, I, I, I, I, I);

I builtinFindWindowA(I className, I title, I, I, I, I, I, I) {
  if (!title) return 0;
  platform::WindowHandle w = platform::findTopLevelByTitle(reinterpret_cast<const char*>(title));
  if (w && className && platform::className(w) != reinterpret_cast<const char*>(className)) return 0;
  return w;
}

I builtinShowWindow(I window, I command, I, I, I, I, I, I) {
  return platform::showWindow(static_cast<platform::WindowHandle>(window), static_cast<int>(command)) ? 1 : 0;
}

struct BuiltinExport {
  const char* dllFile;
  const char* function;
  void* address;
};

const BuiltinExport kBuiltins[] = {
    {"user32", "FindWindowA", reinterpret_cast<void*>(&builtinFindWindowA)},
    {"user32", "ShowWindow", reinterpret_cast<void*>(&builtinShowWindow)},
};

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// "User32.dll", "USER32" and "user32" name the same library.
std::string libraryStem(std::string_view name) {
  std::string l = lower(name);
  if (l.size() > 4 && l.ends_with(".dll")) l.resize(l.size() - 4);
  return l;
}

// An ordinal name "#n": n in its low 16 bits, or -1.
long ordinalOf(const std::string& function) {
  if (function.size() < 2 || function[0] != '#') return -1;
  char* end = nullptr;
  long n = std::strtol(function.c_str() + 1, &end, 10);
  return *end ? -1 : (n & 0xFFFF);
}

void* findBuiltin(const std::string& library, const std::string& function) {
  long ordinal = ordinalOf(function);
  for (std::size_t i = 0; i < std::size(kBuiltins); ++i) {
    const BuiltinExport& b = kBuiltins[i];
    if (!library.empty() && libraryStem(library) != b.dllFile) continue;
    if (ordinal >= 0 ? ordinal == static_cast<long>(i + 1) : function == b.function) return b.address;
  }
  return nullptr;
}

void* tryLoad(const std::string& gbkPath) {
  std::string native = platform::nativePath(gbkPath);
  void* h = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h && native.find('.') == std::string::npos) h = dlopen((native + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
  return h;
}

void* loadLibrary(const detail::RuntimeApp& a, const std::string& name) {
  // A name with a folder in it (the counterpart of a drive colon) is loaded as given.
  if (name.find_first_of(":/\\") != std::string::npos) return tryLoad(name);
  if (!a.dllDirectory1.empty())
    if (void* h = tryLoad(a.dllDirectory1 + name)) return h;
  if (void* h = tryLoad(a.programDirectory + "\\" + name)) return h;
  if (!a.dllDirectory2.empty())
    if (void* h = tryLoad(a.dllDirectory2 + name)) return h;
  return tryLoad(name);
}

constexpr std::string_view kNoCommand = "无法找到指定DLL库文件中的输出命令“"_gbk;
constexpr std::string_view kNoCommandIn1 = "无法找到指定DLL库文件“"_gbk;
constexpr std::string_view kNoCommandIn2 = "”中的输出命令“"_gbk;
constexpr std::string_view kClosingQuote = "”"_gbk;

[[noreturn]] void unresolvable(const std::string& library, const std::string& function) {
  std::string m;
  if (library.empty()) {
    m += kNoCommand;
  } else {
    m += kNoCommandIn1;
    m += library;
    m += kNoCommandIn2;
  }
  m += function;
  m += kClosingQuote;
  fatalError(m);
}

}  // namespace

void setDllSearchDirectories(std::string_view first, std::string_view second) {
  detail::app().dllDirectory1 = first;
  detail::app().dllDirectory2 = second;
}

void* resolveDllCommand(std::uint32_t index) {
  detail::RuntimeApp& a = detail::app();
  if (index >= a.dllCommands.size()) unresolvable("", "#" + std::to_string(index));
  detail::DllCommand& c = a.dllCommands[index];
  if (c.address) return c.address;
  if (void* b = findBuiltin(c.dllFile, c.function)) return c.address = b;
  if (ordinalOf(c.function) >= 0) unresolvable(c.dllFile, c.function);
  if (c.dllFile.empty()) {
    // The process's own global symbols stand in for the system libraries.
    void* h = dlopen(nullptr, RTLD_NOW);
    void* f = h ? dlsym(h, c.function.c_str()) : nullptr;
    if (!f) {
      if (h) dlclose(h);
      unresolvable(c.dllFile, c.function);
    }
    c.handle = h;
    return c.address = f;
  }
  void* h = loadLibrary(a, c.dllFile);
  void* f = h ? dlsym(h, c.function.c_str()) : nullptr;
  if (!f) {
    if (h) dlclose(h);
    unresolvable(c.dllFile, c.function);
  }
  c.handle = h;
  return c.address = f;
}

std::intptr_t callDllCommand(std::uint32_t index, std::span<const std::intptr_t> args) {
  void* f = resolveDllCommand(index);
  I v[8] = {};
  if (args.size() > 8) raiseRuntimeError(6);
  std::copy(args.begin(), args.end(), v);
  // Integer and pointer arguments travel in words; the callee reads as many as it declares.
  return reinterpret_cast<DllRoutine>(f)(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

namespace detail {

void releaseDllLibraries() {
  RuntimeApp& a = app();
  for (DllCommand& c : a.dllCommands)
    if (c.handle) dlclose(c.handle);
  a.dllCommands.clear();
}

}  // namespace detail

}  // namespace qelto
