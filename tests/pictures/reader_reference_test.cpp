// Each reader against ImageMagick on pictures generated for the test.
#include <gtest/gtest.h>

#include <string>

#include "pictures/picture.h"
#include "reference.h"

namespace qelto::pictures::testing {
namespace {

// One generated picture: `name` becomes the test name and the file stem, `make` goes to Convert
// after Expand, and `withAlpha` decides whether FirstDifference also compares the alpha byte.
struct Case {
  const char* name;
  const char* make;  // convert arguments; {} stands for the output file
  PictureKind kind;
  bool withAlpha;
};

// Replaces only the first "{}" with the path. Every `make` here has exactly one; without it, find
// returns npos and std::string::replace throws std::out_of_range.
std::string Expand(std::string make, const std::string& file) {
  return make.replace(make.find("{}"), 2, file);
}

// Each command builds its picture from fixed seeds or solid colours, so every run decodes the same
// input. "bmp32" is the only case with withAlpha false, so its alpha bytes are never compared.
const Case kCases[] = {
    {"bmp24_odd_width", "-seed 1 -size 19x7 plasma: -type truecolor -compress none BMP3:{}", KindBmp, true},
    {"bmp24_1x1", "-size 1x1 xc:#123456 -type truecolor -compress none BMP3:{}", KindBmp, true},
    {"bmp32", "-seed 2 -size 13x5 plasma: -alpha set -channel A -evaluate set 50% +channel -define bmp3:alpha=true "
              "-compress none BMP3:{}", KindBmp, false},
    {"bmp8", "-seed 3 -size 21x9 plasma: -colors 200 -type palette -compress none BMP3:{}", KindBmp, true},
    {"bmp4", "-seed 4 -size 11x6 plasma: -colors 12 -type palette -compress none BMP3:{}", KindBmp, true},
    {"bmp1", "-seed 5 -size 37x4 plasma: -monochrome -compress none BMP3:{}", KindBmp, true},
    {"gif256", "-seed 6 -size 33x17 plasma: -colors 256 GIF:{}", KindGif, true},
    {"gif2", "-seed 7 -size 9x3 plasma: -monochrome GIF:{}", KindGif, true},
    {"gif16_interlaced", "-seed 8 -size 27x19 plasma: -colors 16 -interlace GIF GIF:{}", KindGif, true},
    {"gif_1x1", "-size 1x1 xc:red GIF:{}", KindGif, true},
    {"gif_table_resets", "-seed 9 -size 301x203 plasma: -colors 256 GIF:{}", KindGif, true},
    {"pcx8", "-seed 10 -size 23x11 plasma: -colors 200 -type palette PCX:{}", KindPcx8, true},
    {"pcx8_1x1", "-size 1x1 xc:blue -type palette PCX:{}", KindPcx8, true},
    {"png_alpha", "-seed 11 -size 15x7 plasma: ( -size 15x7 gradient: ) -alpha off -compose CopyOpacity -composite "
                  "PNG32:{}", KindPng, true},
    {"png_palette", "-seed 12 -size 17x5 plasma: -colors 10 PNG8:{}", KindPng, true},
    {"png_grey", "-seed 13 -size 7x7 plasma: -colorspace gray -depth 8 PNG:{}", KindPng, true},
    {"png_interlaced", "-seed 14 -size 19x9 plasma: -interlace PNG PNG24:{}", KindPng, true},
    {"jpeg_colour", "-seed 15 -size 41x23 plasma: -quality 85 JPEG:{}", KindJpeg, true},
    {"jpeg_grey", "-seed 16 -size 17x9 plasma: -colorspace gray JPEG:{}", KindJpeg, true},
    {"jpeg_progressive", "-seed 17 -size 33x9 plasma: -interlace JPEG JPEG:{}", KindJpeg, true},
    {"icon", "-seed 18 -size 32x32 plasma: ( -size 32x32 gradient: ) -alpha off -compose CopyOpacity -composite ICO:{}",
     KindIcon, true},
};

// Runs once per entry of kCases.
class ReaderReference : public ::testing::TestWithParam<Case> {};

// Generates the file with convert, checks that format detection names the requested kind, then
// decodes it both ourselves and through ImageMagick and compares the two.
TEST_P(ReaderReference, DecodesAsImageMagickDoes) {
  const Case& c = GetParam();
  TempDir dir;
  // ImageMagick knows some formats only by their file name extension.
  static const char* const kExtension[] = {"", "jpg", "bmp", "ico", "cur", "gif", "pcx", "pcx", "png"};
  // The numeric value of `c.kind` picks the extension from kExtension, so the file is named like
  // "gif2.gif".
  const std::string file = dir.path(std::string(c.name) + "." + kExtension[c.kind]);
  // Streaming `c.make` prints the failing command when convert exits unsuccessfully.
  ASSERT_TRUE(Convert(Expand(c.make, file))) << c.make;
  Bytes bytes = ReadFile(file);
  // Detection must agree before the pixel comparison, so a misdetected file fails here rather than
  // as a pixel mismatch.
  ASSERT_EQ(DetectPictureFormat(bytes.data(), bytes.size()), c.kind);
  RgbaImage ours, reference;
  ASSERT_TRUE(DecodedPixels(bytes, ours));
  ASSERT_TRUE(ReferencePixels(file, reference));
  // An empty string means every compared channel of every pixel matched.
  EXPECT_EQ(FirstDifference(ours, reference, c.withAlpha), "");
}

// GoogleTest accepts only letters, digits and underscores in parameter names, which is why every
// Case name uses just those.
INSTANTIATE_TEST_SUITE_P(Generated, ReaderReference, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qelto::pictures::testing
