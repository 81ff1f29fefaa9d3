/*
 * Writes doubles as decimal text, pads two such texts to a common layout, and finds where they
 * first differ. Construct first, normalise next and compare last, so that equal positions stand
 * for equal decimal places. The strings are allocated with new[] and belong to the caller.
 */
#include "ondrel/plot/digit_strings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace ondrel {
namespace {

char* copyOf(const std::string& s) {
  char* out = new char[s.size() + 1];
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

// The new text is often built from s itself, so it must be a finished copy before s is deleted.
void replaceBy(char*& s, const std::string& text) {
  delete[] s;
  s = copyOf(text);
}

std::size_t pointOf(const char* s) {
  const char* p = std::strchr(s, '.');
  return p ? static_cast<std::size_t>(p - s) : std::strlen(s);
}

}  // namespace

char* ConstructDigitString(double value) {
  if (std::isnan(value)) return copyOf("nan");
  if (std::isinf(value)) return copyOf(value < 0 ? "-inf" : "inf");
  std::string sign = value < 0 ? "-" : "";
  double x = std::fabs(value);
  char whole[400];
  // Floored first, because the format alone would round 9.7 to 10 and count one digit too many.
  std::snprintf(whole, sizeof whole, "%.0f", std::floor(x));
  // The extra one is the decimal point; the sign is not counted.
  std::size_t used = std::strlen(whole) + 1;
  std::string text;
  // With no room for decimals there would be no point either, and the trimming below would eat the
  // zeros of a number such as 100.
  if (used >= kDigitStringChars) {
    text = std::string(whole) + ".0";
  } else {
    // Rounded, not cut: a cut would write 0.35 as 0.3499999999999.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(kDigitStringChars - used), x);
    text = buffer;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text += '0';
  }
  return copyOf(sign + text);
}

// "12.5" and "3.25" become "12.50" and "03.25".
void NormalizeDigitStrings(char*& first, char*& second) {
  if (!first || !second) return;
  std::size_t pa = pointOf(first), pb = pointOf(second);
  if (pa < pb) replaceBy(first, std::string(pb - pa, '0') + first);
  if (pb < pa) replaceBy(second, std::string(pa - pb, '0') + second);
  // Measured only now, since the padding in front has changed the lengths.
  std::size_t la = std::strlen(first), lb = std::strlen(second);
  if (la < lb) replaceBy(first, first + std::string(lb - la, '0'));
  if (lb < la) replaceBy(second, second + std::string(la - lb, '0'));
}

// "12.50" and "12.75" give 3; equal strings give their length, and a null on either side gives 0.
int GetDigitStringVariationStartPosition(const char* first, const char* second) {
  if (!first) return 0;
  int i = 0;
  while (first[i] && second && first[i] == second[i]) ++i;
  return i;
}

}  // namespace ondrel
