// The service commands through the command calling convention: a zeroed
// result record, an argument count, 12-byte typed arguments.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/delay_command.h"
#include "commands/digest_command.h"
#include "commands/disk_feature_code.h"
#include "commands/file_commands.h"
#include "commands/shortcut.h"
#include "frame/values.h"
#include "platform/gbk.h"

using namespace qelto;
namespace fs = std::filesystem;

namespace {

// Owns the runtime memory of a call's arguments and result.
struct Call {
  std::vector<TypedValue> args;
  TypedValue result{};
  ~Call() {
    for (auto& a : args) releaseValue(a);
    releaseValue(result);
  }
  // Each builder appends and returns the call, so chained arguments reach the routine in the order
  // written.
  Call& text(std::string_view s) { return add(makeText(newText(s))); }
  Call& bytes(std::string_view s) { return add(makeBinary(newBinary(s.data(), s.size()))); }
  Call& add(TypedValue v) {
    args.push_back(v);
    return *this;
  }
  // Passes the count and a pointer to the contiguous arguments; the result stays owned by this
  // Call and is released by its destructor.
  TypedValue& run(CommandRoutine routine) {
    routine(&result, static_cast<int>(args.size()), args.data());
    return result;
  }
};

class RoutinesOnFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so the string's own buffer is passed and then holds
    // the created folder's name.
    std::string pattern = (fs::temp_directory_path() / "routines-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  // Removes the folder with everything a test wrote in it.
  void TearDown() override { fs::remove_all(root_); }
  static std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path root_;
};

}  // namespace

TEST(Routines, DataDigestOfByteSets) {
  Call abc;
  TypedValue& r = abc.bytes("abc").run(commands::DataDigest);
  EXPECT_EQ(r.type, type::kText);
  // The digest is 32 lowercase hexadecimal digits; an empty byte set still gets one.
  EXPECT_EQ(textOf(r), "900150983cd24fb0d6963f7d28e17f72");
  Call empty;
  EXPECT_EQ(textOf(empty.bytes("").run(commands::DataDigest)), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Routines, DiskFeatureCodeIsAnInt) {
  Call first, second;
  TypedValue& a = first.run(commands::DiskFeatureCode);
  EXPECT_EQ(a.type, type::kInt);
  // Two separate calls must give the same value.
  EXPECT_EQ(a.low, second.run(commands::DiskFeatureCode).low);
}

TEST(Routines, DelayWithNegativeCountsReturns) {
  for (int ms : {-5, INT_MIN, 0, 1}) {
    Call call;
    call.add(makeInt(ms)).run(commands::Delay);
    // Delay writes no result for any count, negative ones and INT_MIN included, leaving the zeroed
    // type.
    EXPECT_EQ(call.result.type, 0u) << "no result";
  }
}

TEST_F(RoutinesOnFiles, WriteFileWithSeveralByteSets) {
  // The runtime path uses a backslash and GBK text; the check below finds the file under a slash
  // path with a UTF-8 name.
  std::string name = root_.string() + "\\" + std::string("访问.html"_gbk);
  Call call;
  call.text(name).bytes("<meta ").bytes("").bytes("refresh>");
  EXPECT_TRUE(boolOf(call.run(commands::WriteFileCommand)));
  EXPECT_EQ(call.result.type, type::kBool);
  // Byte sets are written one after another, the empty one adding nothing.
  EXPECT_EQ(contents(root_ / "访问.html"), "<meta refresh>");
}

TEST_F(RoutinesOnFiles, FolderAndCopy) {
  std::ofstream(root_ / "a") << "x";
  Call mkdir, again, copy;
  std::string folder = root_.string() + "\\" + std::string("目录"_gbk);
  EXPECT_TRUE(boolOf(mkdir.text(folder).run(commands::CreateDirectoryCommand)));
  // Creating a folder that already exists answers false.
  EXPECT_FALSE(boolOf(again.text(folder).run(commands::CreateDirectoryCommand)));
  EXPECT_TRUE(boolOf(copy.text(root_.string() + "\\a").text(folder + "\\b").run(commands::CopyFileCommand)));
  EXPECT_EQ(contents(root_ / "目录" / "b"), "x");
}

TEST_F(RoutinesOnFiles, ShortcutArgumentsCountOnlyWithFiveArguments) {
  std::string link = root_.string() + "\\s";
  Call four;  // arguments passed, but no fifth argument: not set
  // TypedValue{} stands for an omitted argument.
  four.text(link).text("/bin/true").add(TypedValue{}).text("--flag");
  EXPECT_TRUE(boolOf(four.run(commands::CreateShortcut)));
  // With only four arguments the fourth is ignored, so the flag never reaches the entry.
  EXPECT_EQ(contents(root_ / "s.desktop").find("--flag"), std::string::npos);

  Call five;  // description omitted (all-zero triple), arguments set, working folder omitted
  five.text(link).text("/bin/true").add(TypedValue{}).text("--flag").add(TypedValue{});
  EXPECT_TRUE(boolOf(five.run(commands::CreateShortcut)));
  std::string entry = contents(root_ / "s.desktop");
  // The omitted description and working folder leave their keys out entirely.
  EXPECT_NE(entry.find("Exec=/bin/true --flag\n"), std::string::npos) << entry;
  EXPECT_EQ(entry.find("Comment="), std::string::npos) << entry;
  EXPECT_EQ(entry.find("Path="), std::string::npos) << entry;
}
