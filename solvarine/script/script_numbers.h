#pragma once
// The numbers of script lines. Both readers take the leading number of the text (blanks and a
// sign may come first, anything may follow); a text that does not begin with a number, "nan" and
// "inf" among them, reads 0.
#include "platform/kernel/types.h"

// A whole number; a negative one, or one beyond a signed 32-bit number, reads 0.
ULONG ScanScriptUInt(const char* text);
// A real number; one not strictly between -1e38 and 1e38 reads 0.
float ScanScriptFloat(const char* text);
