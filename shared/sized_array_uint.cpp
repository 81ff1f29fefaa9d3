/*
 * Changes a counted word array by building a new buffer and swapping it in. Resize, ResizeInitIdx
 * and Copy get the buffer from NewWords, fill in the entries and hand it to Adopt, which frees the
 * old one; a failed allocation thus leaves the array as it was. Set and SetAt build on Resize.
 */
#include "shared/sized_array_uint.h"

#include <algorithm>
#include <cstring>

#include "shared/block_io.h"
#include "shared/record_messages.h"
#include "shared/type_id_registry.h"
#include "velmar/errors/error_manager.h"

SizedArray::SizedArray() : m_pWords(nullptr) { Destructor = SADestructor; }

SizedArrayUInt::SizedArrayUInt(ULONG count) {
  m_uType = kTypeSizedArrayUInt;
  Resize(count);
}

ULONG* SizedArray::NewWords(ULONG count) {
  ULONG bytes;
  // The first test catches the count for which count + 1 would wrap to 0. The second limits the
  // byte size: 0x3FFFFFFE entries need 0xFFFFFFFC bytes and fit, one more does not.
  if (count == 0xFFFFFFFFu || !MulFits(count + 1, 4, bytes)) {
    err_Declare("SizedArray::Resize", ERR_ERROR, kMsgShapeTooLarge, 0);
    return nullptr;
  }
  ULONG* words = static_cast<ULONG*>(TagRefMalloc(bytes));
  if (words) words[0] = count;
  return words;
}

void SizedArray::Adopt(ULONG* words) {
  TagRefFree(m_pWords);
  m_pWords = words;
}

bool SizedArray::Resize(ULONG count) {
  if (count == Count()) return true;
  if (count == 0) {
    Adopt(nullptr);
    return true;
  }
  ULONG* words = NewWords(count);
  if (!words) return false;
  // Has to precede Adopt, which frees the source; Count() still gives the old count here.
  if (m_pWords) std::memcpy(words + 1, m_pWords + 1, 4 * std::min(count, Count()));
  Adopt(words);
  return true;
}

bool SizedArray::ResizeInitIdx(ULONG count) {
  ULONG* words = count ? NewWords(count) : nullptr;
  if (count && !words) return false;
  for (ULONG k = 1; k <= count; ++k) words[k] = k;
  Adopt(words);
  return true;
}

bool SizedArray::Copy(const ULONG* words) {
  // The array's own buffer as source needs no work.
  if (words == m_pWords) return true;
  if (!words || words[0] == 0) {
    Adopt(nullptr);
    return true;
  }
  ULONG* copy = NewWords(words[0]);
  if (!copy) return false;
  std::memcpy(copy + 1, words + 1, 4 * static_cast<size_t>(words[0]));
  Adopt(copy);
  return true;
}

bool SizedArray::Set(ULONG count, const ULONG* values) {
  if (!Resize(count)) return false;
  // With null values the array is only resized: old entries stay and added ones are 0.
  if (values && count) std::memcpy(m_pWords + 1, values, 4 * static_cast<size_t>(count));
  return true;
}

ULONG* SizedArray::Ref(ULONG k) { return m_pWords && k <= Count() ? m_pWords + k : nullptr; }

LONG SizedArray::Get(ULONG k) const {
  if (!m_pWords) return 0;
  return k <= Count() ? static_cast<LONG>(m_pWords[k]) : -1;
}

bool SizedArray::SetAt(ULONG k, ULONG value) {
  if (k == 0) return Resize(value);
  // Storing at 5 in an array of 3 grows it to 5 and leaves entry 4 at 0.
  if (k > Count() && !Resize(k)) return false;
  m_pWords[k] = value;
  return true;
}

bool SizedArray::SizedArrayDestructor() {
  if (!TagRefDestructor()) return false;
  Adopt(nullptr);
  return true;
}

bool SADestructor(TagRef* r) { return static_cast<SizedArray*>(r)->SizedArrayDestructor(); }
