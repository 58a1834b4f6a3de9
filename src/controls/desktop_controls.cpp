/*
 * Installs the SysVolume and HyperLinker interfaces with the form engine, each under its own
 * component type.
 */
#include "controls/desktop_controls.h"

#include "controls/hyper_linker.h"
#include "controls/sys_volume.h"
#include "forms/component_types.h"

namespace qelto::controls {

void registerDesktopControls() {
  forms::setControlInterface(forms::kSysVolumeType, sysVolumeInterface);
  forms::setControlInterface(forms::kHyperLinkerType, hyperLinkerInterface);
}

}  // namespace qelto::controls
