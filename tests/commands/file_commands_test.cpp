/*
 * Tests createDirectory, writeFile and copyFile against a real temporary folder. The fixture makes
 * a unique folder for each test with mkdtemp and removes it afterwards. runtime() builds the GBK
 * path the commands take, joined with a backslash, while the checks read the folder back through
 * std::filesystem by UTF-8 names. Failing calls are also checked to leave no files behind.
 */
#include "commands/file_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/gbk.h"

using namespace qelto;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test; the runtime sees it as a GBK path written with "\".
class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable buffer; a null
    // return means no folder was made, and the test stops.
    std::string pattern = (fs::temp_directory_path() / "files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  // remove_all also clears whatever a failed test left inside the folder.
  void TearDown() override { fs::remove_all(root_); }

  // root + "\" + a GBK relative path.
  std::string runtime(std::string_view gbkRelative) const { return root_.string() + "\\" + std::string(gbkRelative); }

  std::set<std::string> namesIn(const fs::path& folder) const {
    std::set<std::string> names;
    // Only direct entries are listed, so files in subfolders are checked by listing those
    // subfolders.
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }

  static std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The file is read in binary mode so that zero bytes and \r\n compare exactly.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static void put(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

  fs::path root_;
};

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

TEST_F(FileCommands, CreateDirectoryWithGbkNames) {
  EXPECT_TRUE(commands::createDirectory(runtime("新建文件夹"_gbk)));
  // Both characters of "運誠" end in the byte of "\"; only the real "\" separates.
  EXPECT_TRUE(commands::createDirectory(runtime("運誠"_gbk)));
  EXPECT_TRUE(commands::createDirectory(runtime("運誠\\子目录"_gbk)));
  EXPECT_TRUE(commands::createDirectory(runtime("運誠/斜杠"_gbk)));
  // The path written with / also created a subfolder of 運誠, so / separates as well as the real \.
  EXPECT_EQ(namesIn(root_), (std::set<std::string>{"新建文件夹", "運誠"}));
  EXPECT_EQ(namesIn(root_ / "運誠"), (std::set<std::string>{"子目录", "斜杠"}));

  EXPECT_FALSE(commands::createDirectory(runtime("新建文件夹"_gbk))) << "exists already";
  // Missing parents are not created; the call fails instead.
  EXPECT_FALSE(commands::createDirectory(runtime("缺少\\下级"_gbk))) << "parent missing";
  EXPECT_FALSE(commands::createDirectory(""));
}

TEST_F(FileCommands, WriteFileCases) {
  put(root_ / "旧文件.txt", "0123456789");
  struct Case {
    const char* what;
    std::string name;
    std::vector<std::string> parts;
    const char* written;  // the file's UTF-8 name when the write succeeds, else null
    std::string expected;
  } cases[] = {
      {"parts in order, empty ones add nothing", runtime("访问官方网站.html"_gbk), {"<meta ", "", "refresh>"},
       "访问官方网站.html", "<meta refresh>"},
      {"an existing file is emptied first", runtime("旧文件.txt"_gbk), {"xy"}, "旧文件.txt", "xy"},
      {"no parts: an empty file", runtime("空.bin"_gbk), {}, "空.bin", ""},
      {"binary bytes", runtime("数据.bin"_gbk), {std::string("\0\xff\r\n", 4)}, "数据.bin", std::string("\0\xff\r\n", 4)},
      {"empty name", "", {"x"}, nullptr, ""},
      {"missing folder", runtime("无此目录\\a.txt"_gbk), {"x"}, nullptr, ""},
      {"a folder", root_.string(), {"x"}, nullptr, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::span<const std::uint8_t>> parts;
    for (const auto& p : c.parts) parts.push_back(bytes(p));
    // The result must be true exactly when the case names a written file.
    EXPECT_EQ(commands::writeFile(c.name, parts), c.written != nullptr) << c.what;
    if (c.written) {
      EXPECT_EQ(contents(root_ / c.written), c.expected) << c.what;
    }
  }
  // The failed cases created no files, and the old file was rewritten in place.
  EXPECT_EQ(namesIn(root_), (std::set<std::string>{"访问官方网站.html", "旧文件.txt", "空.bin", "数据.bin"}));
}

TEST_F(FileCommands, CopyFileKeepsModeAndReplacesTarget) {
  put(root_ / "客户端", "#!/bin/sh\necho hi\n");
  // The mode is set here so the copy can be checked for carrying it over.
  fs::permissions(root_ / "客户端", fs::perms(0755));
  ASSERT_TRUE(commands::createDirectory(runtime("副本"_gbk)));
  // The old target is longer than the source, so any leftover tail would show if the target were
  // not replaced whole.
  put(root_ / "副本" / "客户端_2.0", "an older, longer copy of the program");

  EXPECT_TRUE(commands::copyFile(runtime("客户端"_gbk), runtime("副本\\客户端_2.0"_gbk)));
  EXPECT_EQ(contents(root_ / "副本" / "客户端_2.0"), "#!/bin/sh\necho hi\n");
  EXPECT_EQ(fs::status(root_ / "副本" / "客户端_2.0").permissions(), fs::perms(0755));
  EXPECT_EQ(namesIn(root_ / "副本"), std::set<std::string>{"客户端_2.0"});

  EXPECT_FALSE(commands::copyFile(runtime("无此文件"_gbk), runtime("副本\\x"_gbk))) << "missing source";
  EXPECT_FALSE(commands::copyFile(runtime("副本"_gbk), runtime("x"_gbk))) << "a folder is no file";
  EXPECT_FALSE(commands::copyFile(runtime("客户端"_gbk), runtime("无此目录\\x"_gbk))) << "missing target folder";
  EXPECT_FALSE(commands::copyFile(runtime("客户端"_gbk), runtime("副本"_gbk))) << "target is a folder";
  // After the four failures, the target folder still holds only the earlier copy.
  EXPECT_EQ(namesIn(root_ / "副本"), std::set<std::string>{"客户端_2.0"}) << "nothing left behind";
  EXPECT_EQ(namesIn(root_), (std::set<std::string>{"客户端", "副本"}));
}
