#pragma once
// The one reader of numbers typed into dialogs: C-locale decimal text as the original runtime's
// scanf read it with "%f" and "%u" (optional blanks and sign, digits, point, exponent; what
// follows the number is left). "inf", "nan", hexadecimal forms and values beyond the type's range
// are not numbers, so a typed text can never put an infinity or a NaN into data; a fraction too
// small for the type reads as the nearest value there is, as scanf read it.
#pragma GCC visibility push(default)

// False, *value untouched, when the text does not begin with a number.
bool ReadDecimalText(const char* text, double* value);
bool ReadDecimalText(const char* text, float* value);
// Digits only, after blanks and an optional '+': a minus sign is no unsigned number (scanf would
// wrap it to a huge one), nor is anything above 4294967295.
bool ReadDecimalText(const char* text, unsigned* value);

#pragma GCC visibility pop
