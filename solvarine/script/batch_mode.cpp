/*
 * Answers message boxes without a user and keeps the exit status of an unattended run. Both Begin
 * functions install answerBox as the message box hook; it picks the answer, writes the box to
 * stderr and the log, and may set the status. The mode flags and the status live in one BatchState
 * shared by all the functions here.
 */
#include "solvarine/script/batch_mode.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/user/message_box.h"
#include "velmar/errors/error_manager.h"

namespace {

struct BatchState {
  bool on = false;
  bool headlessStart = false;
  int status = 0;
};

BatchState& batch() {
  static BatchState state;
  return state;
}

const char* answerName(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "none";
  }
}

// The icon is a number held in these four bits, not one flag per bit, so it is masked out and
// compared whole.
constexpr unsigned kIconBits = 0xF0;

int answerBox(const platform::MessageBoxRequest& box, int answer) {
  int taken = BatchBoxAnswer(box.style, answer);
  const unsigned icon = box.style & kIconBits;
  // In batch mode the script's own status decides, so an error box leaves it alone; only a
  // headless start takes 1 from here.
  if (!batch().on && (icon == MB_ICONEXCLAMATION || icon == MB_ICONHAND)) batch().status = 1;
  // The error report ends its text with a line break; the answer stays on the text's line.
  std::string text = box.text;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::string line = "box \"" + box.caption + "\": " + text + " [" + answerName(taken) + "]";
  std::fprintf(stderr, "solvarine: %s\n", line.c_str());
  err_PostMessage(line.c_str());
  return taken;
}

}  // namespace

void BeginBatchMode() {
  batch().on = true;
  batch().status = 0;
  platform::SetMessageBoxHook(answerBox);
}

bool InBatchMode() { return batch().on; }

void BeginHeadlessStart() {
  batch().headlessStart = true;
  batch().status = 0;
  platform::SetMessageBoxHook(answerBox);
}

void SetBatchScriptStatus(int status) { batch().status = status; }

// Without either mode the stored status is ignored, even if SetBatchScriptStatus was called.
int BatchExitStatus() { return batch().on || batch().headlessStart ? batch().status : 0; }

// A yes/no/cancel box whose closing answer is IDCANCEL still gets IDNO; a retry/cancel box gets
// its closing answer back.
int BatchBoxAnswer(unsigned style, int closing) {
  const unsigned type = style & MB_TYPEMASK;
  return type == MB_YESNO || type == MB_YESNOCANCEL ? IDNO : closing;
}

void WritePendingErrorsToStderr() {
  std::vector<void*> newestFirst;
  for (void* r = err_IsError(); r; r = err_NextError(r)) newestFirst.push_back(r);
  for (auto r = newestFirst.rbegin(); r != newestFirst.rend(); ++r) {
    ULONG code = 0;
    char* text = nullptr;
    err_GetCode(*r, code);
    err_GetError(*r, text);
    std::fprintf(stderr, "solvarine: error %u: %s\n", unsigned(code), text ? text : "");
  }
  // Clearing waits until both walks are done, so no record is read after it was cleared.
  for (void* r : newestFirst) err_Clear(r);
}
