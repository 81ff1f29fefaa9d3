#pragma once
// Temporary file names under the Win32 name: "<folder>\<prefix><number>.TMP", the prefix cut to
// three characters and the number as four upper-case hexadecimal digits.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

// With a non-zero unique number (its low 16 bits are used) the name is only formed: no file is
// made, and the answer is the number. With 0, numbers from the clock are tried until a new empty
// file of that form could be made, and the answer is the number used. out holds MAX_PATH
// characters; 0 (with the last error set) when the name does not fit or no file could be made.
UINT GetTempFileNameA(const char* folder, const char* prefix, UINT unique, char* out);

#pragma GCC visibility pop
