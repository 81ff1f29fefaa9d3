#pragma once
// Numbers typed into the dialogs, read as scanf's "%f" and "%u" read the leading number of a
// text: blanks, then C-locale decimal text. "inf", "nan", hexadecimal forms, a sign on an
// unsigned and values beyond the type's range are not numbers; what follows the number is left.
#include <string>

bool ReadDialogFloat(const char* text, float& value);
bool ReadDialogUInt(const char* text, unsigned& value);
