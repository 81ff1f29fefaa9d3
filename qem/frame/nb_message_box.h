#pragma once
// A message that closes itself: the separate Nudgebox program shows it for the lifetime given.
// The object starts the program in its constructor and deletes itself there; its destructor is
// private so it can only be made with new, and the pointer new answers is never used.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/memory/mv_object.h"

class QEM_API NBMessageBox : public MvObject {
 public:
  NBMessageBox(const char* message, const char* title, unsigned seconds);
  int Run();

 private:
  ~NBMessageBox();

  static constexpr size_t kTitleChars = 255;
  static constexpr size_t kMessageChars = 2047;
  char title_[kTitleChars + 1];
  char message_[kMessageChars + 1];
  ULONG lifetime_;  // milliseconds
};
