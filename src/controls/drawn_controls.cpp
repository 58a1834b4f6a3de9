#include "controls/drawn_controls.h"

#include "controls/label.h"
#include "controls/pic_btn.h"
#include "forms/component_types.h"

namespace qelto::controls {

void registerDrawnControls() {
  forms::setControlInterface(forms::kPicBtnType, picBtnInterface);
  forms::setControlInterface(forms::kLabelType, labelInterface);
}

}  // namespace qelto::controls
