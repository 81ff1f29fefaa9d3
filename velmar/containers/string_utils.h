#pragma once
// Byte-wise utilities on NUL-terminated texts: justification into fixed fields, editing,
// positions, words and columns, wildcard and file-name template matching, sort values and the
// digit strings of axis labels. Results go to the caller's buffer, to a new array the caller
// deletes with delete[], or, where said, to a text owned by this module that the next call to
// the same function replaces. A null input text reads as the empty text.
#include "platform/kernel/types.h"
#include "velmar/velmar_api.h"

// Results of the editing functions marked "at most kStrShortLimit" are cut there, so a caller's
// 256-character buffer always holds them; CJustify's field stops at kStrFieldLimit.
constexpr int kStrShortLimit = 255;
constexpr int kStrFieldLimit = 4095;

// Justification and editing. "Trimmed" means without leading and trailing blanks.
VELMAR_API void LJustify(const char* s, int width, char* out);  // at most kStrShortLimit
VELMAR_API void RJustify(const char* s, int width, char* out);
VELMAR_API void CJustify(const char* s, int width, char* out);  // at most kStrFieldLimit
VELMAR_API void CharStr(char c, int n, char* out);
VELMAR_API void Delete(const char* s, int at, int n, char* out);                // at most kStrShortLimit
VELMAR_API void Insert(const char* s, const char* piece, int at, char* out);    // at most kStrShortLimit
VELMAR_API void OverWrite(const char* s, const char* piece, int at, char* out);
VELMAR_API void PosCopy(const char* s, int from, int to, char* out);  // at most kStrShortLimit
VELMAR_API void SetString(const char* s, int n, char* out);          // at most kStrShortLimit
VELMAR_API void PrepItem(const char* s, int width, char* out);       // at most kStrShortLimit
VELMAR_API int ExtendWithChars(char* s, UINT width, char c);
VELMAR_API void ReplaceChars(char* s, char from, char to);
VELMAR_API void StrToUpper(char* s);
VELMAR_API void StrToLower(char* s);
VELMAR_API char* StrLTrim(const char* s, char* out);
VELMAR_API char* StrRTrim(const char* s, char* out);
VELMAR_API char* StrTrim(const char* s, char* out);
VELMAR_API bool StripTrailingRN(char* s);
VELMAR_API int StripTrailingBlanks(char* s);
VELMAR_API int StripLeadingChars(char* s, char c);
VELMAR_API char* DupString(const char* s);

// Positions and counts; -1 (or 0xFFFFFFFF) where nothing is found.
VELMAR_API int Pos(const char* piece, const char* s);
VELMAR_API int RevPos(const char* piece, const char* s);
VELMAR_API int CharCount(char c, const char* s);
VELMAR_API bool InSet(char c, const char* set);
VELMAR_API int UpperCaseLoc(const char* s);
VELMAR_API int ConsecutiveChars(char c, const char* s, int at, int step);
VELMAR_API ULONG FindByte(BYTE b, const BYTE* data, UINT n);
VELMAR_API UINT CharPositions(const char* s, char c, UINT* positions, UINT max);
VELMAR_API char* strnchr(const char* s, int n, char c);
VELMAR_API char* strcpyc(char* out, const char* s, char c);
VELMAR_API char* strccpy(char* out, const char* s, char c);
VELMAR_API char* str(char c);  // module-owned
VELMAR_API UINT ScanUInt(const char* s);

// Words and columns. A word is a run of characters that are not separators. Column widths are an
// int array new[]-allocated: element 0 the number of columns, elements 1..n their widths.
VELMAR_API int WordCount(const char* s, const char* separators);
// The n-th word (from 1) into out; false, out untouched, when there are fewer.
VELMAR_API bool GetWord(const char* s, int n, char* out, const char* separators);
VELMAR_API char* GetWordWithString(const char* s, const char* piece, const char* separators);  // module-owned
VELMAR_API void BuildColSpaces(const char* line, int** widths, char sep);
VELMAR_API char* ExpandColSpaces(const char* line, const int* widths, int gap, char fill, char sep);  // module-owned
// Splits at the last "." after the last path separator (backslash or slash); returns ext.
VELMAR_API char* FnParse(const char* name, char* base, char* ext);

// Matching, case-sensitive and byte-wise.
VELMAR_API bool PatternMatch(const char* pattern, const char* text);
VELMAR_API bool TemplateMatch(const char* pattern, const char* name);
// Sort value: blank < punctuation < digits < A < a < B < ... < z < bytes above 0x7F.
VELMAR_API ULONG AlphaNumericExpansion(char c);

// Digit strings of labels: at most 7 characters unless the integer part alone is longer.
VELMAR_API char* ConstructDigitString(float x);
VELMAR_API void NormalizeDigitStrings(char*& a, char*& b);
VELMAR_API int GetDigitStringVariationStartPosition(const char* a, const char* b);
