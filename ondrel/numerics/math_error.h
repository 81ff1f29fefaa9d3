#pragma once
// The process-wide math error state: one code, 0 at load, with a fixed text per code.
#include "ondrel/ondrel_api.h"

namespace ondrel {

constexpr int kMathErrorUnknown = 7;

ONDREL_API void ClrMathError();
// A code outside 0..7 is stored as 7, "Unknown Error.".
ONDREL_API void SetMathError(int code);
ONDREL_API bool isMathError();
ONDREL_API int GetMathError();
// The library owns the text.
ONDREL_API const char* GetMathErrorMsg();

}  // namespace ondrel
