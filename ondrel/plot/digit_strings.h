#pragma once
// Ondrel's digit strings, the decimal texts its tick scale aligns its ticks on. Ondrel's revision
// keeps up to 15 characters (the base library's keeps 7), so the two frameworks' ticks differ.
// Every string answered is a new array the caller deletes with delete[].
#include <cstddef>

#include "ondrel/ondrel_api.h"

namespace ondrel {

constexpr std::size_t kDigitStringChars = 15;

// The whole part ("0" when it is 0), a point, then fraction digits (rounded to the last one kept)
// while the text is shorter than 15 characters, trailing zeros removed but one digit kept after
// the point. A negative value is written with a leading "-"; "nan" and "inf" are no digit strings.
ONDREL_API char* ConstructDigitString(double value);
// Pads both with leading zeros to one point position and with trailing zeros to one length.
ONDREL_API void NormalizeDigitStrings(char*& first, char*& second);
// The index of the first character at which the two differ, or the first's length.
ONDREL_API int GetDigitStringVariationStartPosition(const char* first, const char* second);

}  // namespace ondrel
