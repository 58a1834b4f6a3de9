// Binds the form engine to the runtime frame: the frame reaches the engine
// through its FormEngine interface, the engine uses the frame's services.
#pragma once

namespace qelto::forms {

// Registers the engine with the frame, gives it the frame's services and
// installs its pre-translation. Call before InitRuntime reads the description.
void registerEngineWithFrame();

}  // namespace qelto::forms
