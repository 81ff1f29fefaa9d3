/*
 * Allocates length-prefixed UTF-16 strings and converts between UTF-8 and UTF-16. A string's
 * pointer addresses its first unit, and the byte count sits in the four bytes before it, so length
 * and free both step back through prefixOf. The conversions go one code point at a time: a decoder
 * yields a char32_t, with U+FFFD for bad input, and an append helper encodes it in the other form.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// The byte count and the terminator around the units.
constexpr size_t kPrefixBytes = sizeof(uint32_t);
// The largest length whose prefix, units and terminator together still fit in 32 bits: (4294967295
// - 4 - 2) / 2 = 2147483644.
constexpr UINT kMaxUnits = (std::numeric_limits<uint32_t>::max() - kPrefixBytes - sizeof(OLECHAR)) / sizeof(OLECHAR);

uint32_t* prefixOf(BSTR text) { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kPrefixBytes); }

// U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void appendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // The 20 bits left are split in two halves: U+1F600 gives 0xF600, hence D83D and DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

// One code point from s[i..n); advances i past it, or past one byte of a bad sequence.
char32_t decodeUtf8(const unsigned char* s, size_t n, size_t& i) {
  unsigned char b = s[i++];
  if (b < 0x80) return b;
  // The lead byte tells how many continuation bytes follow; -1 marks a stray continuation byte or
  // an impossible lead.
  int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  // On failure i stays just past the lead byte, so the bytes after it are decoded afresh: a text
  // ending in E2 82 yields two U+FFFD.
  if (extra < 0 || n - i < static_cast<size_t>(extra)) return kReplacement;
  char32_t c = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (s[i + k] & 0x3F);
  }
  // The smallest value that needs each length. Overlong forms fall below it: C0 80 decodes to 0,
  // under 0x80, and is refused.
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  i += extra;
  return c;
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > kMaxUnits) return nullptr;
  size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
  auto* block = static_cast<char*>(std::malloc(kPrefixBytes + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  uint32_t count = static_cast<uint32_t>(bytes);
  std::memcpy(block, &count, kPrefixBytes);
  BSTR result = reinterpret_cast<BSTR>(block + kPrefixBytes);
  if (text)
    std::memcpy(result, text, bytes);
  else
    std::memset(result, 0, bytes);
  // The terminator is not part of the stored count, and zero units inside the text are kept.
  result[length] = 0;
  return result;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  size_t n = platform::Utf16Length(text);
  return n > kMaxUnits ? nullptr : SysAllocStringLen(text, static_cast<UINT>(n));
}

BOOL SysReAllocString(BSTR* target, const OLECHAR* text) {
  if (!target) return FALSE;
  // Copying before freeing keeps the old text on failure and lets text point into *target. A null
  // text ends as a null *target.
  BSTR copy = text ? SysAllocString(text) : nullptr;
  if (text && !copy) return FALSE;
  SysFreeString(*target);
  *target = copy;
  return TRUE;
}

UINT SysStringByteLen(BSTR text) { return text ? *prefixOf(text) : 0; }

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

void SysFreeString(BSTR text) {
  if (text) std::free(prefixOf(text));
}

namespace platform {

size_t Utf16Length(const char16_t* text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

std::u16string Utf8ToUtf16(const char* text, size_t bytes) {
  std::u16string out;
  if (!text) return out;
  // Enough for any input: one to three bytes give one unit, four bytes give two, and a bad byte
  // gives one.
  out.reserve(bytes);
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < bytes;) appendUtf16(out, decodeUtf8(s, bytes, i));
  return out;
}

std::u16string Utf8ToUtf16(const std::string& text) { return Utf8ToUtf16(text.data(), text.size()); }

std::string Utf16ToUtf8(const char16_t* text, size_t units) {
  std::string out;
  if (!text) return out;
  // Only a starting size, since one unit can need three bytes.
  out.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& text) { return Utf16ToUtf8(text.data(), text.size()); }

BSTR BstrFromUtf8(const char* text) {
  if (!text) return nullptr;
  std::u16string wide = Utf8ToUtf16(text, std::strlen(text));
  return wide.size() > kMaxUnits ? nullptr : SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string BstrToUtf8(BSTR text) { return Utf16ToUtf8(text, SysStringLen(text)); }

}  // namespace platform
