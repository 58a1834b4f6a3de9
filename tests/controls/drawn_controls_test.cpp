// Every drawn control in its main states on one form, checked at chosen
// points and saved as a screenshot: picture buttons normal (shaped, over the
// form's background picture), hover, pressed and disabled; labels with each
// alignment, word wrap and a GBK caption in 宋体 12 px; a default and a plain
// push button; picture boxes in each display mode.
#include <gtest/gtest.h>

#include "controls/label.h"
#include "controls/pic_box.h"
#include "controls/pic_btn.h"
#include "controls/push_button.h"
#include "controls_fixture.h"
#include "forms/component_types.h"
#include "forms/control_interface.h"
#include "forms/unit_data.h"
#include "live_display.h"
#include "platform/gbk.h"
#include "platform/window.h"
#include "test_pictures.h"

namespace qelto::controls::testing {
namespace {

constexpr int kOwn = 8;
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kGrey = 0x808080, kYellow = 0xFFFF00,
                        kMagenta = 0xFF00FF, kWhite = 0xFFFFFF;

std::uint32_t stripe(int formX) { return (formX / 3) % 2 ? 0xE0E0E0u : 0x404040u; }

TEST_F(ControlsTest, EveryControlInItsMainStates) {
  pw::WindowHandle form = load(kShowcase);
  writeBytes(kShowcase, 0, kOwn + forms::window::kBackPicture, bmp24(460, 340, [](int x, int) { return stripe(x); }));
  namespace picbtn = forms::picbtn;
  writeBytes(kShowcase, kPicBtn, kOwn + picbtn::kNormalPicture, solidBmp(19, 19, kRed));
  writeBytes(kShowcase, kPicBtn, kOwn + picbtn::kHoverPicture, solidBmp(19, 19, kGreen));
  writeBytes(kShowcase, kShapedBtn, kOwn + picbtn::kNormalPicture, bmp24(22, 22, [](int x, int y) {
               int dx = x - 11, dy = y - 11;
               return dx * dx + dy * dy <= 81 ? kYellow : kMagenta;
             }));
  writeBytes(kShowcase, kToggleBtn, kOwn + picbtn::kPressedPicture, solidBmp(30, 20, kBlue));
  writeBytes(kShowcase, kDisabledBtn, kOwn + picbtn::kDisabledPicture, solidBmp(19, 19, kGrey));
  auto halves = bmp24(20, 10, [](int x, int) { return x < 10 ? kRed : kBlue; });
  for (std::uint32_t box : {kBoxOwnSize, kBoxStretched, kBoxFitted})
    writeBytes(kShowcase, box, kOwn + forms::picbox::kPicture, halves);
  pw::Rect hover = screenRectOf(kShowcase, kPicBtn);
  pointerTo({hover.left + 9, hover.top + 9});
  ASSERT_TRUE(qelto::testing::pumpUntil([&] { return picBtnVisualState(item(kShowcase, kPicBtn)) == 1; }));

  int formLeft = pw::clientScreenRect(form).left;
  auto at = [&](std::uint32_t itemId, int x, int y) {
    pw::Rect r = screenRectOf(kShowcase, itemId);
    return pw::Point{r.left + x, r.top + y};
  };
  pw::Point shapedCorner = at(kShapedBtn, 0, 0);
  struct Check {
    const char* what;
    pw::Point p;
    std::uint32_t rgb;
  };
  const Check checks[] = {
      {"picture button hovered", at(kPicBtn, 9, 9), kGreen},
      {"shaped button: its picture", at(kShapedBtn, 11, 11), kYellow},
      {"shaped button: the form's picture in its corner", shapedCorner, stripe(shapedCorner.x - formLeft)},
      {"toggle button pressed in", at(kToggleBtn, 15, 10), kBlue},
      {"disabled button", at(kDisabledBtn, 9, 9), kGrey},
      {"label border", at(kLeftLabel, 0, 0), 0x000000},
      {"label background", at(kLeftLabel, 130, 3), kWhite},
      {"word-wrapped label background", at(kWrapLabel, 320, 44), kWhite},
      {"default push button's frame", at(kDefaultButton, 1, 15), 0x1E1E1E},
      {"picture box, own size", at(kBoxOwnSize, 2, 2), kRed},
      {"picture box, own size, background", at(kBoxOwnSize, 40, 30), kWhite},
      {"picture box, stretched", at(kBoxStretched, 55, 35), kBlue},
      {"picture box, fitted", at(kBoxFitted, 21, 16), kRed},
  };
  for (const Check& c : checks) expectScreen(c.p, c.rgb, c.what);
  EXPECT_TRUE(pushButtonLooksDefault(item(kShowcase, kDefaultButton)));
  EXPECT_FALSE(pushButtonLooksDefault(item(kShowcase, kPlainButton)));
  // Text drawn in every label with a caption.
  for (std::uint32_t l : {kWrapLabel, kLeftLabel, kCentreLabel, kRightLabel, kSingleLineLabel})
    EXPECT_FALSE(darkBox(screenRectOf(kShowcase, l).inflate(-1, -1)).isEmpty()) << std::hex << l;
  screenshot("drawn_controls_showcase");
}

// Each type's UnitData: defaults when empty, a later version refused, the
// newest version written back; a destroyed control tells the runtime, which
// clears the item's window.
TEST_F(ControlsTest, UnitDataVersionsDefaultsAndTheEndOfAControl) {
  pw::WindowHandle form = load(kShowcase);
  struct Type {
    const char* name;
    std::uint32_t typeRef;
    ControlOperation (*interface)(std::int32_t);
    std::uint32_t newest;
  };
  const Type types[] = {{"PicBtn", forms::kPicBtnType, picBtnInterface, 1},
                        {"Label", forms::kLabelType, labelInterface, 2},
                        {"Button", forms::kButtonType, pushButtonInterface, 1},
                        {"PicBox", forms::kPicBoxType, picBoxInterface, 2}};
  for (const Type& t : types) {
    auto create = reinterpret_cast<forms::CreateControlOp>(t.interface(forms::op::kCreate));
    auto getAll = reinterpret_cast<forms::GetAllPropertiesOp>(t.interface(forms::op::kGetAllProperties));
    forms::CreateControlParams p;
    p.style = pw::style::kChild;
    p.parent = form;
    p.width = 40;
    p.height = 20;
    // A version above the type's makes creation fail.
    std::vector<std::uint8_t> later = {static_cast<std::uint8_t>(t.newest + 1), 0, 0, 0};
    p.unitData = later;
    EXPECT_EQ(create(p), 0) << t.name;
    // No UnitData: the defaults, written back at the newest version.
    p.unitData = {};
    pw::WindowHandle w = create(p);
    ASSERT_TRUE(w) << t.name;
    forms::Bytes all = getAll(w);
    auto back = forms::readUnitData(*forms::unitDataSchema(t.typeRef), all);
    ASSERT_TRUE(back) << t.name;
    EXPECT_EQ(back->version, t.newest) << t.name;
    EXPECT_EQ(*back, [&] {
      auto d = forms::defaultUnitData(*forms::unitDataSchema(t.typeRef));
      d.version = t.newest;
      return d;
    }()) << t.name;
    pw::destroyWindow(w);
  }
  EXPECT_EQ(pw::windowText(item(kShowcase, kDefaultButton)), std::string("默认"_gbk));

  // The end of a control: the runtime hears of it and the item has no window any more.
  for (std::uint32_t i : {kPicBtn, kWrapLabel, kPlainButton, kBoxStretched}) {
    pw::WindowHandle w = item(kShowcase, i);
    ASSERT_TRUE(w);
    pw::destroyWindow(w);
    EXPECT_EQ(item(kShowcase, i), 0) << std::hex << i;
  }
}

}  // namespace
}  // namespace qelto::controls::testing
