// A program on the runtime frame with the form engine registered, run by
// forms_startup_test in a child process. Its start-up form closes itself in
// its Created handler; argv[1] says how: "destroy" destroys it at once,
// "close" posts it a close request. It reports on standard output, one fact
// per line.
#include <cstdio>
#include <string>

#include "forms/component_types.h"
#include "forms/description.h"
#include "forms/engine.h"
#include "forms/frame_binding.h"
#include "forms/records.h"
#include "frame/runtime.h"
#include "platform/message_queue.h"
#include "platform/window.h"

using namespace qelto;
namespace pw = qelto::platform;

namespace {

std::string g_mode;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

forms::Engine& engine() { return forms::Engine::instance(); }

forms::HandlerResult onCreated(std::span<const std::uint64_t>) {
  say("created");
  if (g_mode == "destroy")
    engine().destroyForm(kStartupFormId);
  else
    pw::postMessage(engine().formWindow(kStartupFormId), pw::msg::kClose);
  return {};
}
// Said once: the window manager may move the window again.
forms::HandlerResult onMoved(std::span<const std::uint64_t>) {
  static bool said = false;
  if (!said) say("moved");
  said = true;
  return {};
}
forms::HandlerResult onDestroyed(std::span<const std::uint64_t>) {
  say(std::string("destroyed, loop ") + (loopEntered() ? "entered" : "not entered"));
  return {};
}

void cleanup() { say(std::string("cleanup, form windows ") + (engine().anyFormWindow() ? "left" : "none")); }

int start() {
  int result = standardStart(cleanup);
  say("start routine returned");
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  g_mode = argc > 1 ? argv[1] : "";
  static const void* const handlers[] = {reinterpret_cast<const void*>(&onCreated),
                                         reinterpret_cast<const void*>(&onMoved),
                                         reinterpret_cast<const void*>(&onDestroyed)};
  static forms::Bytes description;
  {
    forms::ControlRecord window;
    window.type = forms::kWindowType;
    window.left = 40;
    window.top = 40;
    window.width = 240;
    window.height = 160;
    window.state = forms::itemstate::kVisible;
    window.events = {{forms::windowevent::kCreated, 0},
                     {forms::windowevent::kMoved, 1},
                     {forms::windowevent::kWillBeDestroyed, 2}};
    forms::FormRecord form;
    form.id = kStartupFormId;
    form.items.items.push_back({0x06010000, forms::writeControlRecord(window)});
    forms::FormDescription d;
    d.forms.push_back(form);
    description = forms::writeFormDescription(d);
  }
  static ProgramHeader header;
  header.mode = 3;
  header.handlerBase = {handlers, 3};
  header.formDescription = description.data();
  header.formDescriptionLength = static_cast<std::uint32_t>(description.size());
  forms::registerEngineWithFrame();
  int result = runProgram(header, start, argc, argv);
  say("program returned " + std::to_string(result));
  return result;
}
