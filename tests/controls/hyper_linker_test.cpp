// The hyperlink label against a default web browser of the tests' own: a
// desktop entry in a private XDG data folder whose program records its
// arguments. Each suite runs in a process of its own (the desktop's
// application registry is read once per process).
#include "controls/hyper_linker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "controls/desktop_controls.h"
#include "forms/engine.h"
#include "platform/default_handler.h"
#include "platform/gbk.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "control_forms.h"
#include "live_display.h"
#include "test_dirs.h"

namespace qelto::controls {
namespace {

namespace fs = std::filesystem;
namespace pw = qelto::platform;
using qelto::testing::pumpUntil;
using qelto::testing::run;
using qelto::testing::screenPixel;

// The form and its two link items; every property read, write and OpenLink call below addresses
// the form by kLinkForm and the item by kWebLink or kMailLink.
constexpr std::uint32_t kLinkForm = 0x52010004, kWebLink = 0x16010031, kMailLink = 0x16010032;
constexpr std::int32_t kOwn = 8;  // own property indexes start here
// Each index is the engine's property index, already offset by kOwn, so kCaption is 8, kWebAddress
// is 11 and kBorder is 16.
constexpr std::int32_t kCaption = kOwn + 0, kLinkKind = kOwn + 1, kMailAddress = kOwn + 2, kWebAddress = kOwn + 3,
                       kBorder = kOwn + 8;

// ---- Without a display -------------------------------------------------------------

TEST(ExecArguments, FieldCodesBecomeTheAddressAsOneArgument) {
  // The address holds a command substitution, spaces and double quotes, so every case also checks
  // that it reaches the vector whole, as one element.
  const std::string a = "http://a.b/$(touch x) \"q\"";
  // An empty args vector means execArguments rejected the line. The cases fix these rules: %u, %U
  // and %f become the address; a line without a field code gets it appended; %i, %c and %k vanish;
  // %% becomes %; a repeated %u yields one address; an unterminated quote rejects the whole line.
  struct Case {
    std::string exec;
    std::vector<std::string> args;
  } cases[] = {
      {"browser %u", {"browser", a}},
      {"browser", {"browser", a}},
      {"browser %U --flag", {"browser", a, "--flag"}},
      {"/opt/web/browser %f", {"/opt/web/browser", a}},
      {R"("/opt/my browser/run" --new-window %u)", {"/opt/my browser/run", "--new-window", a}},
      {R"(browser "--title=a \"b\" \$c \\d \`e")", {"browser", "--title=a \"b\" $c \\d `e", a}},
      {"browser %i %c %k %u", {"browser", a}},
      {"browser --class=%c --page=%u", {"browser", "--class=", "--page=" + a}},
      {"browser 100%% %u", {"browser", "100%", a}},
      {"browser %u %u", {"browser", a}},
      {"  browser   %u  ", {"browser", a}},
      {"browser \"unterminated %u", {}},
      {"", {}},
      {"%u", {a}},
  };
  // The exec line is streamed into the failure message so a mismatch names its case.
  for (const Case& c : cases) EXPECT_EQ(pw::execArguments(c.exec, a), c.args) << c.exec;
}

// Kind 1 takes the web address as it is and kind 0 prefixes the mail address with mailto:. An
// empty address gives an empty result rather than a bare scheme, and openAddress refuses the empty
// string.
TEST(ExecArguments, AddressOfEachLinkKind) {
  EXPECT_EQ(linkAddress(1, "m@x.y", "http://w"), "http://w");
  EXPECT_EQ(linkAddress(1, "m@x.y", ""), "");
  EXPECT_EQ(linkAddress(0, "m@x.y", "http://w"), "mailto:m@x.y");
  EXPECT_EQ(linkAddress(0, "", "http://w"), "");
  EXPECT_FALSE(openAddress(""));
}

TEST(ExecArguments, AnAddressWithoutASchemeIsOpenedAsAWebAddress) {
  struct Case {
    const char* address;
    const char* opened;
  } cases[] = {
      {"qelto.test:8080", "http://qelto.test:8080"},
      {"localhost:8080/a?b#c", "http://localhost:8080/a?b#c"},
      {"127.0.0.1:80", "http://127.0.0.1:80"},
      {"www.qelto.test/page", "http://www.qelto.test/page"},
      {"-x", "http://-x"},
      {"http://qelto.test:8080/", "http://qelto.test:8080/"},
      {"HTTPS://qelto.test/", "HTTPS://qelto.test/"},
      {"mailto:player@qelto.test", "mailto:player@qelto.test"},
      {"about:blank", "about:blank"},
      {"web+game:room7", "web+game:room7"},
  };
  for (const Case& c : cases) EXPECT_EQ(withWebScheme(c.address), c.opened) << c.address;
}

// ---- A default browser of the tests' own --------------------------------------------

// Sets up the private XDG folders with the recording browser, registered for
// the given types; must run before anything reads the desktop's registry.
fs::path installRecordingBrowser(const std::vector<std::string>& types) {
  // The process id keeps suites running in separate processes apart, and remove_all clears
  // anything left under the same name.
  fs::path root = fs::temp_directory_path() / ("hyperlink-" + std::to_string(getpid()));
  fs::remove_all(root);
  // data/applications holds the desktop entry and config the mimeapps.list. empty stands in for
  // the system folders, so no installed application is found. records receives the argument files,
  // and cwd becomes the working directory.
  for (const char* d : {"data/applications", "config", "empty", "records", "cwd"}) fs::create_directories(root / d);
  std::string mime;
  for (const std::string& t : types) mime += t + ";";
  // The script path is quoted in Exec, so a space in the source path stays inside one argument.
  // MimeType joins the types with trailing semicolons, for example
  // "text/html;x-scheme-handler/http;".
  std::ofstream(root / "data/applications/qelto-test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recording Browser\nNoDisplay=true\n"
      << "Exec=\"" << (qelto::testing::sourceDir() / "tests/support/record-args.sh").string() << "\" %u\n"
      << "MimeType=" << mime << "\n";
  // Names the recording entry as the default application for each of the given types.
  std::ofstream list(root / "config/mimeapps.list");
  list << "[Default Applications]\n";
  for (const std::string& t : types) list << t << "=qelto-test-browser.desktop\n";
  // Overwrite is 1, so these replace any values inherited from the environment.
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_DATA_DIRS", (root / "empty").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (root / "empty").c_str(), 1);
  // takeRecords reads .args files from this same folder.
  setenv("QELTO_RECORD_DIR", (root / "records").c_str(), 1);
  // A command run through a shell would leave its files here.
  EXPECT_EQ(chdir((root / "cwd").c_str()), 0);
  return root;
}

// The argument vectors the browser was started with, oldest first, each read once.
std::vector<std::vector<std::string>> takeRecords(const fs::path& root) {
  // Only files ending in .args count; anything else in the folder is ignored.
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(root / "records"))
    if (e.path().extension() == ".args") files.push_back(e.path());
  // Sorting by write time puts the oldest launch first.
  std::sort(files.begin(), files.end(), [](const fs::path& x, const fs::path& y) {
    return fs::last_write_time(x) < fs::last_write_time(y);
  });
  std::vector<std::vector<std::string>> out;
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    // Reads the file in binary so the NUL separators survive.
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    // Splits on NUL. For "a\0b\0": start 0, end 1 gives "a", start 2, end 3 gives "b", and start 4
    // equals the size, so the loop stops. A trailing NUL adds no empty argument, while "a\0\0b"
    // gives "a", "" and "b".
    for (std::size_t start = 0; start < all.size();) {
      std::size_t end = all.find('\0', start);
      if (end == std::string::npos) end = all.size();
      args.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    out.push_back(args);
    // Removing the file after reading means a later call returns only newer launches.
    fs::remove(f);
  }
  return out;
}

class LinkTest : public ::testing::Test {
 protected:
  // Called from each suite's SetUpTestSuite with its own types. The browser and environment go in
  // before the forms and controls are loaded.
  static void setUp(const std::vector<std::string>& types) {
    root_ = installRecordingBrowser(types);
    ASSERT_TRUE(qelto::testing::loadControlForms());
    registerDesktopControls();
  }
  void SetUp() override {
    // takeRecords here discards launches left over from an earlier test, so nextRecord sees only
    // this test's.
    ASSERT_TRUE(qelto::testing::loadForm(kLinkForm));
    takeRecords(root_);
  }
  // Destroying every form lets the next SetUp load the link form afresh.
  void TearDown() override { forms::Engine::instance().destroyAllForms(); }

  // The engine takes a 64-bit value as two 32-bit words, so the Text pointer is split into its low
  // and high halves. The text is freed as soon as writeProperty returns.
  static void writeText(std::uint32_t item, std::int32_t index, std::string_view text) {
    Text t = newText(text);
    auto p = reinterpret_cast<std::uintptr_t>(t);
    forms::Engine::instance().writeProperty(kLinkForm, item, index, 0, static_cast<std::uint32_t>(p),
                                            static_cast<std::uint32_t>(static_cast<std::uint64_t>(p) >> 32));
    runtimeFree(t);
  }
  // A negative value is passed as its two's complement, so -3 becomes 0xFFFFFFFD, with the high
  // word 0.
  static void writeWord(std::uint32_t item, std::int32_t index, std::int32_t value) {
    forms::Engine::instance().writeProperty(kLinkForm, item, index, 0, static_cast<std::uint32_t>(value), 0);
  }
  static std::int32_t readWord(std::uint32_t item, std::int32_t index) {
    return static_cast<std::int32_t>(forms::Engine::instance().readProperty(kLinkForm, item, index, 0));
  }
  // OpenLink gets one argument, a reference to the item, and its result is ignored. Whether a
  // browser started is seen only through nextRecord.
  static void openLink(std::uint32_t item) {
    TypedValue ref = makeItemRef(kLinkForm, item);
    TypedValue result{};
    OpenLink(&result, 1, &ref);
  }
  // The next argument vector the browser records.
  static std::vector<std::string> nextRecord() {
    std::vector<std::vector<std::string>> got;
    // Polls for up to 10000 ms. Since takeRecords deletes what it reads, a second launch is caught
    // only if its file already exists at the poll that succeeds.
    EXPECT_TRUE(pumpUntil([&] { return !(got = takeRecords(root_)).empty(); }, 10000)) << "the browser was not started";
    EXPECT_LE(got.size(), 1u) << "started more than once";
    return got.empty() ? std::vector<std::string>{"<none>"} : got.front();
  }

  // Shared by every test in the process and set once by setUp.
  static fs::path root_;
};
fs::path LinkTest::root_;

class HyperLinker : public LinkTest {
 protected:
  static void SetUpTestSuite() {
    // With http, https and mailto handlers registered, every link kind reaches the recording
    // browser directly.
    setUp({"text/html", "x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto"});
  }
};

TEST_F(HyperLinker, HostileAddressesReachTheBrowserAsExactlyOneArgument) {
  // 18 characters of prefix plus 1982 gives a 2000-character address.
  const std::string longAddress = "http://qelto.test/" + std::string(1982, 'a');
  // Addresses without a scheme are opened as web addresses.
  const std::pair<std::string, std::string> addresses[] = {
      {"http://qelto.test/$(touch x)", "http://qelto.test/$(touch x)"},
      {"$(touch x)", "http://$(touch x)"},
      {"`touch x`", "http://`touch x`"},
      {"http://qelto.test/a;touch x", "http://qelto.test/a;touch x"},
      {"a; touch x #", "http://a; touch x #"},
      {"http://qelto.test/it's \"quoted\"", "http://qelto.test/it's \"quoted\""},
      {"'; touch x; '", "http://'; touch x; '"},
      {"http://qelto.test/with space/and%20escape", "http://qelto.test/with space/and%20escape"},
      {"-x.com", "http://-x.com"},
      {"--help", "http://--help"},
      {std::string("http://qelto.test/中文?名=值"_gbk), std::string("http://qelto.test/中文?名=值"_gbk)},
      {std::string("中文.网址"_gbk), std::string("http://中文.网址"_gbk)},
      {"http://qelto.test/a&b|c>x<y", "http://qelto.test/a&b|c>x<y"},
      {"qelto.test:8080", "http://qelto.test:8080"},
      {longAddress, longAddress},
  };
  // The record holds only the address, converted from GBK to UTF-8. Addresses are written in GBK.
  for (const auto& [address, opened] : addresses) {
    writeText(kWebLink, kWebAddress, address);
    openLink(kWebLink);
    EXPECT_EQ(nextRecord(), std::vector<std::string>{gbk::toUtf8(opened)}) << address;
  }
  // cwd/x is what any of the touch x fragments would create if a shell had run the address.
  EXPECT_FALSE(fs::exists(root_ / "cwd/x")) << "an address ran as a command";
  EXPECT_TRUE(fs::is_empty(root_ / "cwd"));
  // OpenLink leaves the visited flag alone.
  EXPECT_FALSE(hyperLinkVisited(forms::Engine::instance().itemWindow(kLinkForm, kWebLink)));
}

TEST_F(HyperLinker, MailLinkOpensMailtoAndAnEmptyAddressNothing) {
  // The mail link's address comes from the loaded form.
  openLink(kMailLink);
  EXPECT_EQ(nextRecord(), std::vector<std::string>{"mailto:player@qelto.test"});
  // With the address cleared, linkAddress yields an empty string, so openAddress returns false and
  // nothing is launched.
  writeText(kMailLink, kMailAddress, "");
  EXPECT_FALSE(openAddress(linkAddress(0, "", "")));
  // Switched to a web link, it opens its web address.
  writeWord(kMailLink, kLinkKind, 1);
  writeText(kMailLink, kWebAddress, "https://qelto.test/");
  openLink(kMailLink);
  EXPECT_EQ(nextRecord(), std::vector<std::string>{"https://qelto.test/"});
}

// The kind is kept within 0..1 and the border within 0..5; for example 9 becomes 5 and -1 becomes
// 0.
TEST_F(HyperLinker, ChoicesAreClampedAndTextsReadBack) {
  struct Case {
    std::int32_t index, written, read;
  } cases[] = {
      {kLinkKind, 7, 1}, {kLinkKind, -3, 0}, {kLinkKind, 0, 0}, {kBorder, 9, 5}, {kBorder, -1, 0}, {kBorder, 2, 2},
  };
  for (const Case& c : cases) {
    writeWord(kWebLink, c.index, c.written);
    EXPECT_EQ(readWord(kWebLink, c.index), c.read) << c.index << " " << c.written;
  }
  writeText(kWebLink, kCaption, "新标题"_gbk);
  EXPECT_EQ(pw::windowText(forms::Engine::instance().itemWindow(kLinkForm, kWebLink)), "新标题"_gbk);
}

// Whether some pixel of the rectangle is close to the colour (0xRRGGBB).
bool areaShows(const pw::Rect& r, std::uint32_t rgb) {
  // Syncing first makes pending drawing reach the server before the capture.
  gdk_display_sync(gdk_display_get_default());
  GdkPixbuf* p = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.left, r.top, r.width(), r.height());
  if (!p) return false;
  bool found = false;
  // The pixel at (x, y) starts at d + y*stride + x*n. Only the first three bytes are read as red,
  // green and blue, so 3 or 4 channels both work.
  int stride = gdk_pixbuf_get_rowstride(p), n = gdk_pixbuf_get_n_channels(p);
  const guchar* d = gdk_pixbuf_get_pixels(p);
  // The shot holds the X server's pixels (scale × scale for each logical one).
  for (int y = 0; y < gdk_pixbuf_get_height(p) && !found; ++y)
    for (int x = 0; x < gdk_pixbuf_get_width(p) && !found; ++x) {
      const guchar* q = d + y * stride + x * n;
      // Allows 24 either way per channel; for 0x0000FF, a pixel of (10, 5, 230) matches.
      auto near = [](int a, int b) { return a - b <= 24 && b - a <= 24; };
      found = near(q[0], static_cast<int>(rgb >> 16)) && near(q[1], static_cast<int>(rgb >> 8 & 0xFF)) &&
              near(q[2], static_cast<int>(rgb & 0xFF));
    }
  g_object_unref(p);
  return found;
}

TEST_F(HyperLinker, ARealClickOpensTheAddressAndTheLinkTurnsVisited) {
  pw::WindowHandle link = forms::Engine::instance().itemWindow(kLinkForm, kWebLink);
  ASSERT_TRUE(link);
  pw::Rect r = pw::screenRect(link);
  constexpr std::uint32_t kBlue = 0x0000FF, kGreen = 0x00C000, kDarkRed = 0x800000;
  // Waits for the first paint before any colour is judged.
  ASSERT_TRUE(pumpUntil([&] { return areaShows(r, kBlue); })) << "the caption is not drawn in NormalColour";
  EXPECT_FALSE(areaShows(r, kGreen));

  // devicePoint turns the logical point into the coordinates xdotool expects.
  auto moveTo = [](int x, int y) { run("xdotool mousemove " + qelto::testing::devicePoint(x, y)); };
  // Hover: the hover colour while the pointer is over it.
  moveTo(r.left + r.width() / 2, r.top + r.height() / 2);
  EXPECT_TRUE(pumpUntil([&] { return hyperLinkHovered(link) && areaShows(r, kGreen); })) << "no hover colour";
  EXPECT_FALSE(areaShows(r, kBlue));

  // The click opens the item's web address from the form.
  run("xdotool click 1");
  EXPECT_EQ(nextRecord(), std::vector<std::string>{"http://qelto.test/home"});
  EXPECT_TRUE(pumpUntil([&] { return hyperLinkVisited(link); }));
  // Hover wins over visited; leaving shows the visited colour.
  EXPECT_TRUE(areaShows(r, kGreen));
  // 60 pixels below the link's bottom puts the pointer outside it.
  moveTo(r.left + r.width() / 2, r.bottom + 60);
  EXPECT_TRUE(pumpUntil([&] { return !hyperLinkHovered(link) && areaShows(r, kDarkRed); })) << "no visited colour";
  EXPECT_FALSE(areaShows(r, kBlue));
  EXPECT_NE(pw::captureWindow(), link) << "the capture outlived the hover";
  // The screenshot is kept for inspection.
  fs::create_directories(qelto::testing::binaryDir() / "test-output");
  pw::saveWindowScreenshot(forms::Engine::instance().formWindow(kLinkForm),
                           (qelto::testing::binaryDir() / "test-output/hyperlinks.png").string());
}

class HyperLinkerFallback : public LinkTest {
 protected:
  // Only text/html is registered, with no scheme handlers.
  static void SetUpTestSuite() { setUp({"text/html"}); }
};

TEST_F(HyperLinkerFallback, WithoutASchemeHandlerTheWebPageApplicationOpensTheAddress) {
  // No handler exists for the http scheme itself, yet the links below still reach the browser
  // registered for text/html.
  EXPECT_FALSE(pw::openWithDefaultHandler("http://qelto.test/"));
  const std::pair<std::string, std::string> addresses[] = {
      {"http://qelto.test/page?a=1&b=2", "http://qelto.test/page?a=1&b=2"},
      {"www.qelto.test/$(touch x)", "http://www.qelto.test/$(touch x)"},
      {"qelto.test:8080", "http://qelto.test:8080"},
      {"-x", "http://-x"},
  };
  for (const auto& [address, opened] : addresses) {
    writeText(kWebLink, kWebAddress, address);
    openLink(kWebLink);
    EXPECT_EQ(nextRecord(), std::vector<std::string>{opened});
  }
  EXPECT_TRUE(fs::is_empty(root_ / "cwd"));
}

}  // namespace
}  // namespace qelto::controls
