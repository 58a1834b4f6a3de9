/*
 * Implements the tray-icon and pop-up-menu commands for form windows. SetTrayIcon resolves the
 * form window from its reference and collects icon bytes, either read from a named file or taken
 * from a byte set. It converts them with trayIconFromBytes and hands icon and tip to the platform
 * layer. PopupMenu rebuilds a top-level menu item's entries from the form's live item list through
 * popupEntries, picks a screen point, and lets the platform layer track the menu. The remaining
 * functions only ask the platform layer whether icons are shown.
 */
#include "controls/tray.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "forms/engine.h"
#include "forms/menu_bar.h"
#include "forms/records.h"
#include "pictures/readers.h"
#include "platform/native_paths.h"
#include "platform/popup_menu.h"
#include "platform/screen_metrics.h"
#include "platform/tray_icon.h"

namespace qelto::controls {

namespace pw = qelto::platform;

namespace {

// Icon files are small; anything larger is not read into memory.
constexpr std::uintmax_t kMaxIconFileBytes = 16u << 20;
// Pixels added to the pointer's x and y so the menu opens beside it: a pointer at (100, 200) gives
// (103, 203).
constexpr int kMenuOffset = 3;

forms::Engine& engine() { return forms::Engine::instance(); }

// The form window a reference names (the form's window record or item 0), or 0.
pw::WindowHandle formWindowOf(const TypedValue& reference) {
  // Only an item reference can name a form window; any other value type gives 0.
  if (reference.type != type::kItemRef) return 0;
  pw::WindowHandle w = engine().formWindow(reference.low);
  // The reference must name the form's own window record: a reference to a control on the form has
  // an item window other than the form window and also gives 0.
  return w && engine().itemWindow(reference.low, reference.high) == w ? w : 0;
}

// Returns an empty vector on every failure: empty path, not a regular file, size error, over the
// limit, short read. SetTrayIcon then has no icon bytes to offer.
std::vector<std::uint8_t> readIconFile(std::string_view gbkPath) {
  if (gbkPath.empty()) return {};
  std::filesystem::path path(pw::nativePath(gbkPath));
  std::error_code ec;
  // The error_code overloads turn filesystem errors into an empty result instead of exceptions; a
  // missing file or a directory ends here.
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  // The limit is 16 MiB, so a 20 MiB file is refused without being opened.
  if (ec || size > kMaxIconFileBytes) return {};
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // A read that delivers fewer bytes than the size found above fails the stream and gives an empty
  // result.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return {};
  return bytes;
}

// Lets PopupMenu tell an omitted coordinate (nullopt) from one that was passed, so only given
// coordinates replace the computed point.
std::optional<int> intIfPassed(const TypedValue& v) {
  if (isOmitted(v)) return std::nullopt;
  return toInt32(v);
}

}  // namespace

// Tries the 16-pixel width first, then 32, and returns the first decode that yields an icon. A
// null picture or a picture without an icon part counts as a miss.
pw::Icon trayIconFromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  for (int width : {16, 32}) {
    pictures::PictureData* p = pictures::DecodeIconFile(bytes.data(), bytes.size(), width);
    pw::Icon icon = p && p->icon ? p->icon->icon : pw::Icon();
    pictures::FreePicture(p);
    if (icon) return icon;
  }
  return {};
}

// The result starts as false, so every early return reports that no icon is shown.
void SetTrayIcon(TypedValue* result, int argCount, TypedValue* args) {
  *result = makeBool(false);
  if (argCount < 2 || !args) return;
  pw::WindowHandle window = formWindowOf(args[0]);
  if (!window) return;
  std::vector<std::uint8_t> bytes;
  // A text argument is a file path and a byte set is the icon file itself; any other type leaves
  // the bytes empty, so no icon is made.
  if (args[1].type == type::kText) bytes = readIconFile(textOf(args[1]));
  else if (args[1].type == type::kBinary) bytes.assign(binaryOf(args[1]).begin(), binaryOf(args[1]).end());
  std::string_view tip = argCount > 2 ? textOf(args[2]) : std::string_view();
  *result = makeBool(pw::setTrayIcon(window, trayIconFromBytes(bytes), tip));
}

// Collects the first contiguous run of menu items and finds the requested top-level item in it. It
// then nests the entries that follow into a tree, using a stack of open levels.
std::optional<std::vector<pw::MenuEntry>> popupEntries(const forms::ItemList& items, std::uint32_t menuItemId) {
  // The form's first run of menu items, as the form window numbers its commands.
  std::vector<std::pair<std::uint32_t, forms::MenuItemRecord>> run;
  bool inRun = false;
  for (const forms::Item& item : items.items) {
    if (!forms::isMenuItemId(item.id)) {
      // Non-menu items before the run are skipped; the first one after it ends the scan, so later
      // runs are never seen.
      if (inRun) break;
      continue;
    }
    inRun = true;
    auto record = forms::parseMenuItemRecord(item.blob);
    // An unparsable record still takes its place, keeping run indexes equal to the positions used
    // for command numbers.
    run.emplace_back(item.id, record ? *record : forms::MenuItemRecord{});
  }
  std::size_t first = 0;
  while (first < run.size() && run[first].first != menuItemId) ++first;
  // An item that is missing from the run, or not at level 0, has no pop-up.
  if (first == run.size() || run[first].second.level != 0) return std::nullopt;

  std::vector<pw::MenuEntry> top;
  // One frame per open nesting level: entries deeper than the level go into this frame's list.
  struct Open {
    std::uint32_t level;
    std::vector<pw::MenuEntry>* into;  // null: below a hidden entry
  };
  std::vector<Open> open{{0, &top}};
  // The walk stops at the next level-0 item, which starts the next top-level menu, or at the end
  // of the run.
  for (std::size_t i = first + 1; i < run.size() && run[i].second.level > 0; ++i) {
    const forms::MenuItemRecord& m = run[i].second;
    while (open.size() > 1 && open.back().level >= m.level) open.pop_back();
    std::vector<pw::MenuEntry>* into = open.back().into;
    std::vector<pw::MenuEntry>* children = nullptr;
    // A hidden entry is left out, and its frame gets a null list, so all its descendants are
    // dropped too.
    if (into && !(m.flags & forms::menuflag::kHidden)) {
      pw::MenuEntry e;
      // Commands number run positions from kFirstMenuCommand; with the header's base of 20000, run
      // index 4 gives 20004.
      e.command = forms::kFirstMenuCommand + static_cast<std::uint32_t>(i);
      e.separator = m.caption == "-";
      if (!e.separator) e.text = m.caption;
      e.disabled = (m.flags & forms::menuflag::kDisabled) != 0;
      e.checked = (m.flags & forms::menuflag::kChecked) != 0;
      if (const auto* k = forms::detail::shortcutKey(m.shortcut)) {
        e.shortcutKey = k->key;
        e.shortcutKeyState = k->keyState;
      }
      into->push_back(std::move(e));
      // This pointer is only used while its frame is open, and that frame is popped before
      // anything else is appended to the same list.
      children = &into->back().entries;
    }
    open.push_back({m.level, children});
  }
  // An item whose sub-entries are all hidden, or which has none, gives no menu.
  if (top.empty()) return std::nullopt;
  return top;
}

void PopupMenu(TypedValue*, int argCount, TypedValue* args) {
  if (argCount < 2 || !args) return;
  pw::WindowHandle window = formWindowOf(args[0]);
  const TypedValue& menu = args[1];
  // The menu reference must be an item reference on the same form (same low part) as the window
  // reference.
  if (!window || menu.type != type::kItemRef || menu.low != args[0].low) return;
  const forms::ItemList* items = engine().liveItems(menu.low);
  auto entries = items ? popupEntries(*items, menu.high) : std::nullopt;
  if (!entries) return;
  pw::Point at;
  // A point the platform layer supplies wins over the offset pointer position.
  if (auto asked = pw::takeTrayMenuPoint()) {
    at = *asked;
  } else {
    at = pw::cursorPosition();
    at = {at.x + kMenuOffset, at.y + kMenuOffset};
  }
  // x and y replace the chosen point's coordinates independently; an argument beyond argCount is
  // read as a default-constructed value.
  if (auto x = intIfPassed(argCount > 2 ? args[2] : TypedValue{})) at.x = *x;
  if (auto y = intIfPassed(argCount > 3 ? args[3] : TypedValue{})) at.y = *y;
  pw::trackPopupMenu(window, *entries, at);
}

// A form without a window reports false without asking the platform layer.
bool trayIconShown(std::uint32_t formId) {
  pw::WindowHandle w = engine().formWindow(formId);
  return w && pw::trayIconShown(w);
}

bool anyTrayIconShown() { return pw::anyTrayIconShown(); }

}  // namespace qelto::controls
