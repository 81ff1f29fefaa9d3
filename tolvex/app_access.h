#pragma once
// The host side of the application-access component: the host program derives from this class,
// and the component calls it in this slot order.
#include "platform/kernel/types.h"

class TApplication;

class AppAccess {
 public:
  virtual void SetApplication(TApplication* application) = 0;
  // text: NUL-terminated, for the host's status bar.
  virtual void ShowStatusText(const char* text) = 0;
  virtual INT CreateView(void*, void*) { return 0; }
  virtual void Broadcast(void*) {}

 protected:
  ~AppAccess() = default;  // the host owns its object; the component never deletes it
};
