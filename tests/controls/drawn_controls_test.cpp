// Every drawn control in its main states on one form, checked at chosen
// points and saved as a screenshot: picture buttons normal (shaped, over the
// form's background picture), hover, pressed and disabled; labels with each
// alignment, word wrap and a GBK caption in 宋体 12 px; a default and a plain
// push button; picture boxes in each display mode. And the same form shaped,
// as the X server shows it at the window scale.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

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
#include "platform/native_window.h"
#include "platform/region.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "platform/window_shape.h"
#include "test_dirs.h"
#include "test_pictures.h"
#include "x_probe.h"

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

// What the X server shows of a logical screen rectangle, in its own pixels:
// scale × scale of them for each logical one.
class DeviceShot {
 public:
  explicit DeviceShot(const pw::Rect& logical) : scale_(qelto::testing::displayScale()) {
    gdk_display_sync(gdk_display_get_default());
    shot_ = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), logical.left, logical.top, logical.width(),
                                       logical.height());
  }
  ~DeviceShot() {
    if (shot_) g_object_unref(shot_);
  }
  DeviceShot(const DeviceShot&) = delete;
  DeviceShot& operator=(const DeviceShot&) = delete;

  int width() const { return shot_ ? gdk_pixbuf_get_width(shot_) : 0; }
  int height() const { return shot_ ? gdk_pixbuf_get_height(shot_) : 0; }
  // 0xRRGGBB of the device pixel (x, y) from the rectangle's top-left corner.
  std::uint32_t at(int x, int y) const {
    const guchar* p = gdk_pixbuf_get_pixels(shot_) + y * gdk_pixbuf_get_rowstride(shot_) +
                      x * gdk_pixbuf_get_n_channels(shot_);
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
  }
  // Aligned scale × scale blocks (one logical pixel each) of a logical rectangle
  // inside the shot holding both a dark and a light device pixel: detail finer
  // than a logical pixel, which neither a doubled nor a smoothed enlargement of
  // a drawing at a scale of 1 has.
  int blocksWithFineDetail(const pw::Rect& logical) const {
    auto dark = [](std::uint32_t c) { return std::max({c >> 16, (c >> 8) & 0xFF, c & 0xFF}) <= 0x38; };
    auto light = [](std::uint32_t c) { return std::min({c >> 16, (c >> 8) & 0xFF, c & 0xFF}) >= 0xC8; };
    int blocks = 0;
    for (int ly = logical.top; ly < logical.bottom; ++ly)
      for (int lx = logical.left; lx < logical.right; ++lx) {
        bool d = false, l = false;
        for (int y = ly * scale_; y < (ly + 1) * scale_; ++y)
          for (int x = lx * scale_; x < (lx + 1) * scale_; ++x) {
            d = d || dark(at(x, y));
            l = l || light(at(x, y));
          }
        blocks += d && l;
      }
    return blocks;
  }

 private:
  int scale_;
  GdkPixbuf* shot_ = nullptr;
};

// The showcase (a background picture, labels in 宋体, native push buttons)
// shaped with rounded corners and a notch: the X server holds the logical
// outline times the scale and shows the form at that size, with its text
// drawn at the X server's resolution.
TEST_F(ControlsTest, AShapedFormIsShownAtTheWindowScale) {
  const int scale = qelto::testing::displayScale();
  pw::WindowHandle form = load(kShowcase);
  ASSERT_TRUE(form);
  const pw::Rect outer = pw::screenRect(form);
  ASSERT_EQ(outer.width(), 460);
  writeBytes(kShowcase, 0, kOwn + forms::window::kBackPicture, bmp24(460, 340, [](int x, int) { return stripe(x); }));
  // Corners rounded with a radius of 20, and a 39 × 60 notch cut into the right edge at y 250
  // (its edge inside a stripe of the picture, clear of the stripes' own edges).
  constexpr int kRadius = 20;
  std::vector<pw::Rect> rows;
  for (int y = 0; y < 340; ++y) {
    int dy = std::max({0, kRadius - y, y - (339 - kRadius)});
    int inset = kRadius - static_cast<int>(std::sqrt(kRadius * kRadius - dy * dy));
    int right = y >= 250 && y < 310 ? 421 : 460 - inset;
    rows.push_back({inset, y, right, y + 1});
  }
  pw::Region shape = pw::Region::fromRects(rows);
  ASSERT_TRUE(pw::setWindowRegion(form, &shape, true));
  qelto::testing::pumpFor(300);

  // The X server: the window and its shape at the scale.
  unsigned long xid = pw::xWindowId(form);
  pw::Rect xWindow = qelto::testing::xGeometry(xid);
  EXPECT_EQ(xWindow, (pw::Rect{outer.left * scale, outer.top * scale, outer.right * scale, outer.bottom * scale}));
  std::vector<pw::Rect> deviceRows = shape.rects();
  for (pw::Rect& r : deviceRows) r = {r.left * scale, r.top * scale, r.right * scale, r.bottom * scale};
  EXPECT_TRUE(pw::Region::fromRects(qelto::testing::xShapeRectangles(xid)) == pw::Region::fromRects(deviceRows))
      << "the shape's outline is not the logical one times " << scale;

  DeviceShot shot(outer);
  ASSERT_EQ(shot.width(), 460 * scale);
  ASSERT_EQ(shot.height(), 340 * scale);
  // The cut at the doubled outline: the notch's last device column of the form and its first cut one.
  std::uint32_t behind = shot.at(459 * scale, 280 * scale);
  EXPECT_NE(behind, stripe(459));
  EXPECT_EQ(shot.at(421 * scale, 280 * scale), behind) << "the notch";
  EXPECT_EQ(shot.at(421 * scale - 1, 280 * scale), stripe(420)) << "the form beside the notch";
  EXPECT_EQ(shot.at(0, 0), behind) << "a rounded corner";
  // The background picture at the scale: its 3-pixel stripes are 3 × scale device pixels wide
  // (read a device pixel clear of each edge, where an enlargement of any smoothness shows pure colour).
  for (int x : {300, 303, 306})
    for (int d : {1, 3 * scale - 2}) EXPECT_EQ(shot.at(x * scale + d, 300 * scale), stripe(x)) << x << "+" << d;
  // Text in 宋体 12 px on the labels and the native buttons' captions: twelve pixels
  // of the layer are 12 × scale of the X server's, drawn at the X server's resolution.
  pw::Rect wrap = pw::rectInParent(item(kShowcase, kWrapLabel));
  int inkTop = -1, inkBottom = -1;
  for (int y = wrap.top * scale; y < (wrap.top + 16) * scale; ++y)
    for (int x = wrap.left * scale; x < wrap.right * scale; ++x)
      if (std::max({shot.at(x, y) >> 16, (shot.at(x, y) >> 8) & 0xFF, shot.at(x, y) & 0xFF}) < 0x60) {
        if (inkTop < 0) inkTop = y;
        inkBottom = y;
        break;
      }
  EXPECT_GE(inkBottom - inkTop + 1, 9 * scale) << "the first line's height in the X server's pixels";
  if (scale > 1) {
    for (std::uint32_t id : {kWrapLabel, kLeftLabel, kDefaultButton, kPlainButton})
      EXPECT_GE(shot.blocksWithFineDetail(pw::rectInParent(item(kShowcase, id))), 8)
          << std::hex << id << ": the text is an enlargement, not drawn at the X server's resolution";
  }
  std::filesystem::path dir = qelto::testing::binaryDir() / "test-output";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(pw::saveWindowScreenshot(form, (dir / "shaped_showcase.png").string()));
}

}  // namespace
}  // namespace qelto::controls::testing
