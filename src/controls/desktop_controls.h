// Registers the desktop services' control types with the form engine:
// SysVolume and HyperLinker.
#pragma once

namespace qelto::controls {

void registerDesktopControls();

}  // namespace qelto::controls
