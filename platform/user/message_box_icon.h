#pragma once
// The mark a message box shows beside its text: a window of class kMessageBoxIconClass whose
// text names the mark ("hand", "question", "exclamation" or "asterisk"), drawn in plain shapes in
// the largest square its client area holds, centred: a red disc with a white cross, a blue disc
// with a white question mark, a yellow triangle with a black exclamation mark, a blue disc with
// a white "i".
#include "platform/user/window.h"

#pragma GCC visibility push(default)

namespace platform {

constexpr const char* kMessageBoxIconClass = "MessageBoxIcon";
// Registers the class once.
void RegisterMessageBoxIconClass();
// The mark's name for the MB_ICON bits of a box's style, or null for a box without one.
const char* MessageBoxIconName(UINT style);
// The colours the marks are filled with.
constexpr COLORREF kMessageBoxStopColour = RGB(204, 0, 0), kMessageBoxQuestionColour = RGB(0, 72, 192),
                   kMessageBoxWarningColour = RGB(255, 204, 0);

}  // namespace platform

#pragma GCC visibility pop
