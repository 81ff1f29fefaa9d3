#pragma once
// Ondrel's own application object: a plain framework application of the library's module.
#include "platform/mfc/win_app.h"

namespace ondrel {

class COndrelApp : public CWinApp {
 public:
  COndrelApp();
  BOOL InitInstance() override;
};

}  // namespace ondrel
