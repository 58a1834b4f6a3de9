// SysVolume: a component (never shown) holding the volume and mute controls
// of one line of the sound mixer, switching the mute and reporting changes
// of both as its events 0 (VolumeChanged) and 1 (MuteChanged).
#pragma once

#include <cstdint>

#include "forms/control_interface.h"
#include "frame/values.h"

namespace qelto::controls {

// The type's interface routine (create only: it has no properties).
ControlOperation sysVolumeInterface(std::int32_t number);

namespace sysvolume {
constexpr int kVolumeChanged = 0, kMuteChanged = 1;
// Line component types of OpenMixerLine.
constexpr std::int32_t kSpeakers = 4, kDigital = 0x1002, kLine = 0x1003, kMicrophone = 0x1004, kSynthesizer = 0x1005,
                       kCompactDisc = 0x1006, kWaveOut = 0x1008, kAuxiliary = 0x100A;
}  // namespace sysvolume

// The mixer element of a line component type ("Master" for the speakers,
// "PCM" for wave-out, ...); null for a type without one.
const char* mixerElementOf(std::int32_t componentType);

// OpenMixerLine (component reference; int component type) -> int: 1 volume
// and mute opened, 0 both failed (also for a type without a line), -1 only
// the mute, -2 only the volume. What was open before is closed first.
void OpenMixerLine(TypedValue* result, int argCount, TypedValue* args);
// SetMute (component reference; bool on) -> int: 1 when the mute was set, 0
// when it is not open or the mixer refused.
void SetMute(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::controls
