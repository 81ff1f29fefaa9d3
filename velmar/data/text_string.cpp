/*
 * Keeps a NUL-terminated text inside a character buffer whose element count may exceed the text.
 * Setting goes through Assign, which fits the buffer exactly, and appending goes through
 * AppendRun, which uses spare elements before it grows. Both copy their input first. When a resize
 * fails, the editing methods declare an error and return early. Two free functions at the end
 * build an output text while moving a cursor through a source.
 */
#include "velmar/data/text_string.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

void refuseOp(const char* source, ULONG code) { err_Declare(source, ERR_ERROR, code, 0); }

}  // namespace

// Zero is raised to one element, the least that can hold a terminator.
TextString::TextString(UINT n, UINT step) : Buffer<char>(n ? n : 1, 0, step) { Init(); }

TextString::TextString(const char* const text, UINT step) {
  Init();
  growthStep_ = step;
  Set(text);
}

// A null other gives an empty text. Otherwise the growth step and the characters up to the first
// NUL are taken, not the spare elements.
TextString::TextString(TextString* other) {
  Init();
  if (other) growthStep_ = other->growthStep_;
  Set(other ? other->Text() : nullptr);
}

TextString::TextString(const unsigned char*, BoundedReader& block) : TextString(0u, 1u) { Restore(block); }

TextString::~TextString() {}

void TextString::Init() { SetType(DT_TextString); }

// The search stops at the element count, so a buffer without a NUL reports count_ instead of
// reading past its end.
UINT TextString::Length() const {
  if (!items_) return 0;
  const void* nul = std::memchr(items_, 0, count_);
  return nul ? static_cast<UINT>(static_cast<const char*>(nul) - items_) : count_;
}

void TextString::Assign(const char* text, UINT n) {
  // The text may lie in this string's own storage, which the resize below may move or clear.
  std::string held(text, n);
  if ((!items_ || count_ != n + 1) && !Resize(n + 1)) {
    refuseOp("TextString::Set", kBufferErrNoMemory);
    return;
  }
  std::memcpy(items_, held.data(), n);
  items_[n] = '\0';
}

void TextString::Set(char ch) {
  const char one[1] = {ch};
  Assign(one, 1);
}

void TextString::Set(const char* text) {
  if (!text) return Assign("", 0);
  Assign(text, static_cast<UINT>(std::strlen(text)));
}

// strnlen stops at n, so text needs no terminator when it has at least n characters.
void TextString::Set(const char* text, UINT n) {
  if (!text) return Assign("", 0);
  Assign(text, static_cast<UINT>(strnlen(text, n)));
}

// The mark replaces the last character kept, so the result never exceeds max: "abcdef" with max 4
// and mark '*' becomes "abc*". With max 0 the text is empty and carries no mark.
void TextString::SetCharTruncated(const char* text, ULONG max, char mark) {
  if (!text) return Assign("", 0);
  UINT n = static_cast<UINT>(std::strlen(text));
  bool cut = max < n;
  if (cut) n = max;
  Assign(text, n);
  if (cut && n > 0 && items_) items_[n - 1] = mark;
}

// Resizes when the spare elements do not suffice: "ab" in 8 elements plus "cd" needs 5, so the
// count stays 8.
void TextString::AppendRun(const char* text, UINT n) {
  std::string held(text, n);
  UINT length = Length();
  ULONG need = length + n + 1;
  if ((!items_ || count_ < need) && !Resize(std::max<ULONG>(count_, need))) {
    refuseOp("TextString::Append", kBufferErrNoMemory);
    return;
  }
  std::memcpy(items_ + length, held.data(), n);
  items_[length + n] = '\0';
}

void TextString::Append(char ch) {
  const char one[2] = {ch, '\0'};
  Append(one);
}

void TextString::Append(const char* text) {
  if (text) AppendRun(text, static_cast<UINT>(std::strlen(text)));
}

void TextString::Append(const char* text, UINT n) {
  if (text) AppendRun(text, static_cast<UINT>(strnlen(text, n)));
}

// Pads or cuts to n characters without giving up elements: "ab" set to 4 with '.' becomes "ab..",
// and a later length of 1 leaves "a" with the count unchanged.
void TextString::SetLength(UINT n, char fill) {
  if ((!items_ || count_ < n + 1) && !Resize(std::max<ULONG>(count_, n + 1))) {
    refuseOp("TextString::SetLength", kBufferErrNoMemory);
    return;
  }
  for (UINT i = Length(); i < n; ++i) items_[i] = fill;
  items_[n] = '\0';
}

bool TextString::Insert(const char* text, UINT position) {
  if (!text || !*text) return true;
  ULONG count = count_;
  if (position > count) {
    err_Declare("TextString::Insert", ERR_ERROR, kBufferErrIndex, 0);
    return false;
  }
  std::string held(text);
  ULONG k = static_cast<ULONG>(held.size());
  // A string without elements gets its terminator with the first characters.
  if (!Resize(count + k + (count == 0 ? 1 : 0))) {
    refuseOp("TextString::Insert", kBufferErrNoMemory);
    return false;
  }
  // Moves the tail with its terminator and spares. For "abcd" in 5 elements, inserting "XY" at 1
  // shifts 4 elements by 2 and gives "aXYbcd" in 7.
  std::memmove(items_ + position + k, items_ + position, count - position);
  std::memcpy(items_ + position, held.data(), k);
  return true;
}

// Removes at most what follows position and shrinks the count by the same number. "abcdef" in 7
// elements, less 2 at position 1, moves "def" and its NUL down, leaving "adef" in 5.
void TextString::Remove(UINT n, UINT position) {
  UINT length = Length();
  if (position > length) return;
  n = std::min(n, length - position);
  if (n == 0) return;
  std::memmove(items_ + position, items_ + position + n, count_ - position - n);
  Resize(count_ - n);
}

// A null text equals a string without a buffer, but not an empty string that has one.
bool TextString::IsEqual(const char* text) const {
  if (text && items_) return std::strcmp(text, items_) == 0;
  return !text && !items_;
}

bool TextString::IsEqual(TextString& other) const {
  if (items_ && other.items_) return IsEqual(other.Text());
  return !items_ && !other.items_;
}

char* TextString::GetLogText() {
  UINT length = Length();
  char* text = static_cast<char*>(i_malloc(length + 2, 0));
  if (!text) return nullptr;
  text[0] = ' ';
  if (length) std::memcpy(text + 1, items_, length);
  text[length + 1] = '\0';
  return text;
}

bool TextString::operator==(DataType& other) {
  auto* text = dynamic_cast<TextString*>(&other);
  return text && IsEqual(*text);
}

bool TextString::Restore(BoundedReader& in) {
  // Looks ahead on a copy, so the base Restore still starts at the block's first byte. A header
  // that is cut short or counts too many characters passes this test and is left to the base
  // checks. A count of 0 is refused here, having no room for a terminator.
  BoundedReader peek = in;
  ULONG count = 0, base = 0, step = 0;
  if (peek.ReadU32(count) && peek.ReadU32(base) && peek.ReadU32(step) && count <= peek.Left() &&
      (count == 0 || !std::memchr(peek.pos, 0, count))) {
    err_Declare("TextString::Restore", ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING,
                "The text block holds no terminator.");
    return false;
  }
  return Buffer<char>::Restore(in);
}

TextString& ReplaceKey(char*& cursor, TextString& out, const char* key, const char* replacement) {
  // Never past the end of the text, even when the key is not where the cursor stands.
  cursor += strnlen(cursor, key ? std::strlen(key) : 0);
  out.Append(replacement);
  return out;
}

TextString& ReplaceSlash(char*& cursor, TextString& out) {
  char selector = cursor[1];
  switch (selector) {
    case '\\': out.Append('\\'); break;
    case 'b': out.Append('\b'); break;
    case 'n': out.Append('\n'); break;
    case 't': out.Append('\t'); break;
    // An unknown escape such as \q is kept as both characters. For a backslash at the end the
    // selector is NUL, and appending that adds nothing.
    default:
      out.Append('\\');
      out.Append(selector);
  }
  // A backslash ending the text stops on its terminator rather than stepping over it.
  cursor += selector ? 2 : 1;
  return out;
}
