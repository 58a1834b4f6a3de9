// Controls of the sound mixer: one named control of the default ALSA device
// (on desktops the sound server's plug-in), its value and its changes.
//
// Changes made by anyone (this process included) are reported on the GUI
// thread from the main loop, by control identity: a change of another
// control of the device reports nothing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace qelto::platform {

class MixerControl {
 public:
  using ChangeCallback = std::function<void(unsigned id)>;

  MixerControl();
  ~MixerControl();
  MixerControl(const MixerControl&) = delete;
  MixerControl& operator=(const MixerControl&) = delete;

  // Opens the control of that name ("Master Playback Switch") on the
  // default device; false when there is no device or no such control. A
  // control open before is closed first.
  bool open(std::string_view name, ChangeCallback onChange = {});
  void close();
  bool isOpen() const;
  // The control's identity on its device (0 when closed).
  unsigned id() const;

  // A switch control: every channel on or off. False when closed, not a switch or refused.
  bool setSwitch(bool on);
  // Whether every channel of a switch control is on.
  std::optional<bool> switchValue() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The device the controls are opened on ("default").
inline constexpr std::string_view kMixerDevice = "default";

}  // namespace qelto::platform
