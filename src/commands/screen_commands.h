// ScreenWidth, ScreenHeight, CursorX, CursorY.
#pragma once

#include "frame/values.h"

namespace qelto::commands {

// Command routines, no arguments -> int: the primary screen's width and
// height in pixels, the mouse cursor's screen position.
void ScreenWidth(TypedValue* result, int argCount, TypedValue* args);
void ScreenHeight(TypedValue* result, int argCount, TypedValue* args);
void CursorX(TypedValue* result, int argCount, TypedValue* args);
void CursorY(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
