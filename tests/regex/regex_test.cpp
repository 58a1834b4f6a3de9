// The regular-expression object: whole-text matching over GBK bytes, case
// folding, invalid patterns and the matcher's complexity limit.
#include "regex/regex.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gbk.h"

namespace qelto::regex {
namespace {

// The client's web-address pattern, exactly as it stands (the "&amp;" inside
// the character classes included).
constexpr std::string_view kWebAddress =
    R"re(((http|ftp|https):\/\/)?[\w\-_]+(\.[\w\-_]+)+([\w\-\.,@?^=%&amp;:/~\+#]*[\w\-\@?^=%&amp;/~\+#])?)re";

// The second argument false compiles the pattern to ignore case, and match() must cover the whole
// subject. "localhost" fails because the pattern needs at least one dot followed by name
// characters. "qelto.com." fails because the optional tail cannot end in a dot.
TEST(Regex, WebAddressPatternCaseInsensitive) {
  Expression e;
  ASSERT_TRUE(e.compile(kWebAddress, false));
  struct Case {
    std::string subject;
    bool matches;
  } cases[] = {
      {"www.qelto.com", true},
      {"qelto.com", true},
      {"http://www.qelto.com", true},
      {"https://a.b", true},
      {"ftp://files.qelto.com/pub/x.zip", true},
      {"http://www.qelto.com/path/page.html?a=1&b=2", true},
      {"qelto.localhost:8400/go.asp?id=7#top", true},
      {"http://127.0.0.1:8400/", true},
      {"HTTP://WWW.QELTO.COM/A", true},
      {"Www.Qelto.Com", true},
      {"localhost", false},
      {"http://localhost", false},
      {"http://", false},
      {"https://", false},
      {"ftp://", false},
      {"", false},
      {"qelto.com.", false},
      {"a link here.com", false},
      {"javascript:void(0)", false},
      {"mailto:a@b.com", false},
      {"gopher://a.b", false},
      {std::string("中文.com"_gbk), false},
      {std::string("qelto.com/中文"_gbk), false},
      {std::string("qelto.com\n"), false},
  };
  // Each subject is printed on failure so that the failing case can be named.
  for (const Case& c : cases) EXPECT_EQ(e.match(c.subject), c.matches) << c.subject;
}

// When compile()'s second argument is true or left out, case matters; only false folds case.
TEST(Regex, CaseFoldingOnlyWhenAsked) {
  Expression sensitive, omitted, folding;
  ASSERT_TRUE(sensitive.compile("abc", true));
  ASSERT_TRUE(omitted.compile("abc"));
  ASSERT_TRUE(folding.compile("abc", false));
  EXPECT_FALSE(sensitive.match("ABC"));
  EXPECT_FALSE(omitted.match("ABC"));
  EXPECT_TRUE(folding.match("ABC"));
  EXPECT_TRUE(folding.match("aBc"));
  EXPECT_FALSE(folding.match("xabc")) << "the whole text must match";
  EXPECT_FALSE(folding.match("abcx"));
}

TEST(Regex, EmptySubjectMatchesOnlyWhatAcceptsEmpty) {
  Expression star, plus, empty;
  ASSERT_TRUE(star.compile("a*"));
  ASSERT_TRUE(plus.compile("a+"));
  // An empty pattern matches only empty text.
  ASSERT_TRUE(empty.compile(""));
  EXPECT_TRUE(star.match(""));
  EXPECT_FALSE(plus.match(""));
  EXPECT_TRUE(empty.match(""));
  EXPECT_FALSE(empty.match("a"));
}

// A fresh Expression whose compile failed reports nothing compiled, and match() is false even for
// "".
TEST(Regex, InvalidPatternsGiveFalseAndKeepThePreviousExpression) {
  for (std::string_view bad : {"(abc", "abc)", "[a-", "a{2,1}", "*a", "\\", "(?<", "a**?+"}) {
    Expression fresh;
    EXPECT_FALSE(fresh.compile(bad)) << bad;
    EXPECT_FALSE(fresh.compiled());
    EXPECT_FALSE(fresh.match("abc")) << "matching with nothing compiled";
    EXPECT_FALSE(fresh.match(""));
  }
  // A failed compile on an expression that was already compiled leaves the old pattern in use.
  Expression kept;
  ASSERT_TRUE(kept.compile("ab+"));
  EXPECT_FALSE(kept.compile("(ab"));
  EXPECT_TRUE(kept.match("abbb")) << "a failed compile replaces nothing";
}

// The character "文" in GBK takes two bytes, and the checks below show the matcher treats each byte
// as one character.
TEST(Regex, DoubleByteCharactersAreMatchedByteByByte) {
  const std::string wen("文"_gbk);
  ASSERT_EQ(wen.size(), 2u);
  Expression word, two, one;
  ASSERT_TRUE(word.compile("\\w+"));
  ASSERT_TRUE(two.compile(".."));
  ASSERT_TRUE(one.compile("."));
  EXPECT_FALSE(word.match(wen)) << "bytes from 0x80 up are no word characters";
  EXPECT_TRUE(word.match("abc_9"));
  // Because "." takes a single byte, two dots match the two-byte character and one dot does not.
  EXPECT_TRUE(two.match(wen));
  EXPECT_FALSE(one.match(wen));
  // Case folding leaves bytes from 0x80 up alone.
  Expression folded;
  ASSERT_TRUE(folded.compile(std::string("a") + wen, false));
  EXPECT_TRUE(folded.match(std::string("A") + wen));
  std::string other = wen;
  // XOR with 0x20 flips the bit that separates ASCII upper and lower case. The changed byte must
  // therefore not match.
  other[1] = static_cast<char>(other[1] ^ 0x20);
  EXPECT_FALSE(folded.match(std::string("A") + other));
}

// match()'s second argument turns on line mode, so ^ and $ also match next to "\n".
TEST(Regex, LineModeLetsAnchorsMatchAtLineBreaks) {
  Expression e;
  ASSERT_TRUE(e.compile("a\\n^b$"));
  EXPECT_TRUE(e.match("a\nb", true));
  EXPECT_FALSE(e.match("a\nb", false));
}

// With no "b", the nested quantifier on 20000 "a"s could backtrack without end. match() returns
// false once the limit is reached.
TEST(Regex, CatastrophicBacktrackingStopsAtTheComplexityLimit) {
  Expression e;
  ASSERT_TRUE(e.compile("(a+)+b"));
  const std::string subject(20000, 'a');
  // Without the limit this would run for longer than the universe has left.
  EXPECT_FALSE(e.match(subject));
  EXPECT_TRUE(e.match(std::string(30, 'a') + "b")) << "the expression stays usable";
}

}  // namespace
}  // namespace qelto::regex
