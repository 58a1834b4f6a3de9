// Start of the window layer and facts about the display it runs on.
#pragma once

namespace qelto::platform {

// Initialises the toolkit on the calling thread, which becomes the GUI
// thread. Must come before any window is made. False without a display.
// Repeated calls do nothing and answer the first result.
bool initializeGui(int* argc = nullptr, char*** argv = nullptr);
bool isGuiThread();

// Whether a window manager runs (decorations, activation and stacking are its
// then; without one the layer places windows exactly and minimises by unmapping).
bool windowManagerRunning();

}  // namespace qelto::platform
