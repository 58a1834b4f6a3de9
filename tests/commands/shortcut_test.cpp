/*
 * Tests shortcut creation, which writes a desktop entry in place of a link file. It covers how
 * link names become entry file names, how a command line splits into arguments, and whole entries,
 * which are checked both with desktop-file-validate and by launching them through GIO. Each
 * fixture test works in its own temporary folder and passes paths the way the runtime does, with
 * backslashes and GBK text, then looks for the results under the real folder with UTF-8 names.
 */
#include "commands/shortcut.h"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/desktop_entry.h"
#include "platform/gbk.h"

using namespace qelto;
namespace fs = std::filesystem;

namespace {

class Shortcut : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "shortcut-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Joins the folder and a GBK relative name with a backslash, giving a path in the runtime's
  // form.
  std::string runtime(std::string_view gbkRelative) const { return root_.string() + "\\" + std::string(gbkRelative); }

  static std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Runs desktop-file-validate; returns its exit status and output.
  static std::pair<int, std::string> validate(const fs::path& file) {
    // Single quotes keep spaces and non-ASCII names intact for the shell; stderr is merged so
    // every warning lands in the output.
    std::string command = "desktop-file-validate '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    int status = pclose(pipe);
    // A validator ended by a signal reports -1 instead of an exit status.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  }

  fs::path root_;
};

}  // namespace

TEST(ShortcutFileName, ExtensionRules) {
  struct Case {
    std::string link, file;
  } cases[] = {
      {"桌面\\qeltoVantor微端.lnk"_gbk.data(), "桌面\\qeltoVantor微端.desktop"_gbk.data()},
      {"C:\\Desktop\\client", "C:\\Desktop\\client.desktop"},
      {"client.LNK", "client.desktop"},
      {"C:\\a.b\\client", "C:\\a.b\\client"},  // a "." in the folder part: used as given
      {"notes.txt", "notes.txt"},
  };
  // A .lnk suffix is replaced whatever its case and a name with no extension gets .desktop
  // appended; any other extension, or a dot only in the folder part, leaves the name as given.
  for (const Case& c : cases) EXPECT_EQ(commands::shortcutFileName(c.link), c.file) << c.link;
}

TEST(SplitCommandLine, PlatformQuotingRules) {
  using V = std::vector<std::string>;
  struct Case {
    const char* line;
    V arguments;
  } cases[] = {
      {"", V{}},
      {"  a  b\tc ", V{"a", "b", "c"}},
      {R"("two words" x)", V{"two words", "x"}},
      {R"(C:\dir\file)", V{R"(C:\dir\file)"}},
      {R"(a\"b)", V{R"(a"b)"}},
      {R"("a\\" b)", V{R"(a\)", "b"}},
      {R"(x"y z"w)", V{"xy zw"}},
      {R"("")", V{""}},
  };
  // Backslashes stay literal except before a quote: a backslash and quote give a quote, a doubled
  // backslash before a closing quote gives one backslash, quoted pieces join the text around them,
  // and two quotes alone make one empty argument.
  for (const Case& c : cases) EXPECT_EQ(platform::splitCommandLine(c.line), c.arguments) << c.line;
}

TEST_F(Shortcut, TheShellsShortcutValidates) {
  std::ofstream(root_ / "qelto-client_2.0") << "#!/bin/sh\n";
  fs::permissions(root_ / "qelto-client_2.0", fs::perms(0755));
  ASSERT_TRUE(commands::createShortcut(runtime("qeltoVantor微端.lnk"_gbk), runtime("qelto-client_2.0"),
                                       "qeltoVantor微端"_gbk, std::nullopt, std::nullopt));
  fs::path file = root_ / "qeltoVantor微端.desktop";
  ASSERT_TRUE(fs::exists(file));
  // Only the .desktop file is written; nothing is created under the .lnk name.
  EXPECT_FALSE(fs::exists(root_ / "qeltoVantor微端.lnk"));
  // The entry is made executable for its owner.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  auto [status, output] = validate(file);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "");
  // No Icon line yet, and the target's path is written with slashes.
  EXPECT_EQ(contents(file), "[Desktop Entry]\nType=Application\nVersion=1.0\nName=qeltoVantor微端\n"
                            "Exec=" + root_.string() + "/qelto-client_2.0\nTerminal=false\n");
  // With a picture beside the target, the shortcut shows it as its icon.
  std::ofstream(root_ / "qelto-client_2.0.png") << "png";
  ASSERT_TRUE(commands::createShortcut(runtime("qeltoVantor微端.lnk"_gbk), runtime("qelto-client_2.0"),
                                       "qeltoVantor微端"_gbk, std::nullopt, std::nullopt));
  // A file named after the target plus .png is picked up as the icon when the shortcut is written
  // again.
  EXPECT_NE(contents(file).find("\nIcon=" + root_.string() + "/qelto-client_2.0.png\n"), std::string::npos);
  EXPECT_EQ(validate(file).first, 0);
}

TEST_F(Shortcut, StartsItsTargetWithArgumentsInItsFolder) {
  // The target records its arguments, one a line, and its working folder.
  fs::path target = root_ / "目标 程序";
  fs::path record = root_ / "record.txt";
  // The script writes to a .part file and renames it at the end, so the wait below never reads a
  // half-written record.
  std::ofstream(target) << "#!/bin/sh\npwd > '" << record.string() << ".part'\n"
                        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << record.string() << ".part'\n"
                        << "mv '" << record.string() << ".part' '" << record.string() << "'\n";
  fs::permissions(target, fs::perms(0755));
  fs::create_directory(root_ / "工作");

  ASSERT_TRUE(commands::createShortcut(runtime("快捷方式"_gbk), runtime("目标 程序"_gbk), "说明\r\n第二行"_gbk,
                                       R"(one "two words" 50% $HOME back\slash "q\"uote" `x`)"_gbk, runtime("工作"_gbk)));
  fs::path file = root_ / "快捷方式.desktop";
  auto [status, output] = validate(file);
  ASSERT_EQ(status, 0) << output << contents(file);
  EXPECT_EQ(output, "");

  GDesktopAppInfo* app = g_desktop_app_info_new_from_filename(file.c_str());
  ASSERT_NE(app, nullptr);
  EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(app)), "快捷方式");
  // The description keeps its CR LF as given.
  EXPECT_STREQ(g_app_info_get_description(G_APP_INFO(app)), "说明\r\n第二行");
  GError* error = nullptr;
  ASSERT_TRUE(g_app_info_launch(G_APP_INFO(app), nullptr, nullptr, &error)) << (error ? error->message : "");
  g_object_unref(app);

  // Launching returns before the target has run, so this waits up to 100 × 50 ms, five seconds,
  // for the record.
  for (int i = 0; i < 100 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The first line is the working folder, then one argument per line, each unchanged.
  EXPECT_EQ(contents(record), (root_ / "工作").string() + "\none\ntwo words\n50%\n$HOME\nback\\slash\nq\"uote\n`x`\n");
}

TEST_F(Shortcut, Failures) {
  // A link in a folder that does not exist and an empty link name both fail.
  EXPECT_FALSE(commands::createShortcut(runtime("无此目录\\x.lnk"_gbk), "/bin/true", std::nullopt, std::nullopt,
                                        std::nullopt));
  EXPECT_FALSE(commands::createShortcut("", "/bin/true", std::nullopt, std::nullopt, std::nullopt));
}
