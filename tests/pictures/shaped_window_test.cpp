// A real window shaped by a region made from a picture's mask shows exactly the pixels
// that are not the key colour; the window beneath shows through the others. At a window
// scale above 1 each picture pixel covers scale × scale pixels of the screen, and the
// shape is cut at that enlarged outline.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "pictures/rendering.h"
#include "platform/gui.h"
#include "live_display.h"
#include "platform/foreign_widget_host.h"
#include "platform/gbk.h"
#include "platform/native_window.h"
#include "platform/screenshot.h"
#include "platform/text_draw.h"
#include "platform/window.h"
#include "platform/window_paint.h"
#include "platform/window_shape.h"
#include "test_dirs.h"
#include "reference.h"

namespace qelto::pictures::testing {
namespace {

constexpr int kLeft = 40, kTop = 30, kWidth = 61, kHeight = 37;

// A 24-bit bitmap file of w × h: blue inside an ellipse with a notch, magenta
// around it; with grid, white one-pixel lines every 8 pixels inside.
Bytes EllipseBmp(std::vector<bool>& inside, int w = kWidth, int h = kHeight, bool grid = false) {
  const int stride = (w * 3 + 3) & ~3;
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  b[10] = 54;
  b[14] = 40;
  b[18] = static_cast<std::uint8_t>(w);
  b[19] = static_cast<std::uint8_t>(w >> 8);
  b[22] = static_cast<std::uint8_t>(h);
  b[23] = static_cast<std::uint8_t>(h >> 8);
  b[26] = 1;
  b[28] = 24;
  const int cx = (w - 1) / 2, cy = (h - 1) / 2;
  inside.assign(static_cast<std::size_t>(w * h), false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = (x - cx) / (w / 2.0), dy = (y - cy) / (h / 2.0);
      inside[static_cast<std::size_t>(y * w + x)] = dx * dx + dy * dy <= 1.0 && !(x > cx - 5 && x < cx + 5 && y < 8);
    }
  }
  for (int r = h - 1; r >= 0; --r) {  // rows bottom-up
    Bytes row(static_cast<std::size_t>(stride), 0);
    for (int x = 0; x < w; ++x) {
      const bool in = inside[static_cast<std::size_t>(r * w + x)];
      const bool line = grid && in && (x % 8 == 0 || r % 8 == 0);
      row[static_cast<std::size_t>(x * 3)] = 255;                            // blue
      row[static_cast<std::size_t>(x * 3 + 1)] = line ? 255 : 0;             // white lines
      row[static_cast<std::size_t>(x * 3 + 2)] = in && !line ? 0 : 255;      // red makes magenta
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

gboolean Paint(GtkWidget*, cairo_t* cr, gpointer colour) {
  const auto rgb = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(colour));
  cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
  cairo_paint(cr);
  return TRUE;
}

GtkWidget* SolidWindow(unsigned rgb, int left = kLeft, int top = kTop, int width = kWidth, int height = kHeight) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_widget_set_app_paintable(window, TRUE);
  gtk_window_move(GTK_WINDOW(window), left, top);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  g_signal_connect(window, "draw", G_CALLBACK(Paint), reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(rgb)));
  return window;
}

void Pump(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    g_usleep(5000);
  }
}

TEST(ShapedWindow, RegionFromMaskCutsExactlyTheKeyColouredPixels) {
  ASSERT_TRUE(platform::initializeGui());
  std::vector<bool> inside;
  const Bytes bmp = EllipseBmp(inside);
  auto region = PictureBytesToRegion(bmp.data(), bmp.size(), platform::rgb(255, 0, 255));
  ASSERT_TRUE(region);

  GtkWidget* under = SolidWindow(0x00FF00);
  GtkWidget* shaped = SolidWindow(0xFF0000);
  gtk_widget_show_all(under);
  Pump(200);
  gtk_widget_shape_combine_region(shaped, region->native());
  gtk_widget_input_shape_combine_region(shaped, region->native());
  gtk_widget_show_all(shaped);
  Pump(400);

  TempDir dir;
  const std::string shot = dir.path("screen.png");
  ASSERT_TRUE(platform::saveScreenScreenshot(shot));
  RgbaImage screen;
  ASSERT_TRUE(ReferencePixels(shot, screen));
  const int scale = qelto::testing::displayScale();
  int wrong = 0, red = 0;
  for (int y = 0; y < kHeight * scale; ++y) {
    for (int x = 0; x < kWidth * scale; ++x) {
      const std::size_t at = static_cast<std::size_t>(kTop * scale + y) * screen.width + kLeft * scale + x;
      const std::uint8_t* p = &screen.rgba[at * 4];
      const bool showsRed = p[0] == 255 && p[1] == 0 && p[2] == 0;
      const bool showsGreen = p[0] == 0 && p[1] == 255 && p[2] == 0;
      const bool in = inside[static_cast<std::size_t>(y / scale * kWidth + x / scale)];
      wrong += in ? !showsRed : !showsGreen;
      red += showsRed;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(red, kWidth * kHeight * scale * scale / 2);
  gtk_widget_destroy(shaped);
  gtk_widget_destroy(under);
  Pump(50);
}

// A skinned window of ours as a form shows one: shaped by the region of its
// picture's non-key pixels, the picture drawn in it, a label in the CJK face
// and a native button. At a window scale of 2 the window is twice the size on
// the screen, the shape is cut at the doubled outline, each picture pixel is
// a 2 × 2 block of exactly its colour, and the text is drawn at the screen's
// resolution.
constexpr int kSkinLeft = 300, kSkinTop = 200, kSkinWidth = 160, kSkinHeight = 100;
const platform::Rect kLabel = platform::Rect::fromSize(30, 18, 100, 28);
const platform::Rect kButton = platform::Rect::fromSize(45, 56, 70, 28);
platform::Bitmap g_skin;
platform::Font g_labelFont;

platform::MessageResult SkinProcedure(platform::WindowHandle w, std::uint32_t id, platform::MessageParam a,
                                      platform::MessageParam b) {
  if (id != platform::msg::kPaint) return platform::defaultProcedure(w, id, a, b);
  platform::PaintSession paint(w, a, b);
  platform::DeviceContext& dc = paint.dc();
  platform::bitBlt(dc, 0, 0, kSkinWidth, kSkinHeight, g_skin, 0, 0, platform::kSrcCopy);
  dc.selectFont(g_labelFont);
  dc.setBackgroundMode(platform::BackgroundMode::Transparent);
  dc.setTextColour(platform::rgb(255, 255, 0));
  platform::Rect r = kLabel;
  platform::drawText(dc, "宋体标签"_gbk, r, platform::kTextCentre | platform::kTextVCentre | platform::kTextSingleLine);
  return 0;
}

bool Within(const platform::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

TEST(ShapedWindow, SkinnedWindowWithPictureLabelAndButtonAtTheWindowScale) {
  ASSERT_TRUE(platform::initializeGui());
  std::vector<bool> inside;
  const Bytes bmp = EllipseBmp(inside, kSkinWidth, kSkinHeight, true);
  const platform::Colour key = platform::rgb(255, 0, 255);
  auto region = PictureBytesToRegion(bmp.data(), bmp.size(), key);
  g_skin = PictureBytesToBitmap(bmp.data(), bmp.size(), 0);
  ASSERT_TRUE(region && g_skin);
  platform::FontRecord record;
  record.height = -16;
  record.faceName = std::string("宋体"_gbk);
  g_labelFont = platform::Font::fromRecord(record);

  GtkWidget* under = SolidWindow(0x00FF00, kSkinLeft - 20, kSkinTop - 20, kSkinWidth + 40, kSkinHeight + 40);
  gtk_widget_show_all(under);
  Pump(200);
  platform::registerClass({"Skin", SkinProcedure, 0});
  platform::registerClass({"SkinPart", {}, 0});
  platform::CreateParams top;
  top.className = "Skin";
  top.rect = platform::Rect::fromSize(kSkinLeft, kSkinTop, kSkinWidth, kSkinHeight);
  platform::WindowHandle w = platform::createWindow(top);
  ASSERT_NE(w, 0);
  ASSERT_TRUE(platform::setWindowRegion(w, &*region));
  platform::CreateParams part;
  part.className = "SkinPart";
  part.style = platform::style::kChild | platform::style::kVisible;
  part.parent = w;
  part.rect = kButton;
  platform::WindowHandle host = platform::createWindow(part);
  ASSERT_NE(platform::hostForeignWidget(host, gtk_button_new_with_label("按钮")), 0);
  platform::showWindow(w, platform::ShowCommand::Normal);
  const int scale = qelto::testing::displayScale();

  // Reads the screen at the X server's pixels until the window shows.
  RgbaImage screen;
  auto at = [&](int x, int y) {  // window-relative pixel of the X server
    const std::size_t i = static_cast<std::size_t>(kSkinTop * scale + y) * screen.width + kSkinLeft * scale + x;
    const std::uint8_t* p = &screen.rgba[i * 4];
    return platform::rgb(p[0], p[1], p[2]);
  };
  TempDir dir;
  const std::string shot = dir.path("screen.png");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < end) {
    Pump(50);
    shown = platform::saveScreenScreenshot(shot) && ReferencePixels(shot, screen) &&
            at(kButton.left * scale + 4, kButton.top * scale + 4) != g_skin.pixel(kButton.left + 2, kButton.top + 2) &&
            at(2 * scale, (kSkinHeight / 2) * scale) == g_skin.pixel(2, kSkinHeight / 2);
  }
  ASSERT_TRUE(shown) << "the skin, the label and the button never showed";
  ASSERT_EQ(screen.width, 1600);

  int outline = 0, picture = 0, labelInk = 0, labelBlocks = 0, button = 0;
  for (int y = 0; y < kSkinHeight * scale; ++y) {
    for (int x = 0; x < kSkinWidth * scale; ++x) {
      const int lx = x / scale, ly = y / scale;
      const platform::Colour shows = at(x, y), own = g_skin.pixel(lx, ly);
      if (!inside[static_cast<std::size_t>(ly * kSkinWidth + lx)]) {
        outline += shows != platform::rgb(0, 255, 0);
      } else if (Within(kButton.inflate(3, 3), lx, ly)) {
        // The native button (with the theme's shadow, which reaches a little past it).
        button += shows != own;
      } else if (Within(kLabel, lx, ly)) {
        labelInk += shows != own;
        if (x % scale == 0 && y % scale == 0) {
          bool mixed = false;
          for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) mixed |= at(x + dx, y + dy) != shows;
          labelBlocks += mixed;
        }
      } else {
        picture += shows != own;
      }
    }
  }
  EXPECT_EQ(outline, 0) << "outside the shape: the window beneath, at the enlarged outline";
  EXPECT_EQ(picture, 0) << "every picture pixel repeated exactly";
  EXPECT_GT(labelInk, 100 * scale * scale);
  if (scale > 1) {
    EXPECT_GT(labelBlocks, 50) << "text enlarged from logical pixels would fill whole blocks";
  }
  EXPECT_GT(button, kButton.width() * kButton.height() * scale * scale / 2) << "the native button draws itself";

  std::filesystem::path out = ::qelto::testing::binaryDir() / "screenshots";
  std::filesystem::create_directories(out);
  platform::saveWindowScreenshot(w, (out / ("skinned_window_scale" + std::to_string(scale) + ".png")).string());
  platform::destroyWindow(w);
  gtk_widget_destroy(under);
  Pump(50);
}

}  // namespace
}  // namespace qelto::pictures::testing
