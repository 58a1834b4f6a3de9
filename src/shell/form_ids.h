// The client's forms and items the shell addresses, and the property indices
// it reads and writes.
#pragma once

#include <cstdint>

namespace qelto::shell {

namespace launcher {
constexpr std::uint32_t kForm = 0x52010001;
constexpr std::uint32_t kWindow = 0x06010000;
constexpr std::uint32_t kMinimiseButton = 0x16010157;  // 图形按钮1
constexpr std::uint32_t kCloseButton = 0x16010156;     // 图形按钮3
constexpr std::uint32_t kTrayMenu = 0x260100AC;        // 托盘菜单
constexpr std::uint32_t kHyperlink = 0x1601006E;       // 超级链接框1
constexpr std::uint32_t kBrowser = 0x16010009;         // 超文本浏览框1
}  // namespace launcher

namespace game {
constexpr std::uint32_t kForm = 0x52010073;
constexpr std::uint32_t kWindow = 0x06010072;
constexpr std::uint32_t kVolume = 0x160100A1;     // 系统音量1
constexpr std::uint32_t kLabel = 0x1601007A;      // 标签1
constexpr std::uint32_t kHyperlink = 0x16010079;  // 超级链接框1
constexpr std::uint32_t kBrowser = 0x16010078;    // 超文本浏览框1
}  // namespace game

namespace closedialog {
constexpr std::uint32_t kForm = 0x520100DB;
constexpr std::uint32_t kWindow = 0x060100DC;
}  // namespace closedialog

namespace splash {
constexpr std::uint32_t kForm = 0x52010126;
constexpr std::uint32_t kWindow = 0x06010125;
}  // namespace splash

// Property indices.
namespace property {
// Common to every visual item.
constexpr int kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3, kVisible = 5, kDisable = 6;
// The window component.
constexpr int kCaption = 8, kBorder = 9, kPosition = 18, kIcon = 20;
// The browser control.
constexpr int kOffline = 9, kSilent = 10, kUrl = 11, kStatusText = 12, kPageTitle = 13;
// The hyperlink control.
constexpr int kWebAddress = 11;
}  // namespace property

// Values of the window's Position.
namespace position {
constexpr int kNormal = 0, kCentred = 1, kMinimised = 2;
}

}  // namespace qelto::shell
