/*
 * Keeps one error code that callers set, query and clear, and looks up its message.
 */
#include "ondrel/numerics/math_error.h"

namespace ondrel {
namespace {

// Indexed by code, so order matters and the last entry must stay at kMathErrorUnknown.
const char* const kTexts[] = {"No Error.",        "Divide by zero.",   "Not enough memory.",
                              "Matrix wrong size for operation.", "Singular Matrix.",
                              "Invariant Matrix.", "Error Test.",       "Unknown Error."};

int code_ = 0;

}  // namespace

void ClrMathError() { code_ = 0; }

void SetMathError(int code) { code_ = code < 0 || code > kMathErrorUnknown ? kMathErrorUnknown : code; }

bool isMathError() { return code_ != 0; }

int GetMathError() { return code_; }

// Needs no bounds check because SetMathError stores only 0..7.
const char* GetMathErrorMsg() { return kTexts[code_]; }

}  // namespace ondrel
