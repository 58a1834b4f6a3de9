/*
 * Asks the user once whether to set up a desktop shortcut, unless the program file is already a
 * copy. It copies the running program into a versioned file under the application data folder plus
 * the site host and writes a PNG icon beside the copy. Then it puts a desktop shortcut to the copy
 * and writes a page there that redirects to the site. All file and text work goes through runtime
 * commands via call.
 */
#include "commands/conversion_commands.h"
#include "commands/file_commands.h"
#include "commands/program_commands.h"
#include "commands/shortcut.h"
#include "commands/special_folders.h"
#include "commands/text_commands.h"
#include "platform/gbk.h"
#include "shell/program_icon.h"
#include "shell/runtime_calls.h"
#include "shell/shell_state.h"
#include "shell/subroutines.h"

namespace qelto::shell {

namespace {

constexpr int kApplicationDataFolder = 8;
constexpr int kDesktopFolder = 3;

// Passes the case argument only when ignoring case, and counts any positive FindText result as
// found.
bool contains(std::string_view text, const char* sought, bool ignoreCase = false) {
  std::string t(text);
  TypedValue caseArg = ignoreCase ? makeBool(true) : TypedValue{};
  return call(commands::FindText, {textArg(t), textArg(sought), TypedValue{}, caseArg}).asInt() > 0;
}

std::string folder(int number) { return std::string(call(commands::SpecialFolder, {makeInt(number)}).text()); }

}  // namespace

std::string copyPathFor(std::string_view path, std::string_view fileName, std::string_view version) {
  std::string p(path);
  // The case-sensitive test comes first: path game.exe with version 1.2 becomes game_1.2.exe.
  if (contains(fileName, ".exe")) {
    std::string replacement = "_" + std::string(version) + ".exe";
    return std::string(call(commands::ReplaceText, {textArg(p), textArg(".exe"), textArg(replacement), TypedValue{},
                                                    TypedValue{}, makeBool(true)})
                           .text());
  }
  // A name with ".EXE" is copied under its own name, so the copy asks again.
  if (contains(fileName, ".exe", true)) return p;
  // A program file of this platform has no extension: the version goes at the end.
  return p + "_" + std::string(version);
}

void OfferDesktopShortcut() {
  const ShellState& s = shellState();
  std::string name(call(commands::ProgramFileName).text());
  // A name holding "_" is taken as an already-made copy (copyPathFor adds one), so no question is
  // asked.
  if (contains(name, "_")) return;
  if (ask("是否在桌面创建快捷方式方便启动\r\n>>快捷方式可以帮你快速找到运行程序"_gbk, kOkCancelDefaultCancel) != kAnswerOk) {
    return;
  }
  std::string host(textView(s.siteHost));
  std::string source = std::string(call(commands::RunDirectory).text()) + "\\" + name;
  // The host is appended straight to the folder path, with no separator added.
  std::string copyFolder = folder(kApplicationDataFolder) + host;
  std::string copy = copyPathFor(copyFolder + "\\" + name, name, textView(s.clientVersion));
  // The folder is created before the copy is written into it.
  call(commands::CreateDirectoryCommand, {textArg(copyFolder)});
  call(commands::CopyFileCommand, {textArg(source), textArg(copy)});
  // The copy's icon, which the shortcut shows: this platform's program files carry none of their own.
  std::vector<std::uint8_t> icon = programIconPng();
  Owned iconBytes(makeBinary(newBinary(icon)));
  call(commands::WriteFileCommand, {textArg(copy + ".png"), iconBytes.value()});
  std::string link = folder(kDesktopFolder) + std::string("qeltoVantor微端.lnk"_gbk);
  std::string description("qeltoVantor微端"_gbk);
  call(commands::CreateShortcut, {textArg(link), textArg(copy), textArg(description)});
  // A zero-delay refresh page that sends the browser to the site host.
  std::string page = "<meta http-equiv=refresh content='0;url=http://" + host + "'>";
  Owned bytes = call(commands::ToBytes, {textArg(page)});
  std::string pageFile = copyFolder + std::string("\\访问"_gbk) + host + std::string("官方网站.html"_gbk);
  call(commands::WriteFileCommand, {textArg(pageFile), bytes.value()});
}

}  // namespace qelto::shell
