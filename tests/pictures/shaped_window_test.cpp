// A real window shaped by a region made from a picture's mask shows exactly the pixels
// that are not the key colour; the window beneath shows through the others. At a window
// scale above 1 each picture pixel covers scale × scale pixels of the screen, and the
// shape is cut at that enlarged outline.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>

#include "pictures/rendering.h"
#include "platform/gui.h"
#include "live_display.h"
#include "platform/screenshot.h"
#include "reference.h"

namespace qelto::pictures::testing {
namespace {

constexpr int kLeft = 40, kTop = 30, kWidth = 61, kHeight = 37;

// A 24-bit bitmap file: blue inside an ellipse with a notch, magenta around it.
Bytes EllipseBmp(std::vector<bool>& inside) {
  const int stride = (kWidth * 3 + 3) & ~3;
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  b[10] = 54;
  b[14] = 40;
  b[18] = kWidth;
  b[22] = kHeight;
  b[26] = 1;
  b[28] = 24;
  inside.assign(kWidth * kHeight, false);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double dx = (x - 30) / 30.5, dy = (y - 18) / 18.5;
      inside[static_cast<std::size_t>(y * kWidth + x)] = dx * dx + dy * dy <= 1.0 && !(x > 25 && x < 35 && y < 8);
    }
  }
  for (int r = kHeight - 1; r >= 0; --r) {  // rows bottom-up
    Bytes row(static_cast<std::size_t>(stride), 0);
    for (int x = 0; x < kWidth; ++x) {
      const bool in = inside[static_cast<std::size_t>(r * kWidth + x)];
      row[static_cast<std::size_t>(x * 3)] = 255;                       // blue
      row[static_cast<std::size_t>(x * 3 + 2)] = in ? 0 : 255;          // red makes magenta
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

GtkWidget* SolidWindow(unsigned rgb) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_widget_set_app_paintable(window, TRUE);
  gtk_window_move(GTK_WINDOW(window), kLeft, kTop);
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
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

}  // namespace
}  // namespace qelto::pictures::testing
