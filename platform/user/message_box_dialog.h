#pragma once
// The box a user answers: a modal dialog of the template kMessageBoxTemplate, made afresh for
// each box from its text, caption and style, and driven like every dialog by the dialog script
// queue. Its layout, in dialog units of the template's font: a margin of 7 round everything;
// the mark (kMessageBoxIcon, 21 by 21) at the top left with the text (kMessageBoxText) 7 to its
// right; the text as wide as its widest line up to 240 and as tall as its lines at that width,
// rounded up to whole units, centred down against the mark when shorter; the buttons 50 by 14
// with 4 between them, in a row centred across the box 7 below the taller of mark and text. The
// first button is the default; Escape and the system close answer the box's cancelling button
// (OK for a box with only OK) and are refused by a box without one, except that a box nobody
// waits on, its steps run out, takes the answer the closed box takes.
#include "platform/user/message_box.h"

#pragma GCC visibility push(default)

namespace platform {

constexpr const char* kMessageBoxTemplate = "MSGBOX_DLG";
constexpr int kMessageBoxIcon = 20, kMessageBoxText = 0xFFFF;

// Shows the box and answers the button chosen; closing is the answer of a closed box. -1 when
// the box could not be made.
int RunMessageBoxDialog(const MessageBoxRequest& box, int closing);

}  // namespace platform

#pragma GCC visibility pop
