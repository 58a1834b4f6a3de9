/*
 * Adapts the frame's free functions to the engine's EngineHost interface and the engine to the
 * frame's FormEngine interface, each method forwarding one-to-one. registerEngineWithFrame ties
 * the two together, giving the engine its host and pre-translation before the frame can reach it.
 */
#include "forms/frame_binding.h"

#include "forms/engine.h"
#include "forms/window_pictures.h"
#include "frame/form_engine.h"
#include "frame/runtime.h"

namespace qelto::forms {

namespace {

class FrameHost final : public EngineHost {
 public:
  int errorDepth() override { return qelto::errorDepth(); }
  void raiseErrorDepth() override { qelto::raiseErrorDepth(); }
  void lowerErrorDepth() override { qelto::lowerErrorDepth(); }
  void processPendingMessages() override { qelto::processPendingMessages(); }
  [[noreturn]] void fatal(std::string_view message) override { qelto::fatalError(message); }
  void setEventSource(std::uint32_t formId, std::uint32_t itemId) override { qelto::setEventSource(formId, itemId); }
  void runModalLoop(std::uint32_t formId) override {
    // The previous modal form is restored after the loop, so a nested modal loop hands control
    // back to the outer form's id.
    std::uint32_t previous = qelto::currentModalForm();
    qelto::setCurrentModalForm(formId);
    qelto::runModalLoop();
    qelto::setCurrentModalForm(previous);
  }
  std::uint32_t currentModalForm() override { return qelto::currentModalForm(); }
  // Clearing writes 0 as the frame's current modal form.
  void clearModalForm() override { qelto::setCurrentModalForm(0); }
  platform::WindowHandle hiddenOwnerWindow() override { return qelto::hiddenOwnerWindow(); }
  bool loopEntered() override { return qelto::loopEntered(); }
};

class FrameEngine final : public FormEngine {
 public:
  bool loadDescription(const std::uint8_t* data, std::uint32_t length, const HandlerTable& handlers) override {
    // Pointer and length are wrapped as a span, not copied.
    return e().loadDescription({data, length}, handlers);
  }
  // The startup form loads non-modal with no owner window.
  bool loadStartupForm(std::uint32_t formId) override { return e().loadForm(formId, false, 0); }
  bool anyFormWindow() override { return e().anyFormWindow(); }
  std::vector<FormWindow> formWindows() override {
    std::vector<FormWindow> out;
    // Copies each engine entry into the frame's own FormWindow type.
    for (const auto& f : e().formWindows()) out.push_back({f.formId, f.window});
    return out;
  }
  bool raiseIdle(std::uint32_t formId, std::uint32_t elapsedMs) override { return e().raiseIdle(formId, elapsedMs); }
  void destroyAllForms() override { e().destroyAllForms(); }
  void releaseResources() override { releaseProgramIcons(); }
  std::uint64_t readProperty(std::uint32_t formId, std::uint32_t itemId, std::int32_t index,
                             std::int32_t subIndex) override {
    return e().readProperty(formId, itemId, index, subIndex);
  }
  void writeProperty(std::uint32_t formId, std::uint32_t itemId, std::int32_t index, std::int32_t subIndex,
                     std::uint32_t low, std::uint32_t high) override {
    e().writeProperty(formId, itemId, index, subIndex, low, high);
  }
  std::intptr_t notify(std::int32_t code, std::intptr_t arg, std::intptr_t arg2, bool& handled) override {
    return e().notify(code, arg, arg2, handled);
  }

 private:
  static Engine& e() { return Engine::instance(); }
};

}  // namespace

void registerEngineWithFrame() {
  // Function-local statics: every call reuses the same two objects, whose addresses stay valid for
  // the whole run.
  static FrameHost host;
  static FrameEngine engine;
  // The host comes first because the engine needs its services before any form is loaded.
  Engine::instance().setHost(&host);
  Engine::instance().installPreTranslation();
  registerFormEngine(&engine);
}

}  // namespace qelto::forms
