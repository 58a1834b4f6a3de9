// Icons of top-level windows and the pointer shape over a window: see
// window_icon_cursor.h, which also holds class cursors.
#pragma once

#include "platform/window_icon_cursor.h"
