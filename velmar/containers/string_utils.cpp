/*
 * Edits, searches and formats byte strings. Most editing functions copy the input into a
 * std::string through text, which turns null into empty, work on that copy, and write the result
 * out through put. Others, such as ExtendWithChars and the Strip functions, change the caller's
 * array in place. The word functions share words, the column functions share fields, and the
 * matching functions share patternMatch. The caller supplies buffers large enough for the result,
 * since no function is told a buffer's size.
 */
#include "velmar/containers/string_utils.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// Results are built apart from the input, so out may be the input itself.
void put(const std::string& result, char* out, size_t limit = std::string::npos) {
  if (!out) return;
  // The limit leaves out the terminator, so a limit of 255 writes up to 256 bytes.
  size_t n = result.size() < limit ? result.size() : limit;
  std::memcpy(out, result.data(), n);
  out[n] = '\0';
}

// Negative widths become 0 before the conversion, which would otherwise turn -1 into a huge size.
size_t clampWidth(int width, int limit) {
  return static_cast<size_t>(width < 0 ? 0 : (width > limit ? limit : width));
}

std::string trimmed(const char* s) {
  std::string t = text(s);
  size_t first = t.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return t.substr(first, t.find_last_not_of(' ') - first + 1);
}

bool isSeparator(char c, const char* separators) {
  // strchr also finds the terminator of separators, so a zero c is ruled out first. With null
  // separators no character separates, and the whole text is one word.
  return c && separators && std::strchr(separators, c) != nullptr;
}

// Words as (start, length) pairs.
std::vector<std::pair<size_t, size_t>> words(const char* s, const char* separators) {
  std::vector<std::pair<size_t, size_t>> runs;
  if (!s) return runs;
  // Runs of separators are skipped, so no word is empty: " a  b" split at blanks gives (1, 1) and
  // (4, 1).
  for (size_t i = 0; s[i];) {
    if (isSeparator(s[i], separators)) {
      ++i;
      continue;
    }
    size_t start = i;
    while (s[i] && !isSeparator(s[i], separators)) ++i;
    runs.emplace_back(start, i - start);
  }
  return runs;
}

std::vector<std::string> fields(const char* line, char sep) {
  // Starting with one field makes an empty line a single empty field. Unlike words, neighbouring
  // separators count one by one: "a,,b" split at the comma has three fields.
  std::vector<std::string> out(1);
  for (const char* p = line ? line : ""; *p; ++p)
    if (*p == sep)
      out.emplace_back();
    else
      out.back() += *p;
  return out;
}

size_t lastPathSeparator(const std::string& name) {
  // The result is the position just after the separator, or 0 without one, so splitName can tell a
  // dot in a directory from one in the file name. "dir.x/file" has its dot at 3, below 6, and so
  // has no extension.
  size_t at = name.find_last_of("\\/");
  return at == std::string::npos ? 0 : at + 1;
}

void splitName(const std::string& name, std::string& base, std::string& ext) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < lastPathSeparator(name)) {
    base = name;
    ext.clear();
    return;
  }
  base = name.substr(0, dot);
  ext = name.substr(dot + 1);
}

bool patternMatch(const std::string& pattern, const std::string& s) {
  size_t firstStar = pattern.find('*');
  if (firstStar == std::string::npos) return pattern == s;
  size_t lastStar = pattern.rfind('*');
  std::string head = pattern.substr(0, firstStar), tail = pattern.substr(lastStar + 1);
  // Head and tail may not share characters: "ab*ba" needs at least four, so "aba" fails here.
  if (head.size() + tail.size() > s.size()) return false;
  if (s.compare(0, head.size(), head) != 0) return false;
  if (s.compare(s.size() - tail.size(), tail.size(), tail) != 0) return false;
  // Each middle piece is taken at its first occurrence, inside the part between head and tail.
  size_t at = head.size(), stop = s.size() - tail.size();
  // Taking the earliest occurrence leaves the most room for later pieces, so no backtracking is
  // needed. For "a*b*c" and "axbyc" the piece "b" is found at 2 and ends at 3, within the stop of
  // 4. A single star has no middle piece and skips the loop.
  for (size_t p = firstStar; p < lastStar;) {
    size_t next = pattern.find('*', p + 1);
    std::string piece = pattern.substr(p + 1, next - p - 1);
    p = next;
    if (piece.empty()) continue;
    size_t found = s.find(piece, at);
    if (found == std::string::npos || found + piece.size() > stop) return false;
    at = found + piece.size();
  }
  return true;
}

char* newArray(const std::string& s) {
  char* out = new char[s.size() + 1];
  put(s, out);
  return out;
}

size_t integerDigits(const char* s) {
  const char* dot = std::strchr(s, '.');
  return dot ? static_cast<size_t>(dot - s) : std::strlen(s);
}

// The new text arrives as a separate std::string, so it stays valid even when it was built from
// the array deleted here.
void replaceArray(char*& old, const std::string& s) {
  delete[] old;
  old = newArray(s);
}

}  // namespace

void LJustify(const char* s, int width, char* out) {
  size_t w = clampWidth(width, kStrShortLimit);
  std::string t = trimmed(s).substr(0, w);
  put(t + std::string(w - t.size(), ' '), out);
}

void RJustify(const char* s, int width, char* out) {
  // The width is not held to kStrShortLimit, so out needs room for width + 1 bytes.
  size_t w = clampWidth(width, 0x7FFFFFFF);
  std::string t = trimmed(s).substr(0, w);
  put(std::string(w - t.size(), ' ') + t, out);
}

void CJustify(const char* s, int width, char* out) {
  size_t w = clampWidth(width, kStrFieldLimit);
  std::string t = trimmed(s).substr(0, w);
  std::string field(w, ' ');
  // An odd blank goes to the right: "ab" in width 5 gets one blank before it and two after.
  field.replace((w - t.size()) / 2, t.size(), t);
  put(field, out);
}

void CharStr(char c, int n, char* out) { put(std::string(clampWidth(n, 0x7FFFFFFF), c), out); }

void Delete(const char* s, int at, int n, char* out) {
  std::string t = text(s);
  // An offset outside the text leaves it unchanged, and a count that runs past the end stops
  // there.
  if (at >= 0 && static_cast<size_t>(at) < t.size()) t.erase(at, clampWidth(n, 0x7FFFFFFF));
  put(t, out, kStrShortLimit);
}

void Insert(const char* s, const char* piece, int at, char* out) {
  std::string t = text(s);
  // An offset equal to the length is accepted and appends; anything further would make
  // std::string::insert throw.
  if (at >= 0 && static_cast<size_t>(at) <= t.size()) t.insert(at, text(piece));
  put(t, out, kStrShortLimit);
}

void OverWrite(const char* s, const char* piece, int at, char* out) {
  std::string t = text(s), p = text(piece);
  size_t from = clampWidth(at, 0x7FFFFFFF);
  // Blanks fill a gap before the piece: "X" written at 4 over "ab" gives "ab  X".
  if (t.size() < from) t.resize(from, ' ');
  // Only the count of replaced characters stops at the end of the text; the piece goes in whole
  // and may lengthen it. "XYZ" at 3 over "abcde" replaces two characters and gives "abcXYZ".
  t.replace(from, p.size() < t.size() - from ? p.size() : t.size() - from, p);
  put(t, out);
}

void PosCopy(const char* s, int from, int to, char* out) {
  std::string t = text(s);
  size_t f = clampWidth(from, 0x7FFFFFFF);
  if (to < 0 || t.empty()) return put("", out);
  // Both ends are included, so 2 to 4 of "abcdef" is "cde". With the end held to the last
  // character, a start past the text falls into the empty case below and never reaches substr.
  size_t l = static_cast<size_t>(to) < t.size() ? static_cast<size_t>(to) : t.size() - 1;
  put(l < f ? std::string() : t.substr(f, l - f + 1), out, kStrShortLimit);
}

void SetString(const char* s, int n, char* out) {
  put(text(s).substr(0, clampWidth(n, 0x7FFFFFFF)), out, kStrShortLimit);
}

void PrepItem(const char* s, int width, char* out) {
  size_t w = clampWidth(width, kStrShortLimit);
  // The leading blank counts towards the width: "abc" in width 3 becomes " ab".
  std::string t = (" " + text(s)).substr(0, w);
  put(t + std::string(w - t.size(), ' '), out);
}

int ExtendWithChars(char* s, UINT width, char c) {
  if (!s) return 0;
  size_t n = std::strlen(s);
  if (n >= width) return 0;
  // The fill overwrites the old terminator, so a new one follows. The array must hold width + 1
  // bytes.
  std::memset(s + n, c, width - n);
  s[width] = '\0';
  return static_cast<int>(width - n);
}

void ReplaceChars(char* s, char from, char to) {
  for (; s && *s; ++s)
    if (*s == from) *s = to;
}

// Letters of the byte-wise text only: bytes above 0x7F are left as they are.
void StrToUpper(char* s) {
  for (; s && *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

void StrToLower(char* s) {
  for (; s && *s; ++s)
    if (*s >= 'A' && *s <= 'Z') *s = static_cast<char>(*s - 'A' + 'a');
}

char* StrLTrim(const char* s, char* out) {
  std::string t = text(s);
  size_t first = t.find_first_not_of(' ');
  put(first == std::string::npos ? std::string() : t.substr(first), out);
  return out;
}

char* StrRTrim(const char* s, char* out) {
  std::string t = text(s);
  size_t last = t.find_last_not_of(' ');
  put(last == std::string::npos ? std::string() : t.substr(0, last + 1), out);
  return out;
}

char* StrTrim(const char* s, char* out) {
  put(trimmed(s), out);
  return out;
}

bool StripTrailingRN(char* s) {
  size_t n = s ? std::strlen(s) : 0;
  // Only one complete "\r\n" pair is removed; a lone "\n" stays and gives false.
  if (n < 2 || s[n - 2] != '\r' || s[n - 1] != '\n') return false;
  s[n - 2] = '\0';
  return true;
}

int StripTrailingBlanks(char* s) {
  if (!s) return 0;
  size_t n = std::strlen(s), end = n;
  while (end > 0 && s[end - 1] == ' ') --end;
  s[end] = '\0';
  return static_cast<int>(n - end);
}

int StripLeadingChars(char* s, char c) {
  // A zero c would match the terminator and carry the loop below past the end of the text.
  if (!s || !c) return 0;
  size_t k = 0;
  while (s[k] == c) ++k;
  // The ranges overlap, which memmove allows; the extra byte carries the terminator along.
  std::memmove(s, s + k, std::strlen(s + k) + 1);
  return static_cast<int>(k);
}

// Null stays null here instead of becoming an empty text.
char* DupString(const char* s) { return s ? newArray(s) : nullptr; }

int Pos(const char* piece, const char* s) {
  // An empty piece counts as not found, although strstr would report it at 0.
  if (!piece || !s || !*piece || !*s) return -1;
  const char* at = std::strstr(s, piece);
  return at ? static_cast<int>(at - s) : -1;
}

int RevPos(const char* piece, const char* s) {
  if (!piece || !s || !*piece || !*s) return -1;
  size_t at = std::string(s).rfind(piece);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CharCount(char c, const char* s) {
  int n = 0;
  for (; s && *s; ++s) n += *s == c;
  return n;
}

bool InSet(char c, const char* set) { return isSeparator(c, set); }

int UpperCaseLoc(const char* s) {
  for (int i = 0; s && s[i]; ++i)
    if (s[i] >= 'A' && s[i] <= 'Z') return i;
  return -1;
}

int ConsecutiveChars(char c, const char* s, int at, int step) {
  int len = s ? static_cast<int>(std::strlen(s)) : 0;
  if (at < 0 || at > len) return 0;
  int n = 0;
  // A negative step counts backwards: for 'a' in "baab" from 2 with step -1 the result is 2. The
  // 64-bit position keeps a large step from overflowing.
  for (int64_t p = at; p >= 0 && p < len && s[p] == c; p += step) {
    ++n;
    if (step == 0) break;  // a step of nothing would count the same character forever
  }
  return n;
}

ULONG FindByte(BYTE b, const BYTE* data, UINT n) {
  if (!data) return 0xFFFFFFFF;
  const void* at = std::memchr(data, b, n);
  return at ? static_cast<ULONG>(static_cast<const BYTE*>(at) - data) : 0xFFFFFFFF;
}

UINT CharPositions(const char* s, char c, UINT* positions, UINT max) {
  UINT n = 0;
  // The scan ends once max positions are stored, so the result is the number stored, not the total
  // in the text.
  for (UINT i = 0; s && s[i] && positions && n < max; ++i)
    if (s[i] == c) positions[n++] = i;
  return n;
}

char* strnchr(const char* s, int n, char c) {
  if (!s || n <= 0) return nullptr;
  // Here n picks the occurrence and is no length limit: the second ',' of "a,b,c" is at index 3.
  for (const char* p = s; *p; ++p)
    if (*p == c && --n == 0) return const_cast<char*>(p);
  return nullptr;
}

char* strcpyc(char* out, const char* s, char c) {
  std::string t = text(s);
  // Without c the whole text is copied, whereas strccpy then gives an empty one. For "key=val" and
  // '=' this yields "key" and strccpy yields "val".
  put(t.substr(0, t.find(c)), out);
  return out;
}

char* strccpy(char* out, const char* s, char c) {
  std::string t = text(s);
  size_t at = t.find(c);
  put(at == std::string::npos ? std::string() : t.substr(at + 1), out);
  return out;
}

char* str(char c) {
  // Two calls in one expression share this array, so both pointers show the character written
  // last.
  static char one[2];
  one[0] = c;
  one[1] = '\0';
  return one;
}

UINT ScanUInt(const char* s) {
  UINT value = 0;
  // Stops at the first non-digit, so a leading blank or sign gives 0. Larger numbers wrap as
  // unsigned arithmetic does.
  for (; s && *s >= '0' && *s <= '9'; ++s) value = value * 10 + static_cast<UINT>(*s - '0');
  return value;
}

int WordCount(const char* s, const char* separators) {
  return static_cast<int>(words(s, separators).size());
}

bool GetWord(const char* s, int n, char* out, const char* separators) {
  auto runs = words(s, separators);
  // A null s has no words and returns here, before s is used in the pointer arithmetic below.
  if (n < 1 || static_cast<size_t>(n) > runs.size()) return false;
  put(std::string(s + runs[n - 1].first, runs[n - 1].second), out);
  return true;
}

char* GetWordWithString(const char* s, const char* piece, const char* separators) {
  static std::string held;
  if (Pos(piece, s) < 0) return nullptr;
  // The first occurrence is widened both ways to the nearest separators: "file" in "load file.txt
  // now" gives "file.txt" with blanks as separators. Separators inside the piece itself do not cut
  // the result.
  size_t start = static_cast<size_t>(Pos(piece, s)), end = start + std::strlen(piece);
  while (start > 0 && !isSeparator(s[start - 1], separators)) --start;
  while (s[end] && !isSeparator(s[end], separators)) ++end;
  held.assign(s + start, end - start);
  return held.data();
}

void BuildColSpaces(const char* line, int** widths, char sep) {
  if (!widths) return;
  std::vector<std::string> f = fields(line, sep);
  int columns = *widths ? (*widths)[0] : 0;
  if (static_cast<int>(f.size()) > columns) {
    // Called line after line on the same array, this keeps the widest field of each column. New
    // columns start at zero width: "ab,c" gives {2, 2, 1}, and "a,def,g" then makes it {3, 2, 3,
    // 1}. A null *widths is a valid start, since a line always has at least one field and so
    // forces an allocation.
    int* grown = new int[f.size() + 1]();
    for (int k = 1; k <= columns; ++k) grown[k] = (*widths)[k];
    grown[0] = static_cast<int>(f.size());
    delete[] *widths;
    *widths = grown;
  }
  for (size_t k = 0; k < f.size(); ++k)
    if (static_cast<int>(f[k].size()) > (*widths)[k + 1]) (*widths)[k + 1] = static_cast<int>(f[k].size());
}

// Columns the line does not reach stay filled; a field wider than its column is cut to it.
char* ExpandColSpaces(const char* line, const int* widths, int gap, char fill, char sep) {
  static std::string held;
  held.clear();
  int columns = widths && widths[0] > 0 ? widths[0] : 0;
  size_t g = clampWidth(gap, 0x7FFFFFFF);
  std::vector<std::string> f = fields(line, sep);
  // The widths set the number of columns, so surplus fields are dropped. Line "a,def" with widths
  // {3, 2, 3, 1}, gap 1 and fill '.' becomes "a..def..".
  for (int k = 0; k < columns; ++k) {
    if (k > 0) held.append(g, fill);
    size_t w = clampWidth(widths[k + 1], 0x7FFFFFFF);
    std::string cell = static_cast<size_t>(k) < f.size() ? f[k].substr(0, w) : std::string();
    held += cell + std::string(w - cell.size(), fill);
  }
  return held.data();
}

char* FnParse(const char* name, char* base, char* ext) {
  std::string b, e;
  // The directory stays in the base: "dir/a.b.c" splits into "dir/a.b" and "c". Both parts are
  // copies, so an output may be the name's own buffer.
  splitName(text(name), b, e);
  put(b, base);
  put(e, ext);
  return ext;
}

bool PatternMatch(const char* pattern, const char* s) { return patternMatch(text(pattern), text(s)); }

bool TemplateMatch(const char* pattern, const char* name) {
  std::string p = text(pattern), tb, te, nb, ne;
  splitName(p, tb, te);
  splitName(text(name), nb, ne);
  // An empty template and "." alone match every name, and ".txt" matches any base. A directory in
  // name belongs to its base, so "abc.txt" does not match "dir/abc.txt".
  if (tb.empty() && te.empty()) tb = te = "*";
  if (tb.empty()) tb = "*";
  // A template ending in "." asks for names without extension.
  if (te.empty() && p.find('.') == std::string::npos) te = "*";
  return patternMatch(tb, nb) && patternMatch(te, ne);
}

ULONG AlphaNumericExpansion(char c) {
  // The cast makes the result independent of whether plain char is signed. Byte 0x80 becomes -128,
  // and the final ch + 1 then wraps to a value near the top of the range.
  int ch = static_cast<signed char>(c);
  // The two cases of a letter sit side by side, with the next letter far above: 'A' is 71000, 'a'
  // 71001, 'B' 142000. Digits, at 70048 to 70057, stay below them all.
  if (ch >= 'a' && ch <= 'z') return static_cast<ULONG>(ch - 'a') * 71000 + 71001;
  if (ch >= 'A' && ch <= 'Z') return static_cast<ULONG>(ch - 'A') * 71000 + 71000;
  if (ch >= '0' && ch <= '9') return static_cast<ULONG>(ch) + 70000;
  if (ch == ' ') return 32;
  return static_cast<ULONG>(ch + 1);
}

char* ConstructDigitString(float value) {
  double x = value;
  // The digit loops below would never end on these.
  if (std::isnan(x)) return newArray("nan");
  if (std::isinf(x)) return newArray(x < 0 ? "-inf" : "inf");
  std::string sign = x < 0 ? "-" : "";
  x = std::fabs(x);
  std::string digits;
  for (double whole = std::floor(x); whole >= 1; whole = std::floor(whole / 10))
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(std::fmod(whole, 10))));
  if (digits.empty()) digits = "0";
  digits += '.';
  // The limit of 7 counts the dot but not the sign, and further digits are cut, not rounded:
  // 1234.5678 gives "1234.56".
  for (double f = x - std::floor(x); f > 0 && digits.size() < 7;) {
    f *= 10;
    double d = std::floor(f);
    digits += static_cast<char>('0' + static_cast<int>(d));
    f -= d;
  }
  // The dot is still present, so zeros of the integer part cannot be stripped: "100." stays whole
  // and becomes "100.0".
  digits.erase(digits.find_last_not_of('0') + 1);
  if (digits.back() == '.') digits += '0';
  return newArray(sign + digits);
}

void NormalizeDigitStrings(char*& a, char*& b) {
  if (!a || !b) return;
  size_t ia = integerDigits(a), ib = integerDigits(b);
  // Integer parts are levelled first, so any length difference left lies behind the dot. "5.25"
  // and "12.5" become "05.25" and "12.50". Either array may be deleted and replaced, so both must
  // come from new[].
  if (ia < ib) replaceArray(a, std::string(ib - ia, '0') + a);
  if (ib < ia) replaceArray(b, std::string(ia - ib, '0') + b);
  size_t la = std::strlen(a), lb = std::strlen(b);
  if (la < lb) replaceArray(a, a + std::string(lb - la, '0'));
  if (lb < la) replaceArray(b, b + std::string(la - lb, '0'));
}

int GetDigitStringVariationStartPosition(const char* a, const char* b) {
  if (!a) return 0;
  int i = 0;
  while (a[i] && b && a[i] == b[i]) ++i;
  return i;
}
