/*
 * Reads numbers in two stages: a hand-written scan finds where the number ends, then from_chars
 * converts exactly that span. Words such as "inf" hold no leading digits and so do not reach
 * from_chars. Float and double share one template, while unsigned has its own digit loop.
 */
#include "platform/kernel/decimal_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

const char* skipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  return p;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipDigits(const char* p) {
  while (isDigit(*p)) ++p;
  return p;
}

// The span of the number at the text's start without its sign, and whether it is negative;
// empty when there is none.
std::string numberSpan(const char* text, bool* negative) {
  const char* p = skipBlanks(text);
  *negative = *p == '-';
  // The sign stays out of the span because from_chars accepts no plus; readAs puts a minus back at
  // the end.
  if (*p == '+' || *p == '-') ++p;
  const char* start = p;
  const char* end = skipDigits(p);
  bool digits = end != p;
  if (*end == '.') {
    const char* after = skipDigits(end + 1);
    // Digits on either side of the point are enough: "5." and ".5" are numbers, "." is not.
    digits = digits || after != end + 1;
    end = after;
  }
  if (!digits) return {};
  if (*end == 'e' || *end == 'E') {
    const char* q = end + 1;
    if (*q == '+' || *q == '-') ++q;
    // An exponent counts only with a digit in it, so "2e+x" reads as 2 and the rest is left.
    if (isDigit(*q)) end = skipDigits(q);
  }
  return std::string(start, end);
}

template <class T>
bool parse(const std::string& span, T* read) {
  auto [end, error] = std::from_chars(span.data(), span.data() + span.size(), *read, std::chars_format::general);
  return error == std::errc() && end == span.data() + span.size() && std::isfinite(*read);
}

template <class T>
bool readAs(const char* text, T* value) {
  if (!text || !value) return false;
  bool negative = false;
  std::string span = numberSpan(text, &negative);
  if (span.empty()) return false;
  T read{};
  if (!parse(span, &read)) {
    // Out of the type's range either way: too large is no number, too small is its nearest value.
    long double wide = 0;
    // For a float, "1e-50" fails the first parse, fits the wider type and becomes 0, while "1e39"
    // exceeds the float maximum and is refused.
    if (!parse(span, &wide) || wide > std::numeric_limits<T>::max()) return false;
    read = static_cast<T>(wide);
  }
  *value = negative ? -read : read;
  return true;
}

}  // namespace

bool ReadDecimalText(const char* text, double* value) { return readAs(text, value); }
bool ReadDecimalText(const char* text, float* value) { return readAs(text, value); }

bool ReadDecimalText(const char* text, unsigned* value) {
  if (!text || !value) return false;
  const char* p = skipBlanks(text);
  if (*p == '+') ++p;
  const char* end = skipDigits(p);
  if (end == p) return false;
  unsigned long long read = 0;
  for (const char* d = p; d < end; ++d) {
    read = read * 10 + static_cast<unsigned>(*d - '0');
    // Checking after each digit keeps the next multiplication far inside 64 bits, however long the
    // text. "4294967296" is refused at its last digit.
    if (read > 0xFFFFFFFFull) return false;
  }
  *value = static_cast<unsigned>(read);
  return true;
}
