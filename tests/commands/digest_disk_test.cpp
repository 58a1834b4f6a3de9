#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/digest_command.h"
#include "commands/disk_feature_code.h"

using namespace qelto;

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// An ATA string as a disk packs it: two characters a word, the first in the high byte, space-padded.
void putString(platform::IdentifyBlock& w, std::size_t first, std::size_t chars, std::string s) {
  s.resize(chars, ' ');
  for (std::size_t i = 0; i < chars; i += 2) w[first + i / 2] = static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1]);
}

}  // namespace

TEST(DataDigest, Rfc1321TestSuite) {
  struct Case {
    std::string input, digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Bytes that are no text: a NUL inside and high bytes (digest digits below 16 keep their "0").
      {std::string("\x00\xff\x80", 3), "4fd64cb80c3f86e1e9d0f559af8b370f"},
  };
  for (const Case& c : cases) EXPECT_EQ(commands::md5Hex(bytesOf(c.input)), c.digest) << '"' << c.input << '"';
}

TEST(DiskFeatureCode, FormulaOnIdentificationBlocks) {
  platform::IdentifyBlock zero{};

  platform::IdentifyBlock cylinder = zero;
  cylinder[1] = 1;

  // A SATA disk's answer; words outside the formula (0, 20, 22, 47, ...) are set and must not count.
  platform::IdentifyBlock ata = zero;
  ata[0] = 0x0040, ata[1] = 16383, ata[3] = 16, ata[6] = 63, ata[20] = 3, ata[22] = 4, ata[47] = 0x8010;
  putString(ata, 10, 20, "WD-WCC4N1234567");
  putString(ata, 23, 8, "82.00A82");
  putString(ata, 27, 40, "WDC WD10EZEX-08WN4A0");

  platform::IdentifyBlock allOnes;
  allOnes.fill(0xFFFF);

  platform::IdentifyBlock highBit = zero;  // the geometry sum reaches the sign bit
  highBit[1] = 0x8000;

  platform::IdentifyBlock shiftedOut = zero;  // a geometry sum of 0x10000 leaves nothing after the shift
  shiftedOut[1] = 0x8000, shiftedOut[21] = 0x8000;

  struct Case {
    const char* what;
    const platform::IdentifyBlock& block;
    std::int32_t code;
  } cases[] = {
      {"all zero", zero, 0},
      {"only w1 = 1", cylinder, 65536},
      {"SATA disk", ata, 1079295922},
      {"every word 0xFFFF", allOnes, 1966046},
      {"sign bit", highBit, INT32_MIN},
      {"geometry shifted out", shiftedOut, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(commands::featureCodeOf(c.block), c.code) << c.what;
}

TEST(DiskFeatureCode, NvmeStringsCountAsAnAtaDiskWouldShowThem) {
  platform::IdentifyBlock nvme = platform::identifyBlockFromNvme("S4EWNX0R123456", "2B2QEXM7", "Samsung SSD 970 EVO Plus 500GB");
  EXPECT_EQ(commands::featureCodeOf(nvme), 538907);
}

TEST(DiskFeatureCode, IdentifyAnswersAsTheDisksSendThemGiveTheCodesOfTheirWords) {
  // The SATA disk above as it answers IDENTIFY: 512 bytes of little-endian
  // words, each string's character pairs swapped.
  std::vector<std::uint8_t> ata(512, 0);
  auto word = [&](std::size_t i, std::uint16_t v) {
    ata[2 * i] = static_cast<std::uint8_t>(v);
    ata[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto text = [&](std::size_t first, std::size_t chars, std::string s) {
    s.resize(chars, ' ');
    for (std::size_t i = 0; i < chars; i += 2) word(first + i / 2, static_cast<std::uint16_t>(static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1])));
  };
  word(0, 0x0040), word(1, 16383), word(3, 16), word(6, 63), word(20, 3), word(22, 4), word(47, 0x8010);
  text(10, 20, "WD-WCC4N1234567");
  text(23, 8, "82.00A82");
  text(27, 40, "WDC WD10EZEX-08WN4A0");
  EXPECT_EQ(commands::featureCodeOf(platform::identifyBlockFromAta(ata)), 1079295922);

  // An NVMe controller's identify answer: ASCII fields, space-padded, at their byte offsets.
  std::vector<std::uint8_t> nvme(4096, 0);
  auto field = [&](std::size_t offset, std::size_t length, std::string s) {
    s.resize(length, ' ');
    std::copy(s.begin(), s.end(), nvme.begin() + static_cast<long>(offset));
  };
  nvme[0] = 0x4D, nvme[1] = 0x14;  // vendor id: outside the strings
  field(4, 20, "S4EWNX0R123456");
  field(24, 40, "Samsung SSD 970 EVO Plus 500GB");
  field(64, 8, "2B2QEXM7");
  nvme[72] = 2;  // recommended arbitration burst: after the firmware field
  EXPECT_EQ(commands::featureCodeOf(platform::identifyBlockFromNvmeController(nvme)), 538907);
  // A cut answer keeps what it holds.
  EXPECT_EQ(platform::identifyBlockFromNvmeController(std::span(nvme).first(31)),
            platform::identifyBlockFromNvme("S4EWNX0R123456", "", "Samsung"));
  EXPECT_EQ(platform::identifyBlockFromNvmeController({}), platform::identifyBlockFromNvme("", "", ""));
}
