#include "controls/desktop_controls.h"

#include "controls/sys_volume.h"
#include "forms/component_types.h"

namespace qelto::controls {

void registerDesktopControls() { forms::setControlInterface(forms::kSysVolumeType, sysVolumeInterface); }

}  // namespace qelto::controls
