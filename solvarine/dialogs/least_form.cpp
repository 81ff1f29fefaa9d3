/*
 * Reports an error under the given class name and returns IDCANCEL, so the caller proceeds as
 * after Cancel.
 */
#include "solvarine/dialogs/least_form.h"

#include "platform/user/dialog.h"
#include "velmar/errors/error_manager.h"

namespace {
constexpr ULONG kNotBuiltCode = 20000, kNotBuiltSeverity = 2;
}  // namespace

int NotBuiltYet(const char* className) {
  err_Declare(className, kNotBuiltSeverity, kNotBuiltCode, 1, ERR_PARAM_STRING, "not built yet");
  return IDCANCEL;
}
