#pragma once
// The question "may this command run now?" put to a window's enablers for one command id; an
// enabler that answers marks it handled, and an unanswered command stays as it was.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

// The message that carries a TCommandEnabler* in lParam.
constexpr UINT WM_COMMAND_ENABLE = 0x7FFF;

class TCommandEnabler {
 public:
  enum { Unchecked = 0, Checked = 1, Indeterminate = 2 };
  explicit TCommandEnabler(UINT id, HWND receiver = 0) : id_(id), receiver_(receiver) {}
  virtual ~TCommandEnabler() {}

  UINT GetId() const { return id_; }
  HWND GetReceiver() const { return receiver_; }
  virtual void Enable(bool enable = true) {
    enabled_ = enable;
    handled_ = true;
  }
  virtual void SetText(const char*) {}
  virtual void SetCheck(int check) { check_ = check; }
  bool GetEnabled() const { return enabled_; }
  int GetCheck() const { return check_; }
  bool GetHandled() const { return handled_; }

 private:
  UINT id_;
  HWND receiver_;
  bool enabled_ = false;
  bool handled_ = false;
  int check_ = Unchecked;
};

#pragma GCC visibility pop
