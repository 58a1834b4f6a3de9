// Hostile input: truncated and mutated pictures, counts and offsets past the end, huge
// dimensions, bad LZW codes and block walks without images give none, never a crash.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "pictures/gif.h"
#include "pictures/picture.h"
#include "reference.h"

namespace qelto::pictures::testing {
namespace {

// What a decode gave: none, or a picture of the size the reader reports
// whose pixels read back consistently.
struct Outcome {
  bool decoded = false;
  std::int32_t width = 0, height = 0;
};

Outcome Probe(const Bytes& bytes) {
  Outcome outcome;
  PictureData* picture = DecodePicture(bytes.data(), bytes.size());
  if (picture != nullptr) {
    outcome = {true, picture->width, picture->height};
    RgbaImage pixels;
    EXPECT_TRUE(PicturePixels(*picture, pixels)) << "a picture whose record does not hold together";
    EXPECT_EQ(pixels.rgba.size(), static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 4);
    FreePicture(picture);
  }
  if (bytes.size() > 6 && bytes[0] == 'G') {
    auto reader = GifFrameReader::Open(bytes.data(), bytes.size(), GifMode::Play);
    for (int i = 0; reader && i < 6; ++i) {
      GifFrame frame;
      if (NextGifFrame(*reader, frame)) std::free(frame.block);
    }
  }
  return outcome;
}

TEST(Hostile, TruncatedAndMutatedPicturesGiveNoneOrAPicture) {
  TempDir dir;
  const char* makes[] = {
      "-seed 1 -size 9x5 plasma: -type truecolor -compress none BMP3:{}.bmp",
      "-seed 2 -size 9x5 plasma: -colors 12 -type palette -compress none BMP3:{}.bmp",
      "-seed 3 -size 9x5 plasma: -colors 64 -interlace GIF GIF:{}.gif",
      "-seed 4 -size 9x5 plasma: -colors 64 -type palette PCX:{}.pcx",
      "-seed 5 -size 9x5 plasma: PNG32:{}.png",
      "-seed 6 -size 9x5 plasma: -quality 70 JPEG:{}.jpg",
      "-seed 7 -size 16x16 plasma: ICO:{}.ico",
  };
  std::mt19937 random(5);
  for (std::string make : makes) {
    const std::string file = dir.path("p");
    const std::size_t brace = make.find("{}");
    const std::string name = file + make.substr(brace + 2);
    ASSERT_TRUE(Convert(make.replace(brace, 2 + name.size() - file.size(), name)));
    const Bytes whole = ReadFile(name.substr(name.find(':') + 1));
    ASSERT_FALSE(whole.empty()) << make;
    const Outcome full = Probe(whole);
    ASSERT_TRUE(full.decoded) << make;
    // A cut picture gives none, or a picture of the size its header declares.
    for (std::size_t n = 0; n < whole.size(); ++n) {
      const Outcome cut = Probe(Bytes(whole.begin(), whole.begin() + static_cast<long>(n)));
      if (n < 6) {
        EXPECT_FALSE(cut.decoded) << make << " cut at " << n;
      }
      if (cut.decoded) {
        EXPECT_EQ(std::make_pair(cut.width, cut.height), std::make_pair(full.width, full.height))
            << make << " cut at " << n;
      }
    }
    for (int round = 0; round < 300; ++round) {
      Bytes mutated = whole;
      for (int k = 0; k < 1 + round % 4; ++k) {
        std::size_t at = random() % mutated.size();
        mutated[at] = static_cast<std::uint8_t>(round % 3 == 0 ? 0xFF : random());
      }
      Probe(mutated);
    }
  }
}

Bytes Le16(unsigned v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A GIF89a with a two-colour global table and the given blocks after it.
Bytes Gif(unsigned width, unsigned height, const Bytes& blocks) {
  return Cat({{'G', 'I', 'F', '8', '9', 'a'}, Le16(width), Le16(height), {0x80, 0, 0}, {0, 0, 0, 255, 255, 255},
              blocks});
}
Bytes Image(unsigned width, unsigned height, const Bytes& data) {
  return Cat({{0x2C}, Le16(0), Le16(0), Le16(width), Le16(height), {0}, data});
}

TEST(Hostile, HugeDimensionsGiveNone) {
  // A bitmap header claiming 65535 x 65535 pixels over a few bytes.
  Bytes bmp(70, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[10] = 54;
  bmp[14] = 40;
  std::memcpy(bmp.data() + 18, "\xff\xff\x00\x00\xff\xff\x00\x00", 8);
  bmp[26] = 1;
  bmp[28] = 24;
  EXPECT_EQ(DecodePicture(bmp.data(), bmp.size()), nullptr);
  bmp[19] = 0;  // 255 wide: still far more rows than bytes
  EXPECT_EQ(DecodePicture(bmp.data(), bmp.size()), nullptr);

  const Bytes pixel = {2, 2, 0x44, 0x01, 0};
  for (const Bytes& gif : {Gif(65535, 65535, Cat({Image(1, 1, pixel), {0x3B}})),
                           Gif(1, 1, Cat({Image(65535, 65535, pixel), {0x3B}}))}) {
    EXPECT_EQ(DecodePicture(gif.data(), gif.size()), nullptr);
  }

  Bytes pcx(200, 0);
  pcx[0] = 0x0A;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  pcx[8] = pcx[9] = pcx[10] = pcx[11] = 0xFF;
  pcx[65] = 1;
  pcx[66] = pcx[67] = 0xFF;
  EXPECT_EQ(DecodePicture(pcx.data(), pcx.size()), nullptr);

  // A PNG header with valid checksums claiming 100000 x 100000 pixels.
  Bytes ihdr = {'I', 'H', 'D', 'R', 0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0};
  const uLong crc = crc32(0, ihdr.data(), static_cast<uInt>(ihdr.size()));
  Bytes png = Cat({{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13},
                   ihdr,
                   {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                    static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)}});
  EXPECT_EQ(DecodePicture(png.data(), png.size()), nullptr);
  // A small valid header, then a chunk claiming about 2 GB.
  ihdr = {'I', 'H', 'D', 'R', 0, 0, 0, 5, 0, 0, 0, 4, 8, 3, 0, 0, 0};
  const uLong small = crc32(0, ihdr.data(), static_cast<uInt>(ihdr.size()));
  png = Cat({{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13},
             ihdr,
             {static_cast<std::uint8_t>(small >> 24), static_cast<std::uint8_t>(small >> 16),
              static_cast<std::uint8_t>(small >> 8), static_cast<std::uint8_t>(small)},
             {0x73, 0x73, 0x73, 0x73, 's', 's', 's', 's'},
             Bytes(64, 0x73)});
  EXPECT_EQ(DecodePicture(png.data(), png.size()), nullptr);

  // A baseline JPEG frame header claiming 65000 x 65000 pixels, then the end.
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0xFD, 0xE8, 0xFD, 0xE8, 1, 1, 0x11, 0, 0xFF, 0xD9};
  EXPECT_EQ(DecodePicture(jpeg.data(), jpeg.size()), nullptr);
}

TEST(Hostile, GifCodesOutOfRangeFail) {
  // Minimum code size 2: clear 4, end 5, first free 6. Code 7 right after a clear code.
  const Bytes afterClear = {2, 1, 0x3C, 0};  // codes 4 then 7 (3 bits each)
  Bytes gif = Gif(2, 1, Cat({Image(2, 1, afterClear), {0x3B}}));
  EXPECT_EQ(DecodePicture(gif.data(), gif.size()), nullptr);
  // Codes 1 then 7: beyond the next free code 6.
  const Bytes beyondFree = {2, 1, 0x39, 0};
  gif = Gif(2, 1, Cat({Image(2, 1, beyondFree), {0x3B}}));
  EXPECT_EQ(DecodePicture(gif.data(), gif.size()), nullptr);
  // Minimum code sizes outside the format.
  for (std::uint8_t size : {0, 12, 255}) {
    gif = Gif(2, 1, Cat({Image(2, 1, {size, 1, 0, 0}), {0x3B}}));
    EXPECT_EQ(DecodePicture(gif.data(), gif.size()), nullptr);
  }
}

// The offsets of a JPEG's start-of-scan markers (entropy-coded data never
// holds FF DA: a data FF is followed by 00 or a restart number).
std::vector<std::size_t> ScanStarts(const Bytes& jpeg) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) starts.push_back(i);
  return starts;
}

TEST(Hostile, ProgressiveJpegWithEndlessScansGivesNone) {
  TempDir dir;
  const std::string file = dir.path("p.jpg");
  ASSERT_TRUE(Convert("-seed 8 -size 48x32 plasma: -interlace JPEG -quality 80 JPEG:" + file));
  const Bytes whole = ReadFile(file);
  const std::vector<std::size_t> scans = ScanStarts(whole);
  ASSERT_GE(scans.size(), 2u) << "not a progressive picture";
  ASSERT_EQ(whole[whole.size() - 1], 0xD9);
  // The last scan repeated: a few more are still a picture, thousands are none.
  const Bytes lastScan(whole.begin() + static_cast<long>(scans.back()), whole.end() - 2);
  auto repeated = [&](int times) {
    Bytes out(whole.begin(), whole.end() - 2);
    for (int i = 0; i < times; ++i) out.insert(out.end(), lastScan.begin(), lastScan.end());
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
  };
  EXPECT_TRUE(Probe(repeated(4)).decoded);
  EXPECT_FALSE(Probe(repeated(5000)).decoded);
}

TEST(Hostile, BlockWalksWithoutImagesEnd) {
  const Bytes comment = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
  for (const Bytes& blocks : {Bytes{0x3B}, Bytes{0}, Cat({comment, {0x3B}}), Cat({comment, comment}),
                              Bytes{0x21, 0xFE, 200, 'x'}, Bytes{0x21, 0x77, 0}, Bytes{0x99}}) {
    Bytes gif = Gif(4, 4, blocks);
    EXPECT_EQ(DecodePicture(gif.data(), gif.size()), nullptr);
    auto reader = GifFrameReader::Open(gif.data(), gif.size(), GifMode::Play);
    ASSERT_TRUE(reader);
    GifFrame frame;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(NextGifFrame(*reader, frame));
  }
}

TEST(Hostile, GifDataPastTheEndStops) {
  // An image whose data sub-block claims 255 bytes with only two present, and no trailer.
  Bytes gif = Gif(300, 300, Image(300, 300, {8, 255, 0x00, 0x01}));
  // Two pixels' worth of codes for 90000 pixels: the frame cannot be read, so none.
  EXPECT_FALSE(Probe(gif).decoded);
  // A global table that would reach the end of the data.
  Bytes header = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x87, 0, 0};
  header.resize(13 + 256 * 3, 0);
  EXPECT_EQ(GifFrameReader::Open(header.data(), header.size(), GifMode::Still), nullptr);
}

TEST(Hostile, IconOffsetsPastTheEndGiveNone) {
  Bytes icon = {0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 24, 0};
  const Bytes sizeAndOffset[] = {Cat({Le16(100), Le16(0), Le16(22), Le16(0)}),
                                 Cat({Le16(0xFFFF), Le16(0xFFFF), Le16(0xFFFF), Le16(0xFFFF)}),
                                 Cat({Le16(8), Le16(0), Le16(0xFFF0), Le16(0xFFFF)})};
  for (const Bytes& tail : sizeAndOffset) {
    Bytes file = Cat({icon, tail, Bytes(40, 0)});
    EXPECT_EQ(DecodePicture(file.data(), file.size()), nullptr);
  }
}

}  // namespace
}  // namespace qelto::pictures::testing
