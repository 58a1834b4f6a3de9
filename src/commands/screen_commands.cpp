/*
 * Each routine queries the platform afresh and returns one coordinate as an int, so CursorX and
 * CursorY may see different cursor moments.
 */
#include "commands/screen_commands.h"

#include "platform/screen_metrics.h"

namespace qelto::commands {

void ScreenWidth(TypedValue* result, int, TypedValue*) { *result = makeInt(platform::screenSize().width); }
void ScreenHeight(TypedValue* result, int, TypedValue*) { *result = makeInt(platform::screenSize().height); }
void CursorX(TypedValue* result, int, TypedValue*) { *result = makeInt(platform::cursorPosition().x); }
void CursorY(TypedValue* result, int, TypedValue*) { *result = makeInt(platform::cursorPosition().y); }

}  // namespace qelto::commands
