#include "platform/kernel/string_compare.h"

#include <cstring>

namespace {

// Punctuation and symbols in their sort order; hyphen and apostrophe are left out on purpose.
constexpr char kSymbolOrder[] = " !\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";

bool ignoredFirst(unsigned char c) { return c == '-' || c == '\''; }

int primaryWeight(unsigned char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') return 300 + (c - 'a');
  if (c >= '0' && c <= '9') return 200 + (c - '0');
  if (const char* at = c ? std::strchr(kSymbolOrder, c) : nullptr) return 100 + static_cast<int>(at - kSymbolOrder);
  return c < 32 ? c : 400 + c;  // control characters first, other bytes after the letters
}

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Compares the texts without the ignored characters, by weight or (second pass) by case.
int pass(const unsigned char* a, const unsigned char* b, bool byCase) {
  for (;;) {
    while (*a && ignoredFirst(*a)) ++a;
    while (*b && ignoredFirst(*b)) ++b;
    if (!*a || !*b) return byCase ? 0 : sign(static_cast<int>(*a != 0) - static_cast<int>(*b != 0));
    int d = byCase ? (static_cast<int>(*a >= 'A' && *a <= 'Z') - static_cast<int>(*b >= 'A' && *b <= 'Z'))
                   : primaryWeight(*a) - primaryWeight(*b);
    if (d) return sign(d);
    ++a;
    ++b;
  }
}

}  // namespace

int lstrcmpA(const char* a, const char* b) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  auto* ua = reinterpret_cast<const unsigned char*>(a);
  auto* ub = reinterpret_cast<const unsigned char*>(b);
  if (int d = pass(ua, ub, false)) return d;
  if (int d = pass(ua, ub, true)) return d;
  return sign(std::strcmp(a, b));
}
