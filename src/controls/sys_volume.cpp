/*
 * Keeps a hidden sound-mixer component for each window in a map that lives for the whole process.
 * OpenMixerLine opens the line's playback volume and playback switch controls. Their change
 * callbacks post a message to the component's window, and its procedure turns that message into
 * event 0 or 1. On final destruction the entry is erased, which closes both controls, and the
 * runtime is told the window is gone.
 */
#include "controls/sys_volume.h"

#include <cairo.h>

#include <map>
#include <memory>
#include <string>

#include "forms/engine.h"
#include "frame/runtime.h"
#include "platform/alsa_mixer.h"
#include "platform/message_queue.h"
#include "platform/window.h"

namespace qelto::controls {

namespace pw = qelto::platform;

namespace {

constexpr const char* kClass = "_QZ_SysVolume";
// Posted to the component's window when a held control changed (second = its identity).
constexpr std::uint32_t kControlChangeMessage = 0x83D1;

struct SysVolume {
  std::uint32_t formId = 0, itemId = 0;
  pw::MixerControl volume, mute;
};

// The map is allocated once and never deleted, so it stays usable while the program exits.
std::map<pw::WindowHandle, std::unique_ptr<SysVolume>>& components() {
  static auto* m = new std::map<pw::WindowHandle, std::unique_ptr<SysVolume>>();
  return *m;
}

SysVolume* find(pw::WindowHandle w) {
  auto it = components().find(w);
  return it == components().end() ? nullptr : it->second.get();
}

// The record lives only for this call, so the runtime has to use its address before returning.
void raise(const SysVolume& c, int event) {
  forms::EventRecord e;
  e.formId = c.formId;
  e.itemId = c.itemId;
  e.event = event;
  runtimeNotify(forms::notifycode::kRaiseEvent, reinterpret_cast<std::intptr_t>(&e), 0);
}

pw::MessageResult procedure(pw::WindowHandle w, std::uint32_t id, pw::MessageParam a, pw::MessageParam b) {
  // c is null for messages that arrive before create has added the entry, so only the branches
  // that need it test it.
  SysVolume* c = find(w);
  switch (id) {
    case pw::msg::kPaint: {
      auto* cr = reinterpret_cast<cairo_t*>(a);
      pw::Rect r = pw::clientRect(w);
      cairo_set_source_rgb(cr, 212 / 255.0, 208 / 255.0, 200 / 255.0);
      cairo_rectangle(cr, 0, 0, r.width(), r.height());
      cairo_fill(cr);
      return 0;
    }
    case kControlChangeMessage:
      if (c) {
        // The identity is compared with both open controls; an identity that matches neither is
        // ignored.
        auto control = static_cast<unsigned>(b);
        if (c->volume.isOpen() && control == c->volume.id()) raise(*c, sysvolume::kVolumeChanged);
        else if (c->mute.isOpen() && control == c->mute.id()) raise(*c, sysvolume::kMuteChanged);
      }
      return 0;
    case pw::msg::kFinalDestroy:
      if (c) {
        // Copied first, since erasing destroys the component.
        std::uint32_t formId = c->formId, itemId = c->itemId;
        components().erase(w);  // closes both controls
        runtimeNotify(forms::notifycode::kWindowDestroyed, formId, itemId);
      }
      return 0;
    default: return pw::defaultProcedure(w, id, a, b);
  }
}

forms::ControlWindow create(const forms::CreateControlParams& p) {
  // The class is registered on the first create only.
  if (!pw::isClassRegistered(kClass)) pw::registerClass({kClass, procedure, pw::classstyle::kDoubleClicks});
  pw::CreateParams cp;
  cp.className = kClass;
  // Of the caller's style, only the disabled bit is kept.
  cp.style = pw::style::kChild | pw::style::kClipSiblings | pw::style::kBorder | (p.style & pw::style::kDisabled);
  cp.rect = pw::Rect::fromSize(p.left, p.top, p.width, p.height);
  cp.parent = p.parent;
  cp.childId = p.childId;
  pw::WindowHandle w = pw::createWindow(cp);
  if (!w) return 0;
  auto c = std::make_unique<SysVolume>();
  c->formId = p.formId;
  c->itemId = p.itemId;
  components()[w] = std::move(c);
  return w;
}

TypedValue argAt(int argCount, const TypedValue* args, int i) {
  // A missing argument, or a null argument array, reads as a default TypedValue.
  return i < argCount && args ? args[i] : TypedValue{};
}

SysVolume* componentOf(const TypedValue& reference, pw::WindowHandle* window) {
  if (reference.type != type::kItemRef) return nullptr;
  // The window is written back even when it does not belong to a SysVolume.
  pw::WindowHandle w = forms::Engine::instance().itemWindow(reference.low, reference.high);
  if (window) *window = w;
  return w ? find(w) : nullptr;
}

bool openControl(pw::MixerControl& control, pw::WindowHandle window, const std::string& name) {
  // Reported through the window, so that an event is raised only while it exists.
  return control.open(name, [window](unsigned id) {
    // Posting to the window, rather than raising directly, delivers the change through procedure,
    // which raises events only for a component still in the map.
    pw::postMessage(window, kControlChangeMessage, 0, static_cast<pw::MessageParam>(id));
  });
}

}  // namespace

ControlOperation sysVolumeInterface(std::int32_t number) {
  // Any number other than create gets a null operation.
  return number == forms::op::kCreate ? forms::asOperation<forms::CreateControlOp>(create) : nullptr;
}

const char* mixerElementOf(std::int32_t componentType) {
  switch (componentType) {
    case sysvolume::kSpeakers: return "Master";
    case sysvolume::kWaveOut: return "PCM";
    case sysvolume::kDigital: return "IEC958";
    case sysvolume::kLine: return "Line";
    case sysvolume::kMicrophone: return "Mic";
    case sysvolume::kSynthesizer: return "Synth";
    case sysvolume::kCompactDisc: return "CD";
    case sysvolume::kAuxiliary: return "Aux";
    default: return nullptr;
  }
}

void OpenMixerLine(TypedValue* result, int argCount, TypedValue* args) {
  *result = makeInt(0);
  pw::WindowHandle window = 0;
  SysVolume* c = componentOf(argAt(argCount, args, 0), &window);
  if (!c) return;
  // Both controls are closed before the type is checked, so an unknown type leaves nothing open.
  c->volume.close();
  c->mute.close();
  const char* element = mixerElementOf(toInt32(argAt(argCount, args, 1)));
  if (!element) return;
  bool volume = openControl(c->volume, window, std::string(element) + " Playback Volume");
  // E.g. type 4 opens "Master Playback Volume" and "Master Playback Switch"; with only the volume
  // opened, the result is -2.
  bool mute = openControl(c->mute, window, std::string(element) + " Playback Switch");
  *result = makeInt(volume && mute ? 1 : !volume && !mute ? 0 : mute ? -1 : -2);
}

void SetMute(TypedValue* result, int argCount, TypedValue* args) {
  *result = makeInt(0);
  // E.g. on = 1 calls setSwitch(false), and on = 0 calls setSwitch(true).
  SysVolume* c = componentOf(argAt(argCount, args, 0), nullptr);
  // Mute on is the playback switch off.
  if (c && c->mute.isOpen() && c->mute.setSwitch(toInt64(argAt(argCount, args, 1)) == 0))
    *result = makeInt(1);
}

}  // namespace qelto::controls
