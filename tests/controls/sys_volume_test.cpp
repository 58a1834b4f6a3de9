// The system-volume component on a real sound server: a PulseAudio daemon
// with a null sink behind ALSA's default device, read back with pactl; and
// with no sound server or no device at all.
#include "controls/sys_volume.h"

#include <gtest/gtest.h>

#include <string>

#include "controls/desktop_controls.h"
#include "forms/engine.h"
#include "control_forms.h"
#include "live_display.h"
#include "platform/window.h"

namespace qelto::controls {
namespace {

using qelto::testing::journal;
using qelto::testing::journalCount;
using qelto::testing::pumpUntil;
using qelto::testing::run;

constexpr std::uint32_t kVolumeForm = 0x52010003, kVolumeItem = 0x16010021;

int call(CommandRoutine routine, std::vector<TypedValue> args) {
  TypedValue result{};
  routine(&result, static_cast<int>(args.size()), args.data());
  EXPECT_EQ(result.type, type::kInt);
  return static_cast<std::int32_t>(result.low);
}
int openLine(std::int32_t componentType) { return call(OpenMixerLine, {makeItemRef(kVolumeForm, kVolumeItem), makeInt(componentType)}); }
int setMute(bool on) { return call(SetMute, {makeItemRef(kVolumeForm, kVolumeItem), makeBool(on)}); }
std::string sinkMute() { return run("pactl get-sink-mute @DEFAULT_SINK@ 2>&1"); }

class SysVolumeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(qelto::testing::loadControlForms());
    registerDesktopControls();
  }
  void SetUp() override {
    journal().clear();
    ASSERT_TRUE(qelto::testing::loadForm(kVolumeForm));
    ASSERT_TRUE(forms::Engine::instance().itemWindow(kVolumeForm, kVolumeItem)) << "the component was not created";
  }
  void TearDown() override { forms::Engine::instance().destroyAllForms(); }
};

class SysVolume : public SysVolumeTest {};

TEST_F(SysVolume, SpeakersMuteShowsOnTheSoundServer) {
  ASSERT_EQ(run("pactl set-sink-mute @DEFAULT_SINK@ 0 2>&1"), "");
  EXPECT_EQ(openLine(sysvolume::kSpeakers), 1);
  EXPECT_EQ(setMute(true), 1);
  EXPECT_EQ(sinkMute(), "Mute: yes\n");
  EXPECT_EQ(setMute(true), 1) << "the same value twice";
  EXPECT_EQ(sinkMute(), "Mute: yes\n");
  EXPECT_EQ(setMute(false), 1);
  EXPECT_EQ(sinkMute(), "Mute: no\n");
  // The component is never shown, whatever visible says.
  EXPECT_FALSE(platform::isVisible(forms::Engine::instance().itemWindow(kVolumeForm, kVolumeItem)));
}

TEST_F(SysVolume, ChangesOnTheServerRaiseTheirEvents) {
  // A volume other than the one set below, which an earlier run may have left.
  run("pactl set-sink-volume @DEFAULT_SINK@ 40%");
  ASSERT_EQ(openLine(sysvolume::kSpeakers), 1);
  run("pactl set-sink-volume @DEFAULT_SINK@ 41%");
  EXPECT_TRUE(pumpUntil([] { return journalCount("OnVolumeChanged") >= 1; })) << "no VolumeChanged";
  run("pactl set-sink-mute @DEFAULT_SINK@ toggle");
  EXPECT_TRUE(pumpUntil([] { return journalCount("OnMuteChanged") >= 1; })) << "no MuteChanged";
  // The volume change raised no MuteChanged (nor the capture control's echo anything).
  auto firstMute = std::find(journal().begin(), journal().end(), "OnMuteChanged");
  for (auto it = journal().begin(); it != firstMute; ++it) EXPECT_EQ(*it, "OnVolumeChanged");
  run("pactl set-sink-mute @DEFAULT_SINK@ 0");
}

TEST_F(SysVolume, LinesTheServerLacksOpenNothing) {
  // The sound server's ALSA device has no wave-out (PCM) element.
  for (std::int32_t type : {sysvolume::kWaveOut, sysvolume::kCompactDisc, 0x7777, -1}) {
    EXPECT_EQ(openLine(type), 0) << type;
    EXPECT_EQ(setMute(true), 0) << "a failed open leaves the mute closed";
  }
  // A later open of the speakers works again; a failed one after it closes it.
  EXPECT_EQ(openLine(sysvolume::kSpeakers), 1);
  EXPECT_EQ(setMute(false), 1);
  EXPECT_EQ(openLine(sysvolume::kWaveOut), 0);
  EXPECT_EQ(setMute(false), 0);
  // Not a component.
  EXPECT_EQ(call(OpenMixerLine, {makeItemRef(kVolumeForm, 0), makeInt(4)}), 0);
  EXPECT_EQ(call(SetMute, {makeInt(4), makeBool(true)}), 0);
  EXPECT_EQ(call(SetMute, {}), 0);
}

// The speakers line with its mute control only: -1, and the mute still works.
class SysVolumeOnlySwitch : public SysVolumeTest {};

TEST_F(SysVolumeOnlySwitch, MuteWithoutVolume) {
  EXPECT_EQ(openLine(sysvolume::kSpeakers), -1);
  EXPECT_EQ(setMute(true), 1);
  EXPECT_EQ(sinkMute(), "Mute: yes\n");
  EXPECT_EQ(setMute(false), 1);
  EXPECT_EQ(sinkMute(), "Mute: no\n");
}

// With its volume control only: -2, and no mute to set.
class SysVolumeOnlyVolume : public SysVolumeTest {};

TEST_F(SysVolumeOnlyVolume, VolumeWithoutMute) {
  EXPECT_EQ(openLine(sysvolume::kSpeakers), -2);
  EXPECT_EQ(setMute(true), 0);
  EXPECT_EQ(sinkMute(), "Mute: no\n");
}

class SysVolumeWithoutSound : public SysVolumeTest {};

TEST_F(SysVolumeWithoutSound, BothCommandsAnswerZero) {
  EXPECT_EQ(openLine(sysvolume::kSpeakers), 0);
  EXPECT_EQ(setMute(true), 0);
  EXPECT_EQ(openLine(sysvolume::kWaveOut), 0);
  EXPECT_EQ(setMute(false), 0);
}

}  // namespace
}  // namespace qelto::controls
