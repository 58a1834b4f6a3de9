// The drawn controls on real forms: the test forms of forms/controls.src
// loaded by the form engine on the runtime frame, every handler noting its
// calls, and helpers to write properties, read the screen and press keys.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forms/event_dispatch.h"
#include "platform/geometry.h"
#include "platform/message.h"

namespace qelto::controls::testing {

namespace pw = qelto::platform;

constexpr std::uint32_t kShowcase = 0x52010001, kDialog = 0x520100DB, kSplash = 0x52010126;
// Items of the showcase form.
constexpr std::uint32_t kPicBtn = 0x16010010, kShapedBtn = 0x16010011, kToggleBtn = 0x16010012,
                        kDisabledBtn = 0x16010013, kHotkeyLabel = 0x16010020, kWrapLabel = 0x16010021,
                        kLeftLabel = 0x16010022, kCentreLabel = 0x16010023, kRightLabel = 0x16010024,
                        kTransparentLabel = 0x16010025, kSingleLineLabel = 0x16010026, kDefaultButton = 0x16010030,
                        kPlainButton = 0x16010031, kBoxOwnSize = 0x16010040, kBoxStretched = 0x16010041,
                        kBoxFitted = 0x16010042;
// Items of the dialog and the splash.
constexpr std::uint32_t kCancelButton = 0x160100DE, kExitButton = 0x160100DF, kMinimiseButton = 0x160100E0,
                        kSplashBox = 0x16010129;
// The showcase form's background colour (0xRRGGBB).
constexpr std::uint32_t kShowcaseBack = 0x204080;

struct HandlerCall {
  std::string name;
  std::vector<std::uint64_t> args;
};
std::vector<HandlerCall>& calls();
int callCount(const std::string& name);
// A value a handler returns (none: it returns nothing).
std::map<std::string, std::function<forms::HandlerResult(std::span<const std::uint64_t>)>>& handlerHooks();

class ControlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Loads a form and waits until the X server shows it; answers its window.
  pw::WindowHandle load(std::uint32_t form);
  pw::WindowHandle item(std::uint32_t form, std::uint32_t itemId);
  // The screen rectangle of an item's client area.
  pw::Rect screenRectOf(std::uint32_t form, std::uint32_t itemId);

  // Property access as the shell does it (global property index).
  void writeWord(std::uint32_t form, std::uint32_t itemId, int index, std::uint32_t value);
  void writeBytes(std::uint32_t form, std::uint32_t itemId, int index, std::span<const std::uint8_t> bytes);
  std::uint64_t read(std::uint32_t form, std::uint32_t itemId, int index);

  // Waits until the screen shows the colour (0xRRGGBB) at a point; fails the test at the deadline.
  bool expectScreen(pw::Point p, std::uint32_t rgb, const std::string& what, int timeoutMs = 2000);
  // The bounding box (screen coordinates) of the pixels in a screen area that
  // differ from the background colour (0xRRGGBB); empty when there are none.
  pw::Rect inkBox(const pw::Rect& area, std::uint32_t background);
  // The bounding box of the dark pixels (every channel below 0x60): text on a shaded face.
  pw::Rect darkBox(const pw::Rect& area);
  // Saves a screenshot of the screen into the build's test-output folder.
  void screenshot(const std::string& name);
};

// Pointer and keys through the X server.
void pointerTo(pw::Point p);
void click(pw::Point p);
void pressButton();
void releaseButton();
void key(const std::string& name);

}  // namespace qelto::controls::testing
