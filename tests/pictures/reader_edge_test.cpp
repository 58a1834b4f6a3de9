// Reader edge cases: detection rules, depths and variants the readers refuse or honour,
// icon directory choice, interlacing, GIF frame walks.
#include <gtest/gtest.h>

#include <cstring>

#include "pictures/gif.h"
#include "pictures/picture.h"
#include "reference.h"

namespace qelto::pictures::testing {
namespace {

// Writes the picture through ImageMagick and returns its bytes, or an empty buffer when the
// conversion fails.
Bytes Make(const TempDir& dir, const std::string& name, const std::string& arguments) {
  const std::string file = dir.path(name);
  // The arguments end with the output format prefix, such as "BMP3:".
  if (!Convert(arguments + file)) return {};
  return ReadFile(file);
}

// Little-endian writers for patching headers in place; the caller makes sure the bytes exist.
void Put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Icon and cursor differ only in the type word at bytes 2 to 3 (1 or 2, anything else refused),
// and the image count at bytes 4 to 5 must not be zero. PCX needs 0x0A, a version, encoding 1 and
// a bit depth; 8 bits are taken with version 5, 1 bit only with version 3.
TEST(DetectPictureFormat, FollowsTheFirstBytes) {
  struct Row {
    Bytes head;
    PictureKind kind;
  } rows[] = {
      {{'B', 'M', 0, 0, 0, 0}, KindBmp},
      {{'B', 'M', 0, 0, 0}, KindNone},  // five bytes are never enough
      {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, KindJpeg},
      {{0x89, 'P', 'N', 'G', 0, 0}, KindPng},
      {{0, 0, 1, 0, 2, 0}, KindIcon},
      {{0, 0, 2, 0, 1, 0}, KindCursor},
      {{0, 0, 1, 0, 0, 0}, KindNone},  // no images
      {{0, 0, 3, 0, 1, 0}, KindNone},
      {{'G', 'I', 'F', '8', '7', 'a'}, KindGif},
      {{'G', 'I', 'F', '8', '9', 'a'}, KindGif},
      {{'G', 'I', 'F', '8', '8', 'a'}, KindNone},
      {{0x0A, 5, 1, 8, 0, 0}, KindPcx8},
      {{0x0A, 6, 1, 8, 0, 0}, KindNone},
      {{0x0A, 3, 1, 1, 0, 0}, KindPcx1},
      {{0x0A, 5, 1, 1, 0, 0}, KindNone},  // 1 bit only as version 3
      {{0x0A, 5, 0, 8, 0, 0}, KindNone},
      {{'h', 'e', 'l', 'l', 'o', '!'}, KindNone},
  };
  for (const Row& row : rows) EXPECT_EQ(DetectPictureFormat(row.head.data(), row.head.size()), row.kind);
  // A null buffer gives none even with a non-zero size.
  EXPECT_EQ(DetectPictureFormat(nullptr, 8), KindNone);
}

TEST(DecodePicture, NeedsEightBytesAndKnownData) {
  TempDir dir;
  Bytes bmp = Make(dir, "a.bmp", "-size 3x2 xc:red -type truecolor -compress none BMP3:");
  ASSERT_FALSE(bmp.empty());
  EXPECT_EQ(DecodePicture(bmp.data(), 7), nullptr);
  EXPECT_EQ(DecodePicture(bmp.data(), 0), nullptr);
  EXPECT_EQ(DecodePicture(nullptr, bmp.size()), nullptr);
  PictureData* picture = DecodePicture(bmp.data(), bmp.size());
  ASSERT_NE(picture, nullptr);
  // 18 bytes: 3 x 2 pixels at three bytes each.
  EXPECT_EQ(picture->pixelBytes, 3 * 2 * 3);
  FreePicture(picture);
  // An empty path and a missing file both give none, not an error.
  EXPECT_EQ(DecodePictureFile(""), nullptr);
  EXPECT_EQ(DecodePictureFile(dir.path("missing.bmp")), nullptr);
  ASSERT_TRUE(WriteFile(dir.path("b.bmp"), bmp));
  picture = DecodePictureFile(dir.path("b.bmp"));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->kind, KindBmp);
  FreePicture(picture);
  EXPECT_EQ(DetectPictureFormatFile(dir.path("b.bmp")), KindBmp);
}

TEST(Bmp, RefusesOtherDepthsAndCompression) {
  TempDir dir;
  Bytes rle = Make(dir, "rle.bmp", "-seed 3 -size 21x9 plasma: -colors 200 -type palette BMP3:");
  // Byte 30 is the BMP compression field; the test only goes on when ImageMagick really wrote a
  // compressed palette file.
  ASSERT_NE(rle[30], 0);
  EXPECT_EQ(DecodePicture(rle.data(), rle.size()), nullptr);
  Bytes bmp = Make(dir, "a.bmp", "-seed 1 -size 8x4 plasma: -type truecolor -compress none BMP3:");
  // Offset 28 holds the bits per pixel; changing it to 16 makes an otherwise valid file one the
  // reader refuses.
  Put16(bmp, 28, 16);
  EXPECT_EQ(DecodePicture(bmp.data(), bmp.size()), nullptr);
}

TEST(Bmp, HonoursTopDownRows) {
  TempDir dir;
  Bytes bmp = Make(dir, "a.bmp", "-seed 1 -size 5x4 plasma: -type truecolor -compress none BMP3:");
  RgbaImage reference, ours;
  ASSERT_TRUE(ReferencePixels(dir.path("a.bmp"), reference));
  // Same picture with its rows reversed and a negative height.
  const std::size_t stride = 16, at = 54;
  Bytes flipped = bmp;
  for (std::size_t r = 0; r < 4; ++r)
    std::memcpy(flipped.data() + at + r * stride, bmp.data() + at + (3 - r) * stride, stride);
  // A negative height at offset 22 marks rows stored top first, so the flipped rows must decode to
  // the original picture.
  Put32(flipped, 22, static_cast<std::uint32_t>(-4));
  ASSERT_TRUE(DecodedPixels(flipped, ours));
  EXPECT_EQ(FirstDifference(ours, reference, true), "");
}

// A one-bit PCX as version 3 writers make it: rows of an even byte count, run-length coded.
Bytes MonochromePcx(int width, int height, const std::vector<bool>& white) {
  Bytes b(128, 0);
  b[0] = 0x0A;
  b[1] = 3;
  b[2] = 1;
  b[3] = 1;
  // The header stores the last x and y (inclusive bounds), hence width - 1 and height - 1.
  Put16(b, 8, static_cast<unsigned>(width - 1));
  Put16(b, 10, static_cast<unsigned>(height - 1));
  std::memset(b.data() + 19, 0xFF, 3);  // colour 1 of the header palette: white
  // One plane, with the bytes per line at offset 66.
  b[65] = 1;
  // Rows are rounded up to an even byte count: width 1 gives 2, width 13 gives 2, width 17 gives 3
  // and then 4.
  const int bytesPerLine = ((width + 7) / 8 + 1) & ~1;
  Put16(b, 66, static_cast<unsigned>(bytesPerLine));
  for (int y = 0; y < height; ++y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(bytesPerLine), 0);
    for (int x = 0; x < width; ++x)
      if (white[static_cast<std::size_t>(y * width + x)]) row[static_cast<std::size_t>(x / 8)] |= 0x80 >> (x % 8);
    for (std::size_t i = 0; i < row.size();) {
      std::size_t run = 1;
      while (i + run < row.size() && row[i + run] == row[i] && run < 63) ++run;
      // A single byte of 0xC0 or more still needs a marker of run 1, or it would be read as a
      // count.
      if (run > 1 || row[i] >= 0xC0) {
        b.push_back(static_cast<std::uint8_t>(0xC0 + run));
      }
      b.push_back(row[i]);
      i += run;
    }
  }
  return b;
}

TEST(Pcx, MonochromeMatchesImageMagick) {
  TempDir dir;
  // Widths 1, 13 and 17 leave part of a byte unused, and 1 and 17 also need a padding byte.
  for (int width : {1, 8, 13, 17}) {
    const int height = 5;
    std::vector<bool> white;
    for (int i = 0; i < width * height; ++i) white.push_back((i * 7 + i / 3) % 5 < 2);
    Bytes pcx = MonochromePcx(width, height, white);
    ASSERT_EQ(DetectPictureFormat(pcx.data(), pcx.size()), KindPcx1);
    ASSERT_TRUE(WriteFile(dir.path("m.pcx"), pcx));
    RgbaImage ours, reference;
    ASSERT_TRUE(DecodedPixels(pcx, ours)) << width;
    ASSERT_TRUE(ReferencePixels(dir.path("m.pcx"), reference));
    // ImageMagick shows a set bit as black; the platform's monochrome bitmaps show it in the
    // background colour, white.
    for (std::size_t i = 0; i < reference.rgba.size(); i += 4)
      for (int c = 0; c < 3; ++c) reference.rgba[i + c] = static_cast<std::uint8_t>(255 - reference.rgba[i + c]);
    EXPECT_EQ(FirstDifference(ours, reference, true), "") << "width " << width;
  }
}

// An icon file from 24-bit images: each entry (width, colour count) gets a solid colour.
Bytes IconFile(const std::vector<std::pair<int, int>>& entries, int type = 1) {
  // A 6-byte directory header and one 16-byte entry per image; the image data is appended behind
  // them in entry order.
  Bytes b(6 + 16 * entries.size(), 0);
  Put16(b, 2, static_cast<unsigned>(type));
  Put16(b, 4, static_cast<unsigned>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int w = entries[i].first;
    // Row strides are rounded up to 4 bytes: width 16 gives 48 bytes of colour and 4 bytes of mask
    // per row.
    const std::size_t stride = static_cast<std::size_t>((w * 24 + 31) / 32 * 4);
    const std::size_t maskStride = static_cast<std::size_t>((w + 31) / 32 * 4);
    Bytes image(40 + (stride + maskStride) * static_cast<std::size_t>(w), 0);
    Put32(image, 0, 40);
    Put32(image, 4, static_cast<std::uint32_t>(w));
    // The stored height is doubled because the colour rows and the mask rows are counted together.
    Put32(image, 8, static_cast<std::uint32_t>(2 * w));
    Put16(image, 12, 1);
    Put16(image, 14, 24);
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < w; ++x) image[40 + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3] =
          static_cast<std::uint8_t>(i + 1);  // blue = entry number
    std::size_t e = 6 + 16 * i;
    b[e] = static_cast<std::uint8_t>(w);
    b[e + 1] = static_cast<std::uint8_t>(w);
    b[e + 2] = static_cast<std::uint8_t>(entries[i].second);
    Put16(b, e + 4, 3);  // hot spot x of a cursor
    Put16(b, e + 6, 5);
    // Entry size and offset: the offset is the file length before this image is appended, which is
    // where it lands.
    Put32(b, e + 8, static_cast<std::uint32_t>(image.size()));
    Put32(b, e + 12, static_cast<std::uint32_t>(b.size()));
    b.insert(b.end(), image.begin(), image.end());
  }
  return b;
}

// Gives the blue byte of the first decoded pixel, which IconFile set to the entry number, or -1 on
// failure; width is left unchanged when decoding fails.
int ChosenEntry(const Bytes& file, int* width) {
  PictureData* picture = DecodePicture(file.data(), file.size());
  if (picture == nullptr) return -1;
  RgbaImage pixels;
  int entry = PicturePixels(*picture, pixels) ? pixels.rgba[2] : -1;
  *width = picture->width;
  FreePicture(picture);
  return entry;
}

TEST(Icon, ChoosesThePreferredWidthWithSixteenColoursOrMore) {
  int width = 0;
  // Both entries have 16 colours, and the 32-wide second one wins.
  EXPECT_EQ(ChosenEntry(IconFile({{16, 16}, {32, 16}}), &width), 2);
  EXPECT_EQ(width, 32);
  // With colour count 0 in every entry, the third, 48 wide, is taken.
  EXPECT_EQ(ChosenEntry(IconFile({{32, 0}, {16, 0}, {48, 0}}), &width), 3);  // 256-colour entries: the last
  EXPECT_EQ(width, 48);
  // Among the 32-wide entries, the one with 16 colours beats the one with 8.
  EXPECT_EQ(ChosenEntry(IconFile({{32, 8}, {32, 16}, {16, 16}}), &width), 2);
  // Type 2 in the directory makes the same data a cursor.
  const Bytes file = IconFile({{32, 16}}, 2);
  PictureData* cursor = DecodePicture(file.data(), file.size());
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->kind, KindCursor);
  FreePicture(cursor);
}

TEST(Gif, InterlacedDecodesToTheRowsOfItsTwin) {
  TempDir dir;
  // Heights of 3 and 4 are left out: ImageMagick's interlaced writer gets them wrong.
  for (const char* size : {"1x1", "5x2", "5x5", "3x6", "4x7", "9x13", "31x17"}) {
    // Both GIFs come from one quantised source, so their pixels can be compared exactly.
    ASSERT_TRUE(Convert(std::string("-seed 21 -size ") + size + " plasma: -colors 64 " + dir.path("source.png")));
    Bytes plain = Make(dir, "p.gif", dir.path("source.png") + " GIF:");
    Bytes interlaced = Make(dir, "i.gif", dir.path("source.png") + " -interlace GIF GIF:");
    ASSERT_NE(plain, interlaced);
    RgbaImage a, b;
    ASSERT_TRUE(DecodedPixels(plain, a));
    ASSERT_TRUE(DecodedPixels(interlaced, b));
    EXPECT_EQ(FirstDifference(a, b, true), "") << size;
  }
}

// Collects up to count frames from a reader in Play mode and stops at the first failure; each
// returned frame owns its block, and the caller frees it.
std::vector<GifFrame> Walk(const Bytes& gif, int count) {
  std::vector<GifFrame> frames;
  auto reader = GifFrameReader::Open(gif.data(), gif.size(), GifMode::Play);
  if (!reader) return frames;
  for (int i = 0; i < count; ++i) {
    GifFrame frame;
    if (!NextGifFrame(*reader, frame)) break;
    frames.push_back(frame);
  }
  return frames;
}

TEST(Gif, PlayWalksFramesForEverWithTheirAttributes) {
  TempDir dir;
  Bytes gif = Make(dir, "anim.gif",
                   "-dispose Background -delay 7 -size 10x6 xc:red xc:lime -dispose Previous -delay 12 "
                   "( -size 4x3 xc:blue -transparent blue -repage +2+1 ) GIF:");
  ASSERT_FALSE(gif.empty());
  std::vector<GifFrame> frames = Walk(gif, 7);
  ASSERT_EQ(frames.size(), 7u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // The animation has three frames, so in Play mode frames 3 and 6 are the points where the
    // stream starts over.
    EXPECT_EQ(frames[i].restarted, i == 3 || i == 6) << i;
    RgbaImage ours, reference;
    ASSERT_TRUE(PackedPixels(frames[i].block, frames[i].blockBytes, ours));
    // i % 3 maps a looped frame back to its frame in the file.
    ASSERT_TRUE(ReferencePixels(dir.path("anim.gif[" + std::to_string(i % 3) + "]"), reference));
    EXPECT_EQ(FirstDifference(ours, reference, false), "") << i;
  }
  EXPECT_EQ(frames[0].delay, 7);
  EXPECT_EQ(frames[0].disposal, kGifRestoreBackground);
  EXPECT_FALSE(frames[0].transparent);
  EXPECT_EQ(frames[2].delay, 12);
  EXPECT_EQ(frames[2].disposal, kGifRestorePrevious);
  EXPECT_TRUE(frames[2].transparent);
  // The transparent colour is the palette colour of the transparent index: every pixel here.
  RgbaImage hidden;
  ASSERT_TRUE(PackedPixels(frames[2].block, frames[2].blockBytes, hidden));
  for (std::size_t i = 0; i < hidden.rgba.size(); i += 4) {
    // The colour is packed with red in the low byte and blue in bits 16 to 23.
    EXPECT_EQ(frames[2].transparentColour,
              hidden.rgba[i] | hidden.rgba[i + 1] << 8 | static_cast<std::uint32_t>(hidden.rgba[i + 2]) << 16);
  }
  EXPECT_EQ(frames[2].left, 2);
  EXPECT_EQ(frames[2].top, 1);
  EXPECT_EQ(frames[2].width, 4);
  for (GifFrame& f : frames) std::free(f.block);

  // The still picture has the logical screen's size and the first frame's pixels.
  PictureData* still = DecodePicture(gif.data(), gif.size());
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(still->width, 10);
  EXPECT_EQ(still->height, 6);
  EXPECT_EQ(still->pixelBytes, 1064 + 6 * 12 + 25640 - 1064);
  FreePicture(still);
}

}  // namespace
}  // namespace qelto::pictures::testing
