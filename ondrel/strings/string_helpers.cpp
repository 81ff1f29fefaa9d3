/*
 * Small text routines for callers that work with plain pointers. Those that return new text take
 * zero-filled heap memory, which the caller frees with i_free, while the others write into the
 * caller's buffers or return a number.
 */
#include "ondrel/strings/string_helpers.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/com/bstr.h"
#include "velmar/memory/heap_manager.h"

namespace ondrel {
namespace {

// Gives -1 for a character that is no hexadecimal digit, which ends the number in ahtou.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The extra zero-filled byte ends the text, so the source needs no terminator within its n bytes.
char* copyOf(const char* text, size_t n) {
  auto* out = static_cast<char*>(i_malloc0(static_cast<ULONG>(n + 1), 0));
  if (out && n) std::memcpy(out, text, n);
  return out;
}

}  // namespace

ULONG ahtou(const char* text, ULONG n) {
  if (n > 8) return 0xFFFFFFFFu;
  if (n == 0) n = 8;
  ULONG value = 0;
  for (ULONG i = 0; text && i < n; ++i) {
    const int d = hexDigit(text[i]);
    if (d < 0) break;
    value = value * 16 + ULONG(d);
  }
  return value;
}

int _tcscmpi(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // toupper is defined only for unsigned char values and EOF, so bytes above 127 must be cast
    // first.
    const int x = std::toupper(static_cast<unsigned char>(*a)), y = std::toupper(static_cast<unsigned char>(*b));
    if (x != y || x == 0) return x - y;
  }
}

char* CngChar(const char* source, const char* search, const char* replacement, char* destination, ULONG size) {
  if (!destination || size == 0) return destination;
  std::string text(source ? source : "");
  if (text.size() > size - 1) text.resize(size - 1);
  const size_t s = search ? std::strlen(search) : 0;
  const std::string with(replacement ? replacement : "");
  for (size_t at = s ? text.find(search) : std::string::npos; at != std::string::npos; at = text.find(search, at)) {
    // Stops at the first replacement that would leave no room for the terminator. Replacing "a" by
    // "aa" in "aaa" with size 5 gives "aaaa", as the next step would need 5 characters plus the
    // zero.
    if (text.size() - s + with.size() >= size) break;
    text.replace(at, s, with);
    // Steps past the inserted text; otherwise replacing "a" by "aa" would keep matching its own
    // output.
    at += with.size();
  }
  std::memcpy(destination, text.c_str(), text.size() + 1);
  return destination;
}

const unsigned char* ConvertBStr(const unsigned char* block, char** text) {
  if (!block || !text) return block;
  uint32_t n = 0;
  // Copied bytewise because the element may start at an unaligned address.
  std::memcpy(&n, block, 4);
  *text = n ? copyOf(reinterpret_cast<const char*>(block + 4), n) : nullptr;
  return block + 4 + n;
}

// Ends at the terminator or when the array is full, so a result equal to size may mean that more
// follow.
ULONG MakeLocationMap(const char* text, char c, ULONG* positions, ULONG size) {
  ULONG count = 0;
  for (ULONG i = 0; text && positions && text[i] && count < size; ++i)
    if (text[i] == c) positions[count++] = i;
  return count;
}

char* GenCopyIMalloc(const char* text) { return text ? copyOf(text, std::strlen(text)) : nullptr; }

char16_t* GenMarshalWideString(const char* text) {
  if (!text) return nullptr;
  const std::u16string wide = platform::Utf8ToUtf16(text, std::strlen(text));
  // The size is in bytes and includes one more 16-bit unit, left zero as the terminator.
  auto* out = static_cast<char16_t*>(i_malloc0(static_cast<ULONG>((wide.size() + 1) * sizeof(char16_t)), 0));
  if (out) std::memcpy(out, wide.data(), wide.size() * sizeof(char16_t));
  return out;
}

char* GenTcsConvert(const char* text) { return GenCopyIMalloc(text); }

}  // namespace ondrel
