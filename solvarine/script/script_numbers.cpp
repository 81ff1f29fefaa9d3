/*
 * Reads numbers from script text without reporting errors: bad or out-of-range input gives 0,
 * which a caller cannot tell from a written 0.
 */
#include "solvarine/script/script_numbers.h"

#include <cstdint>

#include "platform/kernel/decimal_text.h"

namespace {

constexpr double kRealLimit = 1e38;
constexpr int64_t kWholeLimit = 2147483647;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

ULONG ScanScriptUInt(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (isBlank(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Checked after each digit, so a long run of digits cannot overflow the 64-bit value.
    if (value > kWholeLimit + 1) return 0;
  }
  if (negative || value > kWholeLimit) return 0;
  return static_cast<ULONG>(value);
}

float ScanScriptFloat(const char* text) {
  double value = 0;
  if (!text || !ReadDecimalText(text, &value)) return 0;
  // Written as a negated range so that NaN, which fails both comparisons, also reads 0.
  if (!(value > -kRealLimit && value < kRealLimit)) return 0;
  return static_cast<float>(value);
}
