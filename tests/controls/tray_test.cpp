// The form window's tray icon and tray menu against real notification areas:
// the tests' own StatusNotifier watcher and host on a session bus, trayer
// (XEmbed) on the X server, and neither.
#include "controls/tray.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "forms/engine.h"
#include "forms/frame_binding.h"
#include "frame/runtime.h"
#include "platform/gbk.h"
#include "platform/message_queue.h"
#include "platform/popup_menu.h"
#include "platform/tray_icon.h"
#include "live_display.h"
#include "control_forms.h"
#include "sni_host.h"
#include "test_dirs.h"

namespace qelto::forms {
namespace {

using qelto::testing::hooks;
using qelto::testing::journal;
namespace pw = qelto::platform;
using qelto::testing::pumpFor;
using qelto::testing::pumpUntil;
using qelto::testing::run;
using qelto::testing::screenPixel;

constexpr std::uint32_t kTrayForm = 0x52010001, kOtherForm = 0x52010002;
constexpr std::uint32_t kTrayMenu = 0x26010001, kShowEntry = 0x26010002;

int count(const std::string& entry) { return qelto::testing::journalCount(entry); }

// An icon file with one 32-bit image per size, each pixel from colour(x, y) as 0xAARRGGBB.
std::vector<std::uint8_t> iconFile(std::vector<int> sizes, const std::function<std::uint32_t(int, int)>& colour) {
  std::vector<std::uint8_t> out;
  auto put16 = [&](std::uint32_t v) { out.push_back(v & 0xFF), out.push_back((v >> 8) & 0xFF); };
  auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  put16(0), put16(1), put16(static_cast<std::uint32_t>(sizes.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
  std::vector<std::uint32_t> lengths;
  for (int s : sizes) {
    auto n = static_cast<std::uint32_t>(s);
    std::uint32_t length = 40 + n * n * 4 + ((n + 31) / 32 * 4) * n;
    out.push_back(static_cast<std::uint8_t>(s)), out.push_back(static_cast<std::uint8_t>(s)), out.push_back(0),
        out.push_back(0);
    put16(1), put16(32), put32(length), put32(offset);
    offset += length;
  }
  for (int s : sizes) {
    auto n = static_cast<std::uint32_t>(s);
    put32(40), put32(n), put32(2 * n), put16(1), put16(32), put32(0), put32(0), put32(0), put32(0), put32(0), put32(0);
    for (int y = s - 1; y >= 0; --y)
      for (int x = 0; x < s; ++x) put32(colour(x, y));
    out.insert(out.end(), ((n + 31) / 32 * 4) * n, 0);
  }
  return out;
}

// Red on the left half, blue on the right; a green first row.
std::uint32_t twoColours(int x, int y) {
  if (y == 0) return 0xFF00FF00;
  return x < 8 ? 0xFFFF0000 : 0xFF0000FF;
}
std::uint32_t allBlue(int, int) { return 0xFF0000FF; }

class Tray : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(qelto::testing::loadControlForms()); }
  void SetUp() override {
    journal().clear();
    hooks().clear();
  }
  void TearDown() override {
    hooks().clear();
    Engine::instance().destroyAllForms();
    pumpFor(50);
  }

  pw::WindowHandle load(std::uint32_t form = kTrayForm) { return qelto::testing::loadForm(form); }

  static bool setTray(TypedValue icon, std::string_view tip = {}, std::uint32_t form = kTrayForm) {
    std::vector<TypedValue> args = {makeItemRef(form, 0), icon};
    if (!tip.empty()) args.push_back(makeText(newText(tip)));
    TypedValue result{};
    controls::SetTrayIcon(&result, static_cast<int>(args.size()), args.data());
    for (TypedValue& v : args) releaseValue(v);
    EXPECT_EQ(result.type, type::kBool);
    return result.low != 0;
  }
  static bool setTray(const std::vector<std::uint8_t>& icon, std::string_view tip = {}) {
    return setTray(makeBinary(newBinary(icon)), tip);
  }

  static void popupMenu(std::vector<TypedValue> args) {
    TypedValue result{};
    controls::PopupMenu(&result, static_cast<int>(args.size()), args.data());
  }

  // While the next pop-up menu is open: notes its place and clicks its entry.
  struct MenuChoice {
    int entry = -1;
    pw::Rect menu;
    bool clicked = false;
  };
  static void chooseFromNextMenu(MenuChoice* choice) {
    g_timeout_add(20, [](gpointer data) -> gboolean {
      auto* c = static_cast<MenuChoice*>(data);
      pw::Rect item = pw::popupMenuEntryRect(c->entry);
      if (!pw::popupMenuOpen() || item.isEmpty() || pw::popupMenuScreenRect().isEmpty()) return G_SOURCE_CONTINUE;
      c->menu = pw::popupMenuScreenRect();
      // A round trip: the server has mapped the menu and given it the pointer
      // before the click comes.
      gdk_display_sync(gdk_display_get_default());
      std::string command = "xdotool mousemove " +
                            qelto::testing::devicePoint(item.left + item.width() / 2, item.top + item.height() / 2) +
                            " click 1";
      g_spawn_command_line_async(command.c_str(), nullptr);
      c->clicked = true;
      return G_SOURCE_REMOVE;
    }, choice);
  }
};

// ---- Without a display of its own --------------------------------------------------

TEST(TrayTip, CutToAtMost62BytesAtACharacterBoundary) {
  const std::string zhong("中"_gbk);
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    const char* what;
    std::string tip, shown;
  } cases[] = {
      {"short", "tip", "tip"},
      {"empty", "", ""},
      {"62 bytes stay", std::string(62, 'a'), std::string(62, 'a')},
      {"70 ASCII bytes", std::string(70, 'a'), std::string(62, 'a')},
      {"31 double-byte characters", times(zhong, 40), times(zhong, 31)},
      {"a character across byte 62 goes whole", "a" + times(zhong, 40), "a" + times(zhong, 30)},
      {"up to a NUL", std::string("ab\0cd", 5), "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(pw::cutTrayTip(c.tip), c.shown) << c.what;
}

TEST(TrayIconBytes, SixteenPixelImageFirstAndNothingForOtherBytes) {
  pw::Icon icon = controls::trayIconFromBytes(iconFile({32, 16}, allBlue));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon.width(), 16);
  EXPECT_EQ(controls::trayIconFromBytes(iconFile({32}, allBlue)).width(), 32);
  EXPECT_FALSE(controls::trayIconFromBytes({}));
  const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
  EXPECT_FALSE(controls::trayIconFromBytes(png));
  auto truncated = iconFile({16}, allBlue);
  truncated.resize(40);
  EXPECT_FALSE(controls::trayIconFromBytes(truncated));
}

// ---- No notification area at all ---------------------------------------------------

class TrayWithoutHost : public Tray {};

TEST_F(TrayWithoutHost, SetTrayIconAnswersFalseAndNoIconIsShown) {
  EXPECT_EQ(pw::currentTrayHost(), pw::TrayHost::None);
  ASSERT_TRUE(load());
  EXPECT_FALSE(setTray(iconFile({16}, allBlue), "tip"));
  EXPECT_FALSE(controls::trayIconShown(kTrayForm));
  EXPECT_FALSE(controls::anyTrayIconShown());
}

// trayer, started on this display after the icon was set, and ended by the test.
class LateTrayer {
 public:
  LateTrayer() {
    const char* argv[] = {"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                          "--heighttype", "pixel", "--height", "32", "--transparent", "false", "--tint",
                          "0xffffff", "--SetDockType", "true", "--expand", "false", nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid_, &error))
      ADD_FAILURE() << "trayer did not start: " << (error ? error->message : "?");
    g_clear_error(&error);
  }
  ~LateTrayer() { stop(); }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    g_spawn_close_pid(pid_);
    pid_ = 0;
  }

 private:
  GPid pid_ = 0;
};

TEST_F(TrayWithoutHost, AnIconShowsWhenATrayStartsLaterAndIsNotShownOnceItGoes) {
  pw::WindowHandle window = load();
  ASSERT_TRUE(window);
  ASSERT_FALSE(setTray(iconFile({16}, allBlue), "tip"));
  LateTrayer trayer;
  pw::Rect r;
  EXPECT_TRUE(pumpUntil([&] {
    r = pw::trayIconScreenRect(window);
    return controls::trayIconShown(kTrayForm) && !r.isEmpty() &&
           screenPixel(r.left + r.width() / 2, r.top + r.height() / 2) == 0x0000FF;
  }, 8000)) << "the icon did not come to the tray started after it";
  EXPECT_EQ(pw::trayIconHost(window), pw::TrayHost::XEmbed);
  EXPECT_TRUE(controls::anyTrayIconShown());
  trayer.stop();
  EXPECT_TRUE(pumpUntil([] { return !controls::trayIconShown(kTrayForm); })) << "shown after the tray went";
  EXPECT_FALSE(controls::anyTrayIconShown());
  EXPECT_TRUE(pw::trayIconScreenRect(window).isEmpty());
}

// ---- StatusNotifierItem ----------------------------------------------------------------

class TrayStatusNotifier : public Tray {
 protected:
  void SetUp() override {
    Tray::SetUp();
    host_ = std::make_unique<qelto::testing::SniHost>();
    ASSERT_TRUE(host_->ready()) << "the test's watcher did not get its name on the session bus";
  }
  void TearDown() override {
    Tray::TearDown();
    host_.reset();
  }

  // Waits for a result of the host's thread while this thread answers the item's calls.
  static GVariant* await(std::future<GVariant*> f) {
    EXPECT_TRUE(pumpUntil([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 8000))
        << "the host's call got no answer";
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? f.get() : nullptr;
  }
  std::string item() {
    EXPECT_TRUE(pumpUntil([&] { return host_->items().size() == 1; })) << "no item registered with the watcher";
    auto items = host_->items();
    return items.empty() ? std::string() : items[0];
  }
  std::string tooltipTitle(const std::string& name) {
    GVariant* v = await(host_->property(name, "ToolTip"));
    if (!v) return "<none>";
    const gchar* title = nullptr;
    g_variant_get_child(v, 2, "&s", &title);
    std::string out = title;
    g_variant_unref(v);
    return out;
  }
  // The host's copy of the icon's pixels: width, height, ARGB bytes.
  struct Pixmap {
    int width = 0, height = 0;
    std::vector<std::uint8_t> argb;
  };
  Pixmap pixmap(const std::string& name) {
    Pixmap p;
    GVariant* v = await(host_->property(name, "IconPixmap"));
    if (!v || g_variant_n_children(v) == 0) return p;
    GVariant* first = g_variant_get_child_value(v, 0);
    GVariant* bytes = nullptr;
    g_variant_get(first, "(ii@ay)", &p.width, &p.height, &bytes);
    gsize n = 0;
    auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes, &n, 1));
    p.argb.assign(data, data + n);
    g_variant_unref(bytes);
    g_variant_unref(first);
    g_variant_unref(v);
    return p;
  }
  static std::vector<std::uint8_t> expectedArgb(int size, std::uint32_t (*colour)(int, int)) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        std::uint32_t c = colour(x, y);
        out.insert(out.end(), {static_cast<std::uint8_t>(c >> 24), static_cast<std::uint8_t>(c >> 16),
                               static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
      }
    return out;
  }

  std::unique_ptr<qelto::testing::SniHost> host_;
};

TEST_F(TrayStatusNotifier, IconAndTipReachTheHostAndLeaveWithTheWindow) {
  EXPECT_EQ(pw::currentTrayHost(), pw::TrayHost::StatusNotifier);
  pw::WindowHandle window = load();
  ASSERT_TRUE(window);
  const std::string longTip = "a" + std::string("托盘提示文字很长"_gbk) + std::string("托盘提示文字很长"_gbk) +
                              std::string("托盘提示文字很长"_gbk) + std::string("托盘提示文字很长"_gbk);
  ASSERT_TRUE(setTray(iconFile({16}, twoColours), longTip));
  EXPECT_TRUE(controls::trayIconShown(kTrayForm));
  EXPECT_EQ(pw::trayIconHost(window), pw::TrayHost::StatusNotifier);
  std::string name = item();
  ASSERT_FALSE(name.empty());

  Pixmap p = pixmap(name);
  EXPECT_EQ(p.width, 16);
  EXPECT_EQ(p.height, 16);
  EXPECT_EQ(p.argb, expectedArgb(16, twoColours)) << "the host sees other pixels";
  // Cut to 61 bytes: the character across byte 62 goes whole, and the text stays valid.
  EXPECT_EQ(tooltipTitle(name), gbk::toUtf8(longTip.substr(0, 61)));

  // A change without a tip clears the tip; the item stays the same.
  ASSERT_TRUE(setTray(iconFile({16}, allBlue)));
  EXPECT_EQ(pixmap(name).argb, expectedArgb(16, allBlue));
  EXPECT_EQ(tooltipTitle(name), "");
  EXPECT_EQ(host_->items(), std::vector<std::string>{name});

  // An icon file named by a text (a GBK path).
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("托盘-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    auto bytes = iconFile({32, 16}, twoColours);
    std::ofstream(dir / "图标.ico", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_TRUE(setTray(makeText(newText(gbk::fromUtf8((dir / "图标.ico").string()))), "文件"_gbk));
  EXPECT_EQ(pixmap(name).argb, expectedArgb(16, twoColours)) << "the 16-pixel image of the file";
  EXPECT_EQ(tooltipTitle(name), "文件");
  std::filesystem::remove_all(dir);

  // No usable icon removes it; so does the window's destruction.
  EXPECT_FALSE(setTray(makeText(newText("/nonexistent/icon.ico"))));
  EXPECT_TRUE(pumpUntil([&] { return host_->items().empty(); })) << "the host still shows the icon";
  EXPECT_FALSE(controls::trayIconShown(kTrayForm));
  ASSERT_TRUE(setTray(iconFile({16}, allBlue), "again"));
  EXPECT_TRUE(pumpUntil([&] { return host_->items().size() == 1; }));
  Engine::instance().destroyForm(kTrayForm);
  EXPECT_TRUE(pumpUntil([&] { return host_->items().empty(); })) << "the icon outlived its window";
  EXPECT_FALSE(controls::anyTrayIconShown());
}

TEST_F(TrayStatusNotifier, HostCallsRaiseTrayNotifyAndTheMenuOpensWhereTheHostAsks) {
  ASSERT_TRUE(load());
  ASSERT_TRUE(setTray(iconFile({16}, allBlue), "tip"));
  std::string name = item();
  ASSERT_FALSE(name.empty());

  await(host_->call(name, "Activate", 10, 10));
  EXPECT_TRUE(pumpUntil([] { return count("OnTrayNotify 2") == 1; })) << "Activate is the double click";
  await(host_->call(name, "SecondaryActivate", 10, 10));
  EXPECT_TRUE(pumpUntil([] { return count("OnTrayNotify 3") == 1; }));

  // The context menu: the form's tray menu at the place the host gave; the
  // chosen entry raises its click (the hidden entry is left out).
  MenuChoice choice;
  choice.entry = 2;
  hooks()["OnTrayNotify"] = [&] {
    chooseFromNextMenu(&choice);
    popupMenu({makeItemRef(kTrayForm, 0), makeItemRef(kTrayForm, kTrayMenu)});
  };
  await(host_->call(name, "ContextMenu", 300, 400));
  EXPECT_TRUE(pumpUntil([] { return count("OnExitEntry") == 1; })) << "the chosen entry raised nothing";
  EXPECT_EQ(count("OnTrayNotify 3"), 2);
  EXPECT_TRUE(choice.clicked);
  EXPECT_EQ(choice.menu.left, 300);
  EXPECT_EQ(choice.menu.top, 400);
  EXPECT_EQ(count("OnShowEntry") + count("OnSiteEntry"), 0);
}

TEST_F(TrayStatusNotifier, AnIconRegistersAgainWithANewWatcher) {
  ASSERT_TRUE(load());
  ASSERT_TRUE(setTray(iconFile({16}, allBlue), "tip"));
  // The icon registered before SetTrayIcon answered.
  ASSERT_EQ(host_->items().size(), 1u);
  std::string name = host_->items()[0];
  // The panel restarts at once, before this side has run its loop again: its
  // watcher leaves the bus and a new one comes.
  host_.reset();
  host_ = std::make_unique<qelto::testing::SniHost>();
  ASSERT_TRUE(host_->ready());
  EXPECT_TRUE(pumpUntil([&] { return host_->items() == std::vector<std::string>{name}; }))
      << "the icon did not come back";
  EXPECT_EQ(pixmap(name).argb, expectedArgb(16, allBlue));
}

TEST_F(TrayStatusNotifier, AWatcherWithoutAHostIsNoNotificationArea) {
  host_.reset();
  qelto::testing::SniHost hostless(false);
  ASSERT_TRUE(hostless.ready());
  // trayer runs on this display: the icon goes there instead.
  EXPECT_EQ(pw::currentTrayHost(), pw::TrayHost::XEmbed);
}

// ---- XEmbed ------------------------------------------------------------------------------

class TrayXEmbed : public Tray {
 protected:
  void SetUp() override {
    Tray::SetUp();
    ASSERT_TRUE(pumpUntil([] { return pw::currentTrayHost() == pw::TrayHost::XEmbed; }))
        << "trayer holds no system-tray selection";
  }
  // The embedded icon's place on the screen once it shows the colour at
  // (x, y) of its area in quarters: trayer grows to the left as icons come
  // and go, so the place is read until it holds still and shows the icon.
  static pw::Rect shown(pw::WindowHandle window, std::uint32_t rgb, int qx = 2, int qy = 2) {
    pw::Rect r, before;
    EXPECT_TRUE(pumpUntil([&] {
      before = r;
      r = pw::trayIconScreenRect(window);
      return !r.isEmpty() && r == before &&
             screenPixel(r.left + r.width() * qx / 4, r.top + r.height() * qy / 4) == rgb;
    }, 8000)) << "trayer does not show the icon in one place; at its place: " << std::hex
               << screenPixel(r.left + r.width() * qx / 4, r.top + r.height() * qy / 4);
    return r;
  }
  static void clickAt(pw::Point p, const std::string& clicks) {
    run("xdotool mousemove " + qelto::testing::devicePoint(p.x, p.y) + " " + clicks);
  }
};

TEST_F(TrayXEmbed, IconShowsItsPixelsAndRealClicksRaiseTrayNotify) {
  pw::WindowHandle window = load();
  ASSERT_TRUE(window);
  ASSERT_TRUE(setTray(iconFile({16}, allBlue), "tip"));
  EXPECT_EQ(pw::trayIconHost(window), pw::TrayHost::XEmbed);
  pw::Rect r = shown(window, 0x0000FF);
  pw::Point centre{r.left + r.width() / 2, r.top + r.height() / 2};

  clickAt(centre, "click 1");
  EXPECT_TRUE(pumpUntil([] { return count("OnTrayNotify 1") == 1; })) << "a left click";
  journal().clear();
  clickAt(centre, "click --repeat 2 --delay 80 1");
  EXPECT_TRUE(pumpUntil([] { return count("OnTrayNotify 2") == 1; })) << "a double click";
  EXPECT_EQ(count("OnTrayNotify 3"), 0);

  // A right click opens the tray menu (placed by PopupMenuPlacesAndRefuses).
  journal().clear();
  MenuChoice choice;
  choice.entry = 0;
  hooks()["OnTrayNotify"] = [&] {
    if (journal().back() != "OnTrayNotify 3") return;
    chooseFromNextMenu(&choice);
    popupMenu({makeItemRef(kTrayForm, 0), makeItemRef(kTrayForm, kTrayMenu)});
  };
  clickAt(centre, "click 3");
  EXPECT_TRUE(pumpUntil([] { return count("OnShowEntry") == 1; })) << "the chosen entry raised nothing";
  EXPECT_EQ(count("OnTrayNotify 3"), 1);
  EXPECT_TRUE(choice.clicked);

  // A new icon shows at once; the window's destruction takes it away.
  ASSERT_TRUE(setTray(iconFile({16}, twoColours)));
  pw::Rect again = shown(window, 0xFF0000, 1, 2);
  Engine::instance().destroyForm(kTrayForm);
  EXPECT_FALSE(controls::anyTrayIconShown());
  EXPECT_TRUE(pumpUntil([&] { return screenPixel(again.left + again.width() / 4, again.top + again.height() / 2) != 0xFF0000; }))
      << "trayer still shows the icon";
}

TEST_F(TrayXEmbed, PopupMenuPlacesAndRefuses) {
  pw::WindowHandle window = load();
  ASSERT_TRUE(window);
  ASSERT_TRUE(load(kOtherForm));
  // Given coordinates replace the pointer's.
  MenuChoice choice;
  choice.entry = 1;
  chooseFromNextMenu(&choice);
  popupMenu({makeItemRef(kTrayForm, 0), makeItemRef(kTrayForm, kTrayMenu), makeInt(200), makeInt(300)});
  EXPECT_TRUE(pumpUntil([] { return count("OnSiteEntry") == 1; }));
  EXPECT_EQ(choice.menu.left, 200);
  EXPECT_EQ(choice.menu.top, 300);
  // Only x given: y from the pointer, 3 pixels down.
  run("xdotool mousemove " + qelto::testing::devicePoint(600, 500));
  qelto::testing::settleInput();
  choice = {};
  choice.entry = 0;
  chooseFromNextMenu(&choice);
  popupMenu({makeItemRef(kTrayForm, 0), makeItemRef(kTrayForm, kTrayMenu), makeInt(250)});
  EXPECT_TRUE(pumpUntil([] { return count("OnShowEntry") == 1; }));
  EXPECT_EQ(choice.menu.left, 250);
  EXPECT_EQ(choice.menu.top, 503);

  // A quit request closes an open menu and stays for the loop to end on.
  g_timeout_add(20, [](gpointer) -> gboolean {
    if (!pw::popupMenuOpen()) return G_SOURCE_CONTINUE;
    pw::postQuitMessage(0);
    return G_SOURCE_REMOVE;
  }, nullptr);
  popupMenu({makeItemRef(kTrayForm, 0), makeItemRef(kTrayForm, kTrayMenu)});
  EXPECT_FALSE(pw::popupMenuOpen());
  pw::Message quit;
  EXPECT_TRUE(pw::peekMessage(quit, true));
  EXPECT_EQ(quit.id, pw::msg::kQuit);

  // Nothing opens for a menu of another form, an entry that is not a top-level
  // menu, a non-menu reference or a form without a window.
  journal().clear();
  for (auto args : std::vector<std::vector<TypedValue>>{
           {makeItemRef(kOtherForm, 0), makeItemRef(kTrayForm, kTrayMenu)},
           {makeItemRef(kTrayForm, 0), makeItemRef(kTrayForm, kShowEntry)},
           {makeItemRef(kTrayForm, 0), makeItemRef(kTrayForm, 0)},
           {makeItemRef(kTrayForm, 0), makeInt(5)},
           {makeItemRef(kTrayForm, 0)},
       }) {
    popupMenu(args);
    EXPECT_FALSE(pw::popupMenuOpen());
  }
  EXPECT_TRUE(journal().empty());
  // A stray chooser must not outlive the test.
  while (g_source_remove_by_user_data(&choice)) {
  }
}

}  // namespace
}  // namespace qelto::forms
