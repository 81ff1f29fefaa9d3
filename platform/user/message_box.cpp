#include "platform/user/message_box.h"

#include <deque>
#include <mutex>

#include "platform/user/dialog_script.h"
#include "platform/user/display.h"
#include "platform/user/message_box_dialog.h"

namespace {

std::mutex mutex;
std::deque<int>* answers = new std::deque<int>;
platform::MessageBoxRequest* last = new platform::MessageBoxRequest{0, "", "", 0};
ULONG shown = 0;
platform::MessageBoxHook hook = nullptr;

int closingAnswer(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
  }
}

}  // namespace

int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  platform::MessageBoxRequest box{owner, text ? text : "", caption ? caption : "", style};
  int id = closingAnswer(style);
  bool queued = false;
  platform::MessageBoxHook seen;
  {
    std::lock_guard<std::mutex> lock(mutex);
    *last = box;
    ++shown;
    if (!answers->empty()) {
      queued = true;
      id = answers->front();
      answers->pop_front();
    }
    seen = hook;
  }
  // A queued answer wins on any display; a user answers on an interactive one unless a hook
  // answers for a run nobody watches (batch mode), and a test's script answers the box it queued.
  if (!queued && ((!seen && platform::DisplayIsInteractive()) ||
                  platform::QueuedDialogScripts(platform::kMessageBoxTemplate))) {
    int chosen = platform::RunMessageBoxDialog(box, id);
    if (chosen > 0) id = chosen;
  }
  // The hook runs outside the lock: it may log, and a log line may show a box of its own.
  return seen ? seen(box, id) : id;
}

namespace platform {

void QueueMessageBoxAnswer(int id) {
  std::lock_guard<std::mutex> lock(mutex);
  answers->push_back(id);
}

void ClearMessageBoxAnswers() {
  std::lock_guard<std::mutex> lock(mutex);
  answers->clear();
}

MessageBoxRequest LastMessageBoxRequest() {
  std::lock_guard<std::mutex> lock(mutex);
  return *last;
}

ULONG MessageBoxCount() {
  std::lock_guard<std::mutex> lock(mutex);
  return shown;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook replacement) {
  std::lock_guard<std::mutex> lock(mutex);
  MessageBoxHook previous = hook;
  hook = replacement;
  return previous;
}

}  // namespace platform
