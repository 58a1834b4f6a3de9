// The shell's subroutines besides the launch values: page command
// classification, web-address test, full-screen switch and the desktop
// shortcut offer.
#pragma once

#include <string>
#include <string_view>

namespace qelto::shell {

// The command name of a page-command address ("max", "min", "full",
// "hiddon", "exit", "refresh"), or "no": the address must equal
// "javascript:veryqelto_" + name byte for byte.
std::string_view ClassifyPageCommand(std::string_view address);

// Whether the whole text is a web address by the shell's address pattern.
bool IsWebAddress(std::string_view text);

// Switches the game window between full screen and its saved bounds.
void ToggleFullScreen();

// Offers the desktop shortcut when the program's file name has no "_"; on
// acceptance copies the program, writes the shortcut and the home-page file.
void OfferDesktopShortcut();

// The file name of the program's versioned copy: every ".exe" (this letter
// case) becomes "_" + version + ".exe"; a name without ".exe" in any letter
// case (a program file of this platform) gets "_" + version appended.
std::string copyPathFor(std::string_view path, std::string_view fileName, std::string_view version);

}  // namespace qelto::shell
