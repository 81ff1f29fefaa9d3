#pragma once
// The refusal the selection routines declare: severity 2, message 20000, one text, their own
// name as the source.
#include "velmar/errors/error_manager.h"

namespace ondrel {

constexpr ULONG kErrSelectionRefused = 20000;

inline void DeclareSelectionRefusal(const char* source, const char* text) {
  err_Declare(source, ERR_ERROR, kErrSelectionRefused, 1, ERR_PARAM_STRING, text);
}

}  // namespace ondrel
