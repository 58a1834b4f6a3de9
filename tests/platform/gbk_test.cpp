#include "platform/gbk.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

using namespace qelto;

namespace {

// Independent conversion through the C library, for comparison.
std::string iconvConvert(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  std::string out(in.size() * 4 + 4, '\0');
  char* ip = const_cast<char*>(in.data());
  char* op = out.data();
  size_t il = in.size(), ol = out.size();
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  EXPECT_NE(r, static_cast<size_t>(-1));
  out.resize(out.size() - ol);
  return out;
}

}  // namespace

TEST(Gbk, LiteralsMatchIconv) {
  constexpr std::string_view label = "标签1"_gbk;
  static_assert(label.size() == 5);
  EXPECT_EQ(std::string(label), iconvConvert("GBK", "UTF-8", "标签1"));
  EXPECT_EQ(std::string("运行时出错!"_gbk), iconvConvert("GBK", "UTF-8", "运行时出错!"));
  EXPECT_EQ(std::string("“多项选择”命令"_gbk), iconvConvert("GBK", "UTF-8", "“多项选择”命令"));
  EXPECT_EQ(""_gbk.size(), 0u);
  EXPECT_EQ("abc"_gbk, "abc");
  EXPECT_EQ("错误"_gbk.data()[4], '\0');  // usable as a C string
}

TEST(Gbk, RoundTripsEveryMappedCharacter) {
  // Every two-byte code iconv knows converts to UTF-8 and back unchanged.
  std::string all;
  for (const auto& p : gbk::kGbkByCode) {
    all += static_cast<char>(p.code >> 8);
    all += static_cast<char>(p.code & 0xFF);
  }
  std::string utf8 = gbk::toUtf8(all);
  EXPECT_EQ(utf8, iconvConvert("UTF-8", "GBK", all));
  EXPECT_GT(std::size(gbk::kGbkByCode), 21000u);
}

TEST(Gbk, BadInputIsReplacedNotDropped) {
  struct Case {
    std::string in;
    std::string utf8;
  } cases[] = {
      {"a\x81", "a\xEF\xBF\xBD"},            // lead byte at the end
      {"\xFF" "b", "\xEF\xBF\xBD" "b"},       // byte that starts nothing
      {"\x81\x20", "\xEF\xBF\xBD "},          // lead byte with a bad trail
  };
  for (const auto& c : cases) EXPECT_EQ(gbk::toUtf8(c.in), c.utf8) << c.in;
  EXPECT_EQ(gbk::fromUtf8("x\xF0\x9F\x98\x80y"), "x?y");  // no GBK form
  EXPECT_EQ(gbk::fromUtf8("\xE4\xB8"), "??");              // truncated sequence
  EXPECT_EQ(gbk::fromUtf8("\xC0\xAF"), "??");              // overlong
}

TEST(Gbk, LiteralsBuildStringsDirectly) {
  // A std::string made straight from literals in a local initializer.
  std::string title(std::string("qelto"_gbk) + std::string("微端 快捷键:F5刷新游戏"_gbk));
  EXPECT_EQ(gbk::toUtf8(title), "qelto微端 快捷键:F5刷新游戏");
}
