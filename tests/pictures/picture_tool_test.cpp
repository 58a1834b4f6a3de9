// The qelto-picture tool: what it writes and prints, and its exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "reference.h"

namespace qelto::pictures::testing {
namespace {

TEST(PictureTool, DecodeWritesTheOpaqueBitmap) {
  TempDir dir;
  const std::string bmp = dir.path("a.bmp"), out = dir.path("out.png");
  // An uncompressed 24-bit BMP: decoding must reproduce its pixels exactly in the PNG it writes.
  ASSERT_TRUE(Convert("-seed 3 -size 19x7 plasma: -type truecolor -compress none BMP3:" + bmp));
  ASSERT_EQ(RunPictureTool({"decode", bmp, out}), 0);
  RgbaImage written, reference;
  ASSERT_TRUE(ReferencePixels(out, written));
  ASSERT_TRUE(ReferencePixels(bmp, reference));
  EXPECT_EQ(FirstDifference(written, reference, true), "");
}

TEST(PictureTool, DecodeBlendsPngOntoTheBackground) {
  TempDir dir;
  const std::string png = dir.path("a.png"), out = dir.path("out.png");
  // Left column fully transparent, right column opaque.
  ASSERT_TRUE(Convert("-size 1x1 xc:#11223300 ( -size 1x1 xc:#445566ff ) +append PNG32:" + png));
  // The background FF8000 shows through the fully transparent pixel, while the opaque one keeps
  // its own colour.
  ASSERT_EQ(RunPictureTool({"decode", png, out, "--background", "FF8000"}), 0);
  RgbaImage written;
  ASSERT_TRUE(ReferencePixels(out, written));
  ASSERT_EQ(written.width, 2);
  // Left pixel FF 80 00 is the background, right pixel 44 55 66 is the source, and both come out
  // fully opaque.
  EXPECT_EQ(written.rgba, (std::vector<std::uint8_t>{0xFF, 0x80, 0x00, 0xFF, 0x44, 0x55, 0x66, 0xFF}));
}

TEST(PictureTool, RegionPrintsRectanglesAndExtents) {
  TempDir dir;
  const std::string bmp = dir.path("m.bmp");
  // Blue 10 x 6 with a magenta strip on the right and a magenta notch at the top left.
  ASSERT_TRUE(Convert("-size 10x6 xc:blue ( -size 4x6 xc:magenta ) +append ( -size 2x1 xc:magenta ) -geometry +0+0 "
                      "-composite -type truecolor -compress none BMP3:" + bmp));
  std::string printed;
  // With magenta as the key only the blue pixels count: row 0 from x 2 to 9 and rows 1 to 5 from x
  // 0 to 9, which makes two rectangles inside 0 0 10 6.
  ASSERT_EQ(RunPictureTool({"region", bmp, "--key", "FF00FF"}, &printed), 0);
  EXPECT_EQ(printed, "rectangles 2\nextents 0 0 10 6\n");
  // Row 0 holds the notch and the strip; rows 1 to 5 the strip alone.
  ASSERT_EQ(RunPictureTool({"region", bmp, "--key", "0000FF"}, &printed), 0);
  EXPECT_EQ(printed, "rectangles 3\nextents 0 0 14 6\n");
  // A key found nowhere leaves the whole 14 x 6 picture as one rectangle.
  ASSERT_EQ(RunPictureTool({"region", bmp, "--key", "123456"}, &printed), 0);
  EXPECT_EQ(printed, "rectangles 1\nextents 0 0 14 6\n");
  // A missing --key or a value that is not six hex digits is a usage error with status 2.
  EXPECT_EQ(RunPictureTool({"region", bmp}), 2);
  EXPECT_EQ(RunPictureTool({"region", bmp, "--key", "red"}), 2);
}

TEST(PictureTool, FramesWritesEachFrameUntilTheStreamLoops) {
  TempDir dir;
  const std::string gif = dir.path("anim.gif"), frames = dir.path("frames");
  ASSERT_TRUE(Convert("-dispose Background -delay 7 -size 10x6 xc:red xc:lime -dispose Previous -delay 12 ( -size 4x3 "
                      "xc:blue -transparent blue -repage +2+1 ) GIF:" + gif));
  std::string printed;
  ASSERT_EQ(RunPictureTool({"frames", gif, frames}, &printed), 0);
  RgbaImage transparentFrame;
  ASSERT_TRUE(ReferencePixels(frames + "/frame-002.png", transparentFrame));
  // Room for six hex digits and the terminating NUL.
  char colour[8];
  // The transparent colour is read from the written frame's first pixel and printed as RRGGBB, so
  // it matches whatever colour the tool printed.
  std::snprintf(colour, sizeof colour, "%02X%02X%02X", transparentFrame.rgba[0], transparentFrame.rgba[1],
                transparentFrame.rgba[2]);
  EXPECT_EQ(printed,
            "frame-000.png left 0 top 0 width 10 height 6 delay 7 disposal 2 transparent none\n"
            "frame-001.png left 0 top 0 width 10 height 6 delay 7 disposal 2 transparent none\n"
            "frame-002.png left 2 top 1 width 4 height 3 delay 12 disposal 3 transparent " +
                std::string(colour) + "\n");
  for (int i = 0; i < 3; ++i) {
    RgbaImage ours, reference;
    ASSERT_TRUE(ReferencePixels(frames + "/frame-00" + std::to_string(i) + ".png", ours));
    ASSERT_TRUE(ReferencePixels(gif + "[" + std::to_string(i) + "]", reference));
    EXPECT_EQ(FirstDifference(ours, reference, false), "") << i;
  }
  // With --count 5 the tool goes on past the third frame, where the stream loops, and prints five
  // lines.
  ASSERT_EQ(RunPictureTool({"frames", gif, frames, "--count", "5"}, &printed), 0);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 5);
}

TEST(PictureTool, ExitStatuses) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.path("junk.bin"), Bytes(100, 7)));
  const std::string junk = dir.path("junk.bin"), out = dir.path("o.png");
  struct Row {
    std::vector<std::string> args;
    int status;
  } rows[] = {
      {{}, 2},
      {{"paint"}, 2},
      {{"decode", junk}, 2},
      {{"decode", junk, out, "--background", "12345"}, 2},
      {{"decode", junk, out, "--background", "GG0000"}, 2},
      {{"frames", junk, dir.path("f"), "--count", "-1"}, 2},
      {{"decode", junk, out}, 1},
      {{"decode", dir.path("missing.bmp"), out}, 1},
      {{"frames", junk, dir.path("f")}, 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RunPictureTool(row.args), row.status) << ::testing::PrintToString(row.args);
  }
}

}  // namespace
}  // namespace qelto::pictures::testing
