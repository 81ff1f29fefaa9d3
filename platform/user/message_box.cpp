#include "platform/user/message_box.h"

#include <deque>
#include <mutex>

namespace {

std::mutex mutex;
std::deque<int>* answers = new std::deque<int>;
platform::MessageBoxRequest* last = new platform::MessageBoxRequest{0, "", "", 0};
ULONG shown = 0;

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
  std::lock_guard<std::mutex> lock(mutex);
  *last = platform::MessageBoxRequest{owner, text ? text : "", caption ? caption : "", style};
  ++shown;
  if (answers->empty()) return closingAnswer(style);
  int id = answers->front();
  answers->pop_front();
  return id;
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

}  // namespace platform
