/*
 * Records which form handlers run and loads the control test forms. Each handler generated from
 * control_handlers.inc appends its name and arguments to a process-wide journal, then runs any
 * hook stored under its name. The handler table goes to the engine with the form description read
 * from the build directory. loadControlForms must succeed before loadForm is used.
 */
#include "control_forms.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "forms/engine.h"
#include "forms/frame_binding.h"
#include "frame/runtime.h"
#include "test_dirs.h"

namespace qelto::testing {

std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}
std::map<std::string, std::function<void()>>& hooks() {
  static std::map<std::string, std::function<void()>> h;
  return h;
}
int journalCount(const std::string& entry) {
  return static_cast<int>(std::count(journal().begin(), journal().end(), entry));
}

namespace {

forms::HandlerResult note(const char* name, std::span<const std::uint64_t> args) {
  std::string entry = name;
  // Each argument is cut to a signed 32-bit value, so 0xFFFFFFFF is written as "-1".
  for (std::uint64_t a : args) entry += " " + std::to_string(static_cast<std::int32_t>(a));
  journal().push_back(entry);
  // The entry is pushed first, so a hook already finds its own call in the journal.
  if (auto it = hooks().find(name); it != hooks().end()) it->second();
  return {};
}

#define QELTO_HANDLER(name) \
  forms::HandlerResult name(std::span<const std::uint64_t> args) { return note(#name, args); }
#include "control_handlers.inc"
#undef QELTO_HANDLER

// The entries follow control_handlers.inc in the same order as the definitions above, and the
// engine receives them with their count.
const void* const kHandlers[] = {
#define QELTO_HANDLER(name) reinterpret_cast<const void*>(&name),
#include "control_handlers.inc"
#undef QELTO_HANDLER
};

}  // namespace

bool loadControlForms() {
  forms::registerEngineWithFrame();
  initRuntime();
  std::filesystem::path file = binaryDir() / "tests/controls/control_forms.bin";
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing or unreadable file yields no bytes, which returns false without calling the engine.
  return !bytes.empty() &&
         forms::Engine::instance().loadDescription(bytes, {kHandlers, static_cast<std::uint32_t>(std::size(kHandlers))});
}

int loadForm(std::uint32_t formId) {
  forms::LoadFormRequest r{formId, 0, 0};
  // Any nonzero answer from the runtime means the form was not loaded, so the answer is 0 rather
  // than a window.
  if (runtimeNotify(forms::notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0) != 0) return 0;
  return forms::Engine::instance().formWindow(formId);
}

}  // namespace qelto::testing
