#pragma once
// The library's application object: its initialisation readies the library's class objects.
#include "platform/mfc/win_app.h"

namespace lendrow {

class LendrowApp : public CWinApp {
 public:
  LendrowApp();
  BOOL InitInstance() override;
};

}  // namespace lendrow
