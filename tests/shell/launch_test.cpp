// The launch values and the shell's pure subroutines.
#include <gtest/gtest.h>

#include <string>

#include "commands/datetime_commands.h"
#include "forms/client/client_data.h"
#include "platform/gbk.h"
#include "pictures/picture.h"
#include "pictures/pixels.h"
#include "shell/launch.h"
#include "shell/program_icon.h"
#include "shell/subroutines.h"

namespace qelto::shell {
namespace {

// One second as a fraction of a day, since composeDateTime counts time in days of 86400 seconds;
// for example base - 2 * kSecond is two seconds before the base.
constexpr double kSecond = 1.0 / 86400.0;

// Dereferences the optional without checking it, so every call must name a date-time that
// composeDateTime accepts.
double at(int year, int month, int day, int hour, int minute, int second) {
  return *commands::composeDateTime({year, month, day, hour, minute, second});
}

// Each case traces the existing bias comment: one second before the base gives -1 + 0.5 = -0.5,
// which truncates to 0; two seconds before gives -1.5, which truncates to -1; midnight gives
// -28800 + 0.5, which truncates to -28799.
TEST(UnixSecondsTest, CountsFromEightOClockAndTruncatesTowardZero) {
  const double base = at(1970, 1, 1, 8, 0, 0);
  struct Case {
    double t;
    std::int64_t seconds;
  };
  const Case cases[] = {
      {base, 0},
      {base - kSecond, 0},  // the interval's half-second bias, then truncation toward zero
      {base - 2 * kSecond, -1},
      {base + kSecond, 1},
      {at(2023, 11, 15, 6, 13, 20), 1700000000},
      {at(1970, 1, 1, 0, 0, 0), -28799},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnixSeconds(c.t), c.seconds) << c.t;
  }
}

TEST(UnixSecondsTest, OptionalArgumentsPassedTrueOrFalse) {
  // The second argument switches between seconds (true or unset) and milliseconds (false, times
  // 1000). The third argument set to false counts from midnight rather than eight o'clock, which
  // adds 28800 seconds (eight hours).
  const double t = at(2023, 11, 15, 6, 13, 20);
  EXPECT_EQ(UnixSeconds(t, true, true), 1700000000);
  EXPECT_EQ(UnixSeconds(t, std::nullopt, false), 1700000000 + 28800);
  EXPECT_EQ(UnixSeconds(t, false), 1700000000000);
  EXPECT_EQ(UnixSeconds(t, false, false), (1700000000LL + 28800) * 1000);
}

TEST(LaunchValuesTest, TerminalIdIsTheMiddleOfTheMachineDigest) {
  // MD5 of "<code>qelto#", characters 9 to 24.
  EXPECT_EQ(terminalIdFor(0, "qelto"), "37bbd61642cbe70b");
  EXPECT_EQ(terminalIdFor(-1234567, "qelto"), "19e513ed45abda2f");  // the minus sign is digested
  EXPECT_EQ(terminalIdFor(2147483647, "qelto"), "85a62a30bb2dad62");
}

// Texts set through shellState() are released after each test so that values from one test do not
// carry into the next.
class LaunchStateTest : public ::testing::Test {
 protected:
  void TearDown() override { releaseShellTexts(); }
};

// The expectations tie the fields together: launchTime matches the UnixSeconds result for the same
// clock, and terminalId matches terminalIdFor(0, "qelto"). The address is the site host, the fixed
// client path, then tid, time, sign and version in that order.
TEST_F(LaunchStateTest, ComputesEveryLaunchFieldForMachineCodeZero) {
  ShellState& s = shellState();
  setText(s.platformWord, "qelto");
  computeLaunchValues(s, 0, at(2023, 11, 15, 6, 13, 20));
  const std::string host = std::string(siteHostPrefix()) + "qelto" + std::string(siteHostSuffix());
  EXPECT_EQ(textView(s.siteHost), host);
  EXPECT_EQ(textView(s.clientTitle), "qeltoVantor微端"_gbk);
  EXPECT_EQ(textView(s.clientVersion), "2.0");
  EXPECT_EQ(textView(s.signKey), "qelto#qpwzrt518");
  EXPECT_EQ(textView(s.launchTime), "1700000000");
  EXPECT_EQ(textView(s.terminalId), "37bbd61642cbe70b");
  EXPECT_EQ(textView(s.launchSign), "b4ff2f810e115719f9649a4889203a27");
  EXPECT_EQ(textView(s.launchAddress), host +
                                           "/diy/vant/client/?tid=37bbd61642cbe70b&time=1700000000"
                                           "&sign=b4ff2f810e115719f9649a4889203a27&version=2.0");
}

TEST_F(LaunchStateTest, ClockBeforeTheBaseGivesANegativeTimeInTheAddress) {
  ShellState& s = shellState();
  setText(s.platformWord, "qelto");
  // A clock two seconds before the base gives -1, as in the UnixSeconds cases, and the sign is
  // recomputed from terminalId, signKey and that time text.
  computeLaunchValues(s, -5, at(1970, 1, 1, 7, 59, 58));
  EXPECT_EQ(textView(s.launchTime), "-1");
  EXPECT_EQ(textView(s.launchSign), launchSignFor(textView(s.terminalId), "qelto#qpwzrt518", "-1"));
  EXPECT_NE(std::string(textView(s.launchAddress)).find("&time=-1&sign="), std::string::npos);
}

// Any address that is not exactly one of the six command addresses gives "no": the match is
// case-sensitive, and leading, trailing or extra characters and near-miss names all fail.
TEST(ClassifyPageCommandTest, OnlyTheExactAddressesAreCommands) {
  struct Case {
    std::string_view address, name;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"javascript:veryqelto_max", "max"},
      {"javascript:veryqelto_min", "min"},
      {"javascript:veryqelto_full", "full"},
      {"javascript:veryqelto_hiddon", "hiddon"},
      {"javascript:veryqelto_exit", "exit"},
      {"javascript:veryqelto_refresh", "refresh"},
      {"javascript:VERYQELTO_FULL", "no"},
      {"JAVASCRIPT:veryqelto_full", "no"},
      {"javascript:veryqelto_full;", "no"},
      {" javascript:veryqelto_full", "no"},
      {"javascript:veryqelto_hidden", "no"},
      {"javascript:veryqelto_", "no"},
      {"http://qelto.localhost:8400/game/s1/go.asp", "no"},
      {"", "no"},
      {"javascript:veryqelto_full\0x"sv, "full"},  // a text ends at its terminator
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyPageCommand(c.address), c.name) << c.address;
  }
}

// A name without ".exe" gets "_2.0" appended. Where ".exe" occurs, "_2.0" goes before each
// occurrence across the whole path, directories included. The match is case-sensitive, so the
// upper-case path comes back unchanged.
TEST(CopyPathTest, VersionGoesIntoTheNameSoTheCopyNeverAsksAgain) {
  struct Case {
    std::string_view path, name, copy;
  };
  const Case cases[] = {
      {"/d/qelto-client", "qelto-client", "/d/qelto-client_2.0"},
      {"/d/qelto.exe", "qelto.exe", "/d/qelto_2.0.exe"},
      {"/d/a.exe.x/qelto.exe", "qelto.exe", "/d/a_2.0.exe.x/qelto_2.0.exe"},  // over the whole path
      {"/d/QELTO.EXE", "QELTO.EXE", "/d/QELTO.EXE"},  // its own name: the copy asks again
  };
  for (const Case& c : cases) {
    EXPECT_EQ(copyPathFor(c.path, c.name, "2.0"), c.copy) << c.path;
  }
}

// A scheme and a path are both optional, but the text needs at least two names joined by a dot and
// must match as a whole.
TEST(IsWebAddressTest, NameDotNameWithOrWithoutSchemeAndPath) {
  struct Case {
    std::string_view text;
    bool address;
  };
  const Case cases[] = {
      {"www.example.com", true},
      {"http://partner.localhost:8400/outside/", true},
      {"https://a.b/c?d=1&e=2#f", true},
      {"ftp://files.example.org/pub", true},
      {"HTTP://WWW.EXAMPLE.COM", true},  // compiled without case
      {"localhost", false},              // one name, no dot
      {"http://", false},                // a scheme with nothing after it
      {"", false},
      {"点击进入游戏"_gbk, false},
      {"www.example.com is here", false},  // the whole text must match
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWebAddress(c.text), c.address) << c.text;
  }
}

// The first check needs at least 8 bytes so that bytes 1 to 3 (the PNG signature's letters) exist.
// Both pictures are then decoded to RGBA, and the generated PNG must hold exactly the pixels of
// the stored icon constant at 120 by 120.
TEST(ProgramIconTest, PngHoldsTheIconsPixels) {
  std::vector<std::uint8_t> png = programIconPng();
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  pictures::PictureData* fromPng = pictures::DecodePicture(png.data(), png.size());
  std::span<const std::uint8_t> icon = client::constantBytes(constants::kProgramIcon);
  pictures::PictureData* fromIcon = pictures::DecodePicture(icon.data(), icon.size());
  ASSERT_TRUE(fromPng && fromIcon);
  pictures::RgbaImage a, b;
  ASSERT_TRUE(pictures::PicturePixels(*fromPng, a) && pictures::PicturePixels(*fromIcon, b));
  EXPECT_EQ(a.width, 120);
  EXPECT_EQ(a.height, 120);
  EXPECT_EQ(a.rgba, b.rgba);
  pictures::FreePicture(fromPng);
  pictures::FreePicture(fromIcon);
}

}  // namespace
}  // namespace qelto::shell
