// The browser control's pure rules: the address a written `url` opens, the
// progress percentage, the text-size steps, the `javascript:` question.
#include <gtest/gtest.h>

#include "controls/html_viewer_address.h"
#include "controls/html_viewer_script.h"

namespace qelto::controls {
namespace {

// Written text is trimmed of surrounding spaces first, as "  host/page  " shows, and text that
// ends up empty opens nothing. A leading host:port such as "qelto.localhost:8400" is not taken for
// a scheme, while "about:" and similar prefixes are kept in either letter case.
TEST(BrowserAddress, SchemeLessAddressesOpenAsWebAddressesOthersKeepTheirScheme) {
  struct Case {
    const char* written;
    const char* opened;
  } cases[] = {
      {"qelto.localhost:8400/diy/vant/client/?tid=0123&time=5&sign=ab&version=2.0",
       "http://qelto.localhost:8400/diy/vant/client/?tid=0123&time=5&sign=ab&version=2.0"},
      {"www.example.test", "http://www.example.test"},
      {"127.0.0.1:8080/a?b=c://d", "127.0.0.1:8080/a?b=c://d"},  // "://" anywhere: left alone
      {"https://example.test/x", "https://example.test/x"},
      {"about:blank", "about:blank"},
      {"ABOUT:blank", "ABOUT:blank"},
      {"data:text/html,<p>x</p>", "data:text/html,<p>x</p>"},
      {"file:///tmp/page.html", "file:///tmp/page.html"},
      {"javascript:veryqelto_max", "javascript:veryqelto_max"},
      {"mailto:someone@example.test", "mailto:someone@example.test"},
      {"  host/page  ", "http://host/page"},
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(browserOpenAddress(c.written), c.opened) << c.written;
}

// A few traced values. 2/3 is 66.67, rounded to 67. 1/201 is 0.497, rounded to 0. 1/200 is exactly
// 0.5, giving 1, and -1/200 gives -1, so halves round away from zero. A maximum of 0 gives 100
// whatever the progress. 2147483647 × 100 / 1 does not fit in 32 bits, and the result is -1.
TEST(BrowserProgress, PercentRoundsLikeMulDivAndAZeroMaximumIsDone) {
  struct Case {
    std::int32_t progress, maximum, percent;
  } cases[] = {
      {0, 0, 100},       {12345, 0, 100},  {-5, 0, 100},       {0, 10000, 0},     {5000, 10000, 50},
      {1, 200, 1},       {1, 201, 0},      {2, 3, 67},         {1, 3, 33},        {-1, 200, -1},
      {-2, 3, -67},      {2, -3, -67},     {10000, 10000, 100}, {2147483647, 2147483647, 100},
      {2147483647, 1, -1},  // overflow
  };
  for (const Case& c : cases)
    EXPECT_EQ(browserProgressPercent(c.progress, c.maximum), c.percent) << c.progress << "/" << c.maximum;
}

TEST(BrowserTextSize, StepsAreClampedAndTwoIsFullSize) {
  // The steps run from 0 to 4: anything above 4 is treated as 4 and anything below 0 as 0.
  EXPECT_EQ(browserClampFontSize(7), 4);
  EXPECT_EQ(browserClampFontSize(-3), 0);
  EXPECT_EQ(browserTextScale(2), 1.0);
  EXPECT_EQ(browserTextScale(7), browserTextScale(4));
  EXPECT_EQ(browserTextScale(-3), browserTextScale(0));
  // Each step scales the text larger than the step before it.
  for (int i = 0; i < 4; ++i) EXPECT_LT(browserTextScale(i), browserTextScale(i + 1));
}

TEST(BrowserScript, OnlyPromptsCarryingTheRunTokenAreQuestions) {
  const std::string& source = browserScriptSource();
  // The token is the prompt's message; it is in the source once, where the script asks.
  std::size_t at = source.find("qelto-browser-");
  ASSERT_NE(at, std::string::npos);
  // The token runs from its prefix up to the quote that closes it in the script source.
  std::string token = source.substr(at, source.find('\'', at) - at);
  // The 14 characters of "qelto-browser-" followed by 32 more.
  EXPECT_EQ(token.size(), 14u + 32u);
  // A prompt whose message is exactly the token is a question, and its default text comes back as
  // the address.
  EXPECT_EQ(browserAddressQuestion(token, "veryqelto_max"), "veryqelto_max");
  // The bare prefix, the token with anything added, and every other prompt are ordinary prompts.
  EXPECT_EQ(browserAddressQuestion("qelto-browser-", "x"), std::nullopt);
  EXPECT_EQ(browserAddressQuestion(token + " ", "x"), std::nullopt);
  EXPECT_EQ(browserAddressQuestion("Your name?", "x"), std::nullopt);
}

}  // namespace
}  // namespace qelto::controls
