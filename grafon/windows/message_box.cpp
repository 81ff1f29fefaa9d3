/*
 * Shows task-modal message boxes without an owner window and turns Yes/No answers into a bool.
 */
#include "grafon/windows/message_box.h"

int MvhlMessageBox(const char* caption, const char* text, unsigned style) {
  return MessageBox(0, text, caption, style | MB_TASKMODAL);
}

bool MvhlYesNoBox(const char* caption, const char* text) {
  return MvhlMessageBox(caption, text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}
