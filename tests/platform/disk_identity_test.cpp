/*
 * Tests that 512-byte identify answers become blocks of 16-bit words, that NVMe serial, firmware
 * and model strings land where an ATA answer keeps them, and that the first fixed disk is found in
 * a fake sysfs tree. FakeSystem makes a fresh temporary root with block and dev directories before
 * each test and removes it after. disk() adds an entry whose removable file, device directory and
 * serial, model and firmware files describe it, and identify() runs the search against that root,
 * so one test can add disks and search again.
 */
#include "platform/disk_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qelto;
namespace fs = std::filesystem;

namespace {

// A stand-in for /sys/block and /dev; no device nodes, so only what the
// kernel publishes in sysfs can identify a disk.
class FakeSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "disks-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the created directory's name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "block");
    fs::create_directories(root_ / "dev");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Without device only the removable file is written, as for a loop device; a device without
  // serial gets an empty device directory.
  void disk(const std::string& name, bool device, const char* removable, const char* serial = nullptr) {
    fs::path d = root_ / "block" / name;
    fs::create_directories(d);
    std::ofstream(d / "removable") << removable << "\n";
    if (!device) return;
    fs::create_directories(d / "device");
    if (serial) {
      std::ofstream(d / "device" / "serial") << serial << "\n";
      std::ofstream(d / "device" / "model") << "Model " << serial << "\n";
      std::ofstream(d / "device" / "firmware_rev") << "1.0\n";
    }
  }

  std::optional<platform::IdentifyBlock> identify() {
    return platform::identifyFirstFixedDisk((root_ / "block").string(), (root_ / "dev").string());
  }

  fs::path root_;
};

}  // namespace

TEST(IdentifyBlock, AtaAnswerWordsAreLittleEndian) {
  std::uint8_t answer[512] = {};
  // Word n is bytes 2n and 2n+1, low byte first: 0xFF, 0x3F make 0x3FFF = 16383.
  answer[2] = 0xFF, answer[3] = 0x3F;  // word 1: 16383 cylinders
  answer[20] = 'W', answer[21] = 'D';  // word 10: serial "DW" as stored, "WD" read back
  platform::IdentifyBlock block = platform::identifyBlockFromAta(answer);
  EXPECT_EQ(block[1], 16383u);
  EXPECT_EQ(block[10], 'D' << 8 | 'W');
  EXPECT_EQ(block[0], 0u);
}

TEST(IdentifyBlock, NvmeStringsAtAtaPositionsSpacePadded) {
  // Strings fill serial words 10–19, firmware 23–26 and model 27–46, first character in each
  // word's high byte, padded with spaces; words outside those ranges, such as 20 and 47, stay 0.
  platform::IdentifyBlock block = platform::identifyBlockFromNvme("S1", "FW", "M");
  EXPECT_EQ(block[10], 'S' << 8 | '1');
  EXPECT_EQ(block[11], 0x2020u);
  EXPECT_EQ(block[19], 0x2020u);
  EXPECT_EQ(block[23], 'F' << 8 | 'W');
  EXPECT_EQ(block[26], 0x2020u);
  EXPECT_EQ(block[27], 'M' << 8 | ' ');
  EXPECT_EQ(block[46], 0x2020u);
  EXPECT_EQ(block[20], 0u);
  EXPECT_EQ(block[47], 0u);
}

// nvme2n1 wins over nvme10n1 because 2 comes before 10, not by plain name order; loop0 has no
// device and sr0 is removable.
TEST_F(FakeSystem, FirstFixedDiskInKernelOrder) {
  disk("loop0", false, "0");
  disk("sr0", true, "1");
  disk("nvme10n1", true, "0", "SERIAL-TEN");
  disk("nvme2n1", true, "0", "SERIAL-TWO");
  auto block = identify();
  ASSERT_TRUE(block);
  EXPECT_EQ(*block, platform::identifyBlockFromNvme("SERIAL-TWO", "1.0", "Model SERIAL-TWO"));
}

TEST_F(FakeSystem, NothingToIdentify) {
  EXPECT_FALSE(identify()) << "no disks";
  disk("loop0", false, "0");
  disk("sdb", true, "1", "REMOVABLE");
  EXPECT_FALSE(identify()) << "only loop devices and removable disks";
  disk("sda", true, "0");
  EXPECT_FALSE(identify()) << "an ATA disk whose node cannot be asked";
  EXPECT_FALSE(platform::identifyFirstFixedDisk((root_ / "missing").string(), (root_ / "dev").string()));
}
