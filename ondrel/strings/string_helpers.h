#pragma once
// Text helpers of the exported interface. Texts are bytes (UTF-8); 16-bit texts are UTF-16.
#include "ondrel/ondrel_api.h"
#include "platform/kernel/types.h"

namespace ondrel {

// Up to n hexadecimal digits (0 means 8), stopping at the first other character; n above 8
// gives 0xFFFFFFFF.
ONDREL_API ULONG ahtou(const char* text, ULONG n);
// Compares upper-cased copies: negative, 0 or positive.
ONDREL_API int _tcscmpi(const char* a, const char* b);
// The source cut to size - 1 characters with each occurrence of search replaced from left to
// right, the search going on after each inserted replacement, while the result stays shorter
// than size; written to destination (size bytes), which is returned. An empty search copies.
ONDREL_API char* CngChar(const char* source, const char* search, const char* replacement, char* destination,
                         ULONG size);
// Reads a text element (32-bit length n, n bytes) of the typed buffer encoding: text is a new
// zero-terminated copy (freed with i_free), or null when n is 0. The address past the element.
ONDREL_API const unsigned char* ConvertBStr(const unsigned char* block, char** text);
// The 0-based positions of c in text, at most size of them; their number.
ONDREL_API ULONG MakeLocationMap(const char* text, char c, ULONG* positions, ULONG size);
// A copy in zero-filled heap memory, freed with i_free.
ONDREL_API char* GenCopyIMalloc(const char* text);
// A new zero-terminated UTF-16 text converted from UTF-8, freed with i_free; null for null.
ONDREL_API char16_t* GenMarshalWideString(const char* text);
// A new copy, freed with i_free; null for null.
ONDREL_API char* GenTcsConvert(const char* text);

}  // namespace ondrel
