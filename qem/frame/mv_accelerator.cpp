#include "qem/frame/mv_accelerator.h"

#include "platform/user/window.h"

MvAccelerator::MvAccelerator(char key, unsigned keyFlags, int isVirtualKey)
    : translated_(0), key_(static_cast<signed char>(key)), keyFlags_(keyFlags), isVirtualKey_(isVirtualKey) {}

bool MvAccelerator::Matches(const ACCEL& entry, bool ctrl, bool shift, bool alt) const {
  if (((entry.fVirt & FCONTROL) != 0) != ctrl || ((entry.fVirt & FSHIFT) != 0) != shift ||
      ((entry.fVirt & FALT) != 0) != alt)
    return false;
  int code = entry.key;
  if (!isVirtualKey_) {
    // A character arrives as a control character only while Ctrl is down: 'F' comes as 6.
    if (!ctrl) return false;
    code -= 64;
  }
  // The key is read as its byte, so virtual keys above 127 still match.
  return code == static_cast<unsigned char>(key_);
}

int MvAccelerator::FindKeyMatch(Buffer<ACCEL>* table, unsigned& command) {
  bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  bool alt = (keyFlags_ & KF_ALTDOWN) != 0;
  command = 0;
  if (!table) return 0;
  for (INT i = table->Begin(); table->Size() && i <= table->End(); ++i) {
    const ACCEL& entry = (*table)[i];
    if (Matches(entry, ctrl, shift, alt)) {
      command = entry.cmd;
      return 1;
    }
  }
  return 0;
}
