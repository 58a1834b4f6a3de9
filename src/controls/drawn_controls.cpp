/*
 * Ties each drawn control's component type to its interface function, so the form engine reaches
 * that control's operations through the type; registering installs all four.
 */
#include "controls/drawn_controls.h"

#include "controls/label.h"
#include "controls/pic_box.h"
#include "controls/pic_btn.h"
#include "controls/push_button.h"
#include "forms/component_types.h"

namespace qelto::controls {

void registerDrawnControls() {
  forms::setControlInterface(forms::kPicBtnType, picBtnInterface);
  forms::setControlInterface(forms::kLabelType, labelInterface);
  forms::setControlInterface(forms::kButtonType, pushButtonInterface);
  forms::setControlInterface(forms::kPicBoxType, picBoxInterface);
}

}  // namespace qelto::controls
