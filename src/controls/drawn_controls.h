// The runtime's own drawn controls: picture button, label, push button and
// picture box. Registering installs their control interfaces with the form engine.
#pragma once

namespace qelto::controls {

void registerDrawnControls();

}  // namespace qelto::controls
