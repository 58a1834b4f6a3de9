#include "commands/text_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/gbk.h"

using namespace qelto;
using namespace qelto::commands;

namespace {

// 癆 is B0 41 ("A" as trail byte), 癮 is B0 61 ("a"), 確 is B4 5F ("_"),
// 啊 is B0 A1: searches must never start on their second byte. (Strings are
// made from these views: clang 14 crashes on a std::string variable
// initialised straight from a literal operator call.)
constexpr std::string_view kKai = "癆"_gbk, kKaiLower = "癮"_gbk, kQue = "確"_gbk, kA = "啊"_gbk;
constexpr std::string_view kExePath = "C:\\游戏\\qelto.EXE"_gbk, kLnkPath = "C:\\游戏\\qelto.lnk"_gbk,
                           kChinese = "中文"_gbk;
const std::string kHex32 = "0123456789abcdef0123456789ABCDEF";

TEST(MidText, CutsBytes) {
  struct Case {
    std::string text;
    std::int64_t start, length;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {kHex32, 9, 16, "89abcdef01234567"},
      {kHex32, 30, 16, "DEF"},
      {kHex32, 1, 32, kHex32},
      {kHex32, 32, 1, "F"},
      {kHex32, 0, 16, ""},
      {kHex32, 33, 16, ""},
      {kHex32, -5, 16, ""},
      {kHex32, 5, 0, ""},
      {kHex32, 5, -1, ""},
      {"", 1, 1, ""},
      {kHex32, 1, INT64_MAX, kHex32},
      {kHex32, INT64_MIN, 3, ""},
      // Byte-wise: a cut may split a two-byte character.
      {std::string(kChinese), 2, 2, "\xD0\xCE"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(midText(c.text, c.start, c.length), c.expected) << c.start << " " << c.length;
}

TEST(FindText, Positions) {
  struct Case {
    std::string text, sought;
    std::optional<std::int64_t> start;
    bool ignoreCase;
    int expected;
  };
  const std::string kai(kKai), kaiLower(kKaiLower), que(kQue), a(kA);
  const std::vector<Case> cases = {
      {"a_b", "_", {}, false, 2},
      {"ab", "_", {}, false, -1},
      {"a_b", "_", 3, false, -1},
      {"a_b", "_", 2, false, 2},
      {"a_b", "_", 0, false, 2},
      {"a_b", "_", -7, false, 2},
      {"a_b", "_", 99, false, -1},
      {"abcabc", "c", 4, false, 6},
      {"abc", "abcd", {}, false, -1},
      // Empty sought: 1 while bytes are left.
      {"abc", "", {}, false, 1},
      {"abc", "", 3, false, 1},
      {"abc", "", 4, false, -1},
      {"", "", {}, false, -1},
      // GBK lead bytes are never split: the trail byte is not found alone.
      {que, "_", {}, false, -1},
      {que + "_", "_", {}, false, 3},
      {"x" + que + "_", "_", {}, false, 4},
      {kai, "A", {}, false, -1},
      {kai, "a", {}, true, -1},
      {a + a, "\xA1\xB0", {}, false, -1},
      {a + a, a, {}, false, 1},
      {a + a, a, 2, false, -1},  // starting inside a character steps from there
      {a + a, a, 3, false, 3},
      {"x" + a, a, {}, false, 2},
      // Case folding applies to single-byte letters only.
      {"Game.EXE", ".exe", {}, false, -1},
      {"Game.EXE", ".exe", {}, true, 5},
      {"GAME.exe", "game", {}, true, 1},
      {kai, kaiLower, {}, true, -1},
      {kaiLower + "X", kaiLower + "x", {}, true, 1},
      // A lead byte as the last byte ends the search.
      {"a\x81", "b", {}, false, -1},
      {"a\x81", "\x81", {}, false, 2},
      {"\x81", "a", {}, false, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(findText(c.text, c.sought, c.start, c.ignoreCase), c.expected)
        << "'" << c.text << "' '" << c.sought << "' " << c.start.value_or(-999) << " " << c.ignoreCase;
}

TEST(ReplaceText, Replacements) {
  struct Case {
    std::string text, old, replacement;
    std::optional<std::int64_t> start, count;
    bool caseSensitive;
    std::string expected;
  };
  const std::string que(kQue), a(kA);
  const std::vector<Case> cases = {
      {"qelto.exe", ".exe", ".bak", {}, {}, true, "qelto.bak"},
      {"qelto.EXE", ".exe", ".bak", {}, {}, true, "qelto.EXE"},
      {"qelto.EXE", ".exe", ".bak", {}, {}, false, "qelto.bak"},
      {"qelto.exe", ".exe", ".bak", {}, {}, false, "qelto.bak"},
      {"a.exe.EXE", ".exe", "", {}, {}, false, "a"},
      {"aXbXcX", "x", "-", {}, {}, false, "a-b-c-"},
      {"aXbXcX", "X", "-", {}, 1, true, "a-bXcX"},
      {"aXbXcX", "X", "-", {}, 2, true, "a-b-cX"},
      {"aXbXcX", "X", "-", {}, -1, true, "a-b-c-"},
      {"aXbXcX", "X", "-", {}, -5, true, "a-b-c-"},
      {"aXbXcX", "X", "-", {}, 0, true, "aXbXcX"},
      {"aXbXcX", "X", "-", 3, {}, true, "aXb-c-"},
      {"aXbXcX", "X", "-", 0, {}, true, "a-b-c-"},
      {"aXbXcX", "X", "-", 7, {}, true, "aXbXcX"},
      {"aaaa", "aa", "a", {}, {}, true, "aa"},
      {"abc", "", "-", {}, {}, true, "abc"},
      {"", "a", "-", {}, {}, true, ""},
      {"abc", "abcd", "-", {}, {}, true, "abc"},
      // Two-byte characters are stepped over whole.
      {que + "_", "_", "!", {}, {}, true, que + "!"},
      {a + a, "\xA1\xB0", "!", {}, {}, true, a + a},
      {"x" + a + "x", a, "y", {}, {}, true, "xyx"},
      {std::string(kExePath), ".exe", ".lnk", {}, {}, false, std::string(kLnkPath)},
      // A lead byte as the last byte is copied alone.
      {"a\x81", "a", "b", {}, {}, true, "b\x81"},
      {"a\x81", "\x81", "b", {}, {}, true, "ab"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(replaceText(c.text, c.old, c.replacement, c.start, c.count, c.caseSensitive), c.expected)
        << "'" << c.text << "' '" << c.old << "' " << c.start.value_or(-999) << " " << c.count.value_or(-999);
}

// The command routines with the calling convention: omitted trailing
// arguments are all-zero triples or simply not counted.
struct Owned {
  TypedValue value{};
  ~Owned() { releaseValue(value); }
};

TEST(TextCommandRoutines, CallingConvention) {
  Owned text{makeText(newText("qelto.EXE"))}, old{makeText(newText(".exe"))}, repl{makeText(newText(".lnk"))};
  {
    Owned r;
    TypedValue args[] = {text.value, old.value, repl.value, {}, {}, {}};
    ReplaceText(&r.value, 6, args);
    ASSERT_EQ(r.value.type, type::kText);
    EXPECT_EQ(textOf(r.value), "qelto.lnk");
  }
  {
    Owned r;
    TypedValue args[] = {text.value, old.value, repl.value, makeInt(1), makeInt(-1), makeBool(true)};
    ReplaceText(&r.value, 6, args);
    EXPECT_EQ(textOf(r.value), "qelto.EXE");
  }
  {
    Owned r;  // the replacement left out deletes
    TypedValue args[] = {text.value, old.value};
    ReplaceText(&r.value, 2, args);
    EXPECT_EQ(textOf(r.value), "qelto");
  }
  {
    TypedValue r{};
    TypedValue args[] = {text.value, old.value, {}, {}};
    FindText(&r, 4, args);
    EXPECT_EQ(r.type, type::kInt);
    EXPECT_EQ(static_cast<std::int32_t>(r.low), -1);
    args[3] = makeBool(true);
    FindText(&r, 4, args);
    EXPECT_EQ(static_cast<std::int32_t>(r.low), 6);
    args[2] = makeInt(7);
    FindText(&r, 4, args);
    EXPECT_EQ(static_cast<std::int32_t>(r.low), -1);
  }
  {
    Owned r;
    TypedValue args[] = {text.value, makeInt(3), makeInt(100)};
    MidText(&r.value, 3, args);
    EXPECT_EQ(textOf(r.value), "lto.EXE");
  }
  {
    Owned r;  // an empty result is an empty text, never none
    TypedValue args[] = {text.value, makeInt(0), makeInt(4)};
    MidText(&r.value, 3, args);
    ASSERT_EQ(r.value.type, type::kText);
    ASSERT_NE(pointerOf(r.value), nullptr);
    EXPECT_EQ(textOf(r.value), "");
  }
}

}  // namespace
