// NStringChar: 8-bit strings, and the text forms of numeric records handed over in its place.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/pointer_text.h"
#include "shared/record_messages.h"
#include "shared/report_path.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Text buffer sizes of the numeric text forms.
constexpr ULONG kIntTextSize = 12;
// Also the smallest buffer RepIdx accepts for a float, however short its text turns out.
constexpr ULONG kFloatTextSize = 20;
constexpr ULONG kDoubleTextSize = 34;

// The type word, not the C++ type, says what a record is, so a numeric record can arrive as an
// NStringChar; this reaches its vector methods through the shared base.
NVector* asVector(NDimension* record) { return static_cast<NVector*>(record); }

// The format must take a string and then an unsigned number; a line beyond 2047 characters is cut
// off.
std::string formatted(const char* format, const char* text, ULONG number) {
  char line[2048];
  std::snprintf(line, sizeof line, format, text, number);
  return line;
}

}  // namespace

void NStringChar::CopyOrViewChecked(NStringChar* other, ULONG mode, const ULONG* pairs, ULONG pairWords) {
  if (!other || other->m_uType != kTypeNStringChar) {
    err_Declare("NStringChar::NStringChar (NStringChar *)", ERR_ERROR, kMsgWrongRecordType, 0);
    return;
  }
  // Set before CopyOrView, because Duplicate refuses a source whose type word differs from this
  // one.
  SetType();
  CopyOrView(other, mode, pairs, pairWords, "NStringChar::NStringChar (NStringChar *, unsigned long, ...)");
}

// The result and found answer separate questions: false means the type has no text form, while
// true with found false means the element was not reached and text must not be used. A wrong index
// count is reported in that second way before the type is looked at.
bool NStringChar::NumberText(const ULONG* indices, ULONG count, char* text, ULONG size, bool& found) {
  found = false;
  NVector* v = asVector(this);
  if (!IndexCountFits(count)) return true;
  const void* p = v->LocateIdx(indices);
  found = p != nullptr;
  switch (m_uType) {
    case kTypeNVectorInt: {
      int32_t i = 0;
      if (p) std::memcpy(&i, p, 4);
      std::snprintf(text, size, "%i", i);
      return true;
    }
    case kTypeNVectorFloat: {
      float f = 0;
      if (p) std::memcpy(&f, p, 4);
      FloatText(f, text, size);
      return true;
    }
    case kTypeNVectorDouble: {
      double d = 0;
      if (p) std::memcpy(&d, p, 8);
      DoubleText(d, text, size);
      return true;
    }
    default:
      return false;
  }
}

// Types without a text form also get the double size, but NumberText turns them down before
// writing anything.
static ULONG numberTextSize(ULONG type) {
  return type == kTypeNVectorInt ? kIntTextSize : type == kTypeNVectorFloat ? kFloatTextSize : kDoubleTextSize;
}

char* NStringChar::GenIdx(const ULONG* indices, ULONG count) {
  if (m_uType == kTypeNStringChar)
    return m_uNumDims && IndexCountFits(count) ? static_cast<char*>(Generate(indices)) : nullptr;
  char text[kDoubleTextSize];
  bool found;
  ULONG size = numberTextSize(m_uType);
  if (!NumberText(indices, count, text, size, found)) {
    err_Declare("NStringChar::Gen (unsigned long uIndex0, ...)", ERR_ERROR, kMsgWrongRecordType, 0);
    return nullptr;
  }
  if (!found) return nullptr;
  char* copy = static_cast<char*>(i_malloc(size, 0));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

// The pointer is the slot's own string, not a copy, so it is good only until that slot is
// overwritten or freed. The lookup may enlarge the array. Numeric records hold no text to point at
// and end in the error.
char* NStringChar::RefIdx(const ULONG* indices, ULONG count) {
  if (m_uType == kTypeNStringChar) {
    void** slot = IndexCountFits(count) ? Reference(indices) : nullptr;
    return slot ? static_cast<char*>(*slot) : nullptr;
  }
  if (m_uType == kTypeTransformOptionsTR) {
    std::string line = "Bogus NStringChar (acutual TransformOptions) Tags reported in BogusTR.txt  pointer=" +
                       PointerText(this);
    err_PostMessage(line.c_str());
    ReportTags(ReportFilePath("BogusTR.txt").c_str());
  }
  err_Declare("NStringChar::Ref (unsigned long uIndex0, ...)", ERR_CRITICAL, kMsgWrongRecordType, 0);
  return nullptr;
}

char* NStringChar::RepIdx(char* buffer, ULONG bufferLength, const ULONG* indices, ULONG count) {
  if (!buffer) return nullptr;
  if (m_uType == kTypeNStringChar) {
    if (!m_uNumDims || !IndexCountFits(count)) return nullptr;
    void** slot = LocateIdx(indices);
    // The string is copied whole or not at all: abc needs a buffer of at least 4 bytes.
    if (!slot || !*slot || MemLength(*slot) > bufferLength) return nullptr;
    std::memcpy(buffer, *slot, MemLength(*slot));
    return buffer;
  }
  char text[kDoubleTextSize];
  bool found;
  ULONG size = numberTextSize(m_uType);
  if (!NumberText(indices, count, text, size, found)) {
    err_Declare("NStringChar::Rep (char * pVal, unsigned long uValLength, uIndex0 ...)", ERR_ERROR,
                kMsgWrongRecordType, 0);
    return nullptr;
  }
  // The full size for the type is demanded even when the text is shorter, so the integer 7 is
  // refused with a buffer under 12 bytes.
  if (!found || bufferLength < size) return nullptr;
  std::memcpy(buffer, text, std::strlen(text) + 1);
  return buffer;
}

// Only the string path can enlarge the array; a numeric element must already exist.
bool NStringChar::SetIdx(const char* text, const ULONG* indices, ULONG count) {
  if (m_uType == kTypeNStringChar) return IndexCountFits(count) && Overwrite(text, indices);
  const char source[] = "NStringChar::Set (char * pVal, ...)";
  NVector* v = asVector(this);
  void* p = IndexCountFits(count) ? v->LocateIdx(indices) : nullptr;
  // The range test relies on the integer vector types having consecutive type numbers.
  bool numeric = (m_uType >= kTypeNVectorChar && m_uType <= kTypeNVectorInt) || m_uType == kTypeNVectorFloat ||
                 m_uType == kTypeNVectorDouble;
  if (!p || !numeric) {
    err_Declare(source, ERR_ERROR, kMsgWrongRecordType, 0);
    return false;
  }
  if (!text) text = "";
  if (m_uType == kTypeNVectorFloat) {
    float f = std::strtof(text, nullptr);
    std::memcpy(p, &f, 4);
  } else if (m_uType == kTypeNVectorDouble) {
    double d = std::strtod(text, nullptr);
    std::memcpy(p, &d, 8);
  } else {
    // Text without a leading number gives 0. In an element one byte wide, 300 (0x12C) leaves 0x2C,
    // or 44.
    long long i = std::strtoll(text, nullptr, 10);
    std::memcpy(p, &i, v->m_uElementWidth);  // the low bytes, at the element's own width
  }
  return true;
}

void NStringChar::Report1D(const char* text, ULONG max) {
  if (m_uNumDims > 1) {
    err_PostMessage("NStringChar :: Report1D works only with 1D strings");
    return;
  }
  ULONG count = NumElements();
  // A max of 0 means no limit; 10 strings with a max of 3 report 3, and the heading shows that
  // reduced count.
  if (max && count >= max) count = max;
  err_PostMessage(formatted("%s %u", text ? text : "", count).c_str());
  for (ULONG i = 0; i < count; ++i) {
    void** slot = LocateIdx(&i);
    const char* s = slot && *slot ? static_cast<const char*>(*slot) : "";
    char line[2048];
    std::snprintf(line, sizeof line, "Index:%i\t%s", static_cast<int>(i), s);
    err_PostMessage(line);
  }
}
