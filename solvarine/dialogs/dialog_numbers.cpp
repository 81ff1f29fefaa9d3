/*
 * Reads a leading number in two steps: its extent is found first, then just that extent is
 * converted. On failure both readers return false and leave value untouched.
 */
#include "solvarine/dialogs/dialog_numbers.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

const char* skipBlanks(const char* p) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

const char* skipDigits(const char* p, int& count) {
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p, ++count;
  return p;
}

// The length of the decimal number at p, 0 when there is none.
size_t decimalLength(const char* p) {
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0;
  p = skipDigits(p, digits);
  // Digits may stand on either side of the point: "5." and ".5" pass, a lone "." has none and
  // fails.
  if (*p == '.') p = skipDigits(p + 1, digits);
  if (digits == 0) return 0;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    if (*e == '+' || *e == '-') ++e;
    int expDigits = 0;
    e = skipDigits(e, expDigits);
    // An exponent without digits is left out, so "2e+" has length 1 and reads as 2.
    if (expDigits > 0) p = e;
  }
  return static_cast<size_t>(p - start);
}

}  // namespace

bool ReadDialogFloat(const char* text, float& value) {
  if (!text) return false;
  const char* p = skipBlanks(text);
  size_t length = decimalLength(p);
  if (length == 0) return false;
  // The cut copy keeps strtod from seeing more than was measured: "0x1F" gives "0".
  std::string number(p, length);
  errno = 0;
  double read = std::strtod(number.c_str(), nullptr);
  // ERANGE can also mean underflow; a tiny result is accepted.
  if (errno == ERANGE && std::fabs(read) > 1.0) return false;
  if (std::fabs(read) > 3.402823466e38) return false;
  value = static_cast<float>(read);
  return true;
}

bool ReadDialogUInt(const char* text, unsigned& value) {
  if (!text) return false;
  const char* p = skipBlanks(text);
  if (*p == '+') ++p;
  int digits = 0;
  const char* end = skipDigits(p, digits);
  if (digits == 0) return false;
  unsigned long long read = 0;
  for (const char* d = p; d < end; ++d) {
    read = read * 10 + static_cast<unsigned>(*d - '0');
    // Testing after each digit keeps the 64-bit sum from wrapping on long input.
    if (read > 0xFFFFFFFFull) return false;
  }
  value = static_cast<unsigned>(read);
  return true;
}
