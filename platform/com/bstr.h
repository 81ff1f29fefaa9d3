#pragma once
// Component texts: UTF-16 code units (char16_t) behind a 32-bit byte count, ending in a zero unit.
// A null BSTR is an empty text. Texts elsewhere in the system are UTF-8; the conversions below
// size their output from the text they convert.
#include <string>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

typedef char16_t OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* BSTR;

// A copy of the zero-terminated text; null for a null text or when memory is short.
BSTR SysAllocString(const OLECHAR* text);
// length units copied from text (or left zero when text is null), then a terminator.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Replaces *target with a copy of text; false when memory is short (the old text stays).
BOOL SysReAllocString(BSTR* target, const OLECHAR* text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
void SysFreeString(BSTR text);

namespace platform {
// Ill-formed input (bad UTF-8 sequences, unpaired surrogates) becomes U+FFFD, never a cut.
std::u16string Utf8ToUtf16(const char* text, size_t bytes);
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const char16_t* text, size_t units);
std::string Utf16ToUtf8(const std::u16string& text);
// Units before the first zero unit.
size_t Utf16Length(const char16_t* text);
// A new BSTR from UTF-8 text (null for null); the caller frees it with SysFreeString.
BSTR BstrFromUtf8(const char* text);
std::string BstrToUtf8(BSTR text);
}  // namespace platform

#pragma GCC visibility pop
