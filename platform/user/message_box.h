#pragma once
// Message boxes. Each box takes the next answer from a script queue that tests and batch runs
// fill. With the queue empty, a box on an interactive display waits for its user as a modal
// window (message_box_dialog.h), as it does headless when a dialog script is queued for its
// template; otherwise there is no one to ask and the box is closed, which answers its cancelling
// button (No for a yes/no box, Abort for abort/retry/ignore, OK for a box with only OK).
#include <string>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
               MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF, MB_ICONHAND = 0x10,
               MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONASTERISK = 0x40,
               MB_ICONSTOP = MB_ICONHAND, MB_ICONERROR = MB_ICONHAND, MB_ICONWARNING = MB_ICONEXCLAMATION,
               MB_ICONINFORMATION = MB_ICONASTERISK, MB_ICONMASK = 0xF0,
               MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

int MessageBox(HWND owner, const char* text, const char* caption, UINT style);

namespace platform {

struct MessageBoxRequest {
  HWND owner;
  std::string text;
  std::string caption;
  UINT style;
};

void QueueMessageBoxAnswer(int id);
void ClearMessageBoxAnswers();
MessageBoxRequest LastMessageBoxRequest();
// Boxes shown since the process started.
ULONG MessageBoxCount();

// Sees every box with the answer it is about to take and answers the one it takes instead, so a
// run nobody watches can record each box and choose its answers. None by default; answers the
// hook it replaces.
using MessageBoxHook = int (*)(const MessageBoxRequest& box, int answer);
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

}  // namespace platform

#pragma GCC visibility pop
