#pragma once
// The one reader of numbers typed into dialogs: C-locale decimal text as the original runtime's
// scanf read it (optional blanks and sign, digits, point, exponent; what follows the number is
// left). "inf", "nan", hexadecimal forms and values beyond the type's range are not numbers, so
// a typed text can never put an infinity or a NaN into data.
#pragma GCC visibility push(default)

// False, *value untouched, when the text does not begin with a number.
bool ReadDecimalText(const char* text, double* value);
bool ReadDecimalText(const char* text, float* value);

#pragma GCC visibility pop
