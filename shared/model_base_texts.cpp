// The texts a model record derives from its fields: names, descriptions, the save-dialog
// filters and the rich information; and the range checks and cutoff the model records share.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "shared/char_buff.h"
#include "shared/model_base.h"
#include "shared/n_mark.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/n_vector_integer.h"
#include "shared/record_messages.h"
#include "shared/transform_options_tr.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/distributions.h"

namespace {

// One character per X variable; far beyond any table this system holds in memory.
constexpr ULONG kMaxColumnBitmapText = ULONG(1) << 24;

// An id outside the list gives "None" rather than null, so GetAlgName can build a std::string from
// the result without a check.
const char* algName(ULONG type) {
  switch (type) {
    case kAlgoPCA:
      return "PCA";
    case kAlgoKNN:
      return "KNN";
    case kAlgoSIMCA:
      return "SIMCA";
    case kAlgoPLS:
      return "PLS";
    case kAlgoPCR:
      return "PCR";
    case kAlgoCLS:
      return "CLS";
    case kAlgoMCR:
      return "MCR";
    case kAlgoALS:
      return "ALS";
    case kAlgoPLSDA:
      return "PLS-DA";
    case kAlgoLWR:
      return "LWR";
    default:
      return "None";
  }
}

// Indexed directly by the stored scaling number (2 gives "Mean-center"), so the order must not
// change: models already saved would show another method.
const char* const kScalingNames[] = {"None", "Autoscale", "Mean-center", "Range scale", "Variance scale", "Pareto"};

// What the save dialog shows for one file kind, and the file pattern that goes with it.
struct SaveKind {
  const char* description;
  const char* pattern;
};
// Indexed by ModelSaveType. The empty first entry stands for MST_None, so that MST_Binary (1)
// lands on its own row; a new kind needs its entry at the position of its number.
const SaveKind kSaveKinds[] = {
    {"", ""},
    {"Solvarine Binary Models (*.SLM)", "*.SLM"},
    {"ASCII Models (*.MDL)", "*.MDL"},
    {"Galactic Models (*.CAL)", "*.CAL"},
    {"Enhanced ASCII Models (*.MD2)", "*.MD2"},
    {"Guided Wave Models (*.SGW)", "*.SGW"},
};

// A cache slot filled with a copy of text (the old copy freed).
const char* keep(char*& slot, const std::string& text) {
  // One byte more than the text, so that the copy below takes the NUL from c_str() along.
  ULONG bytes = static_cast<ULONG>(text.size()) + 1;
  char* copy = static_cast<char*>(TagRef::TagRefMalloc(bytes));
  if (copy) std::memcpy(copy, text.c_str(), bytes);
  // The old copy is freed on each call, so a pointer handed out earlier from the same slot is dead
  // afterwards. If the allocation failed, the slot and the answer become null.
  TagRef::TagRefFree(slot);
  slot = copy;
  return slot;
}

// The attribute lets the compiler check the arguments against the pattern, which a plain variadic
// function would not get.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  // Longer results are cut to 1023 characters; vsnprintf still ends them with a NUL.
  char text[1024];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

// The length leaves out the NUL, so that pieces appended one after another form one continuous
// text.
bool append(CharBuff* out, const std::string& text) {
  return out->Append(text.c_str(), static_cast<ULONG>(text.size()));
}

// Absent texts are null in the record, and a null argument for %s is undefined.
const char* orEmpty(const char* text) { return text ? text : ""; }

// Answers false so that a range check can declare the error and return in one statement.
bool declareModelError(const char* source, const std::string& text) {
  err_Declare(source, ERR_ERROR, kMsgModelText, 1, ERR_PARAM_STRING, text.c_str());
  return false;
}

}  // namespace

// Built on the first call and then reused; a later change of m_uModelType does not show while the
// kept text stands.
const char* ModelBase::GetAlgName() {
  return m_pAlgNameText ? m_pAlgNameText : keep(m_pAlgNameText, algName(m_uModelType));
}

const char* ModelBase::GetNumSmpStr() { return keep(m_pNumSmpText, format("%i", static_cast<int>(m_uNumSamples))); }

// Uses a fixed buffer in the record, so it needs no allocation. The buffer is emptied first, and a
// scaling number past the table leaves it empty.
const char* ModelBase::GetScalingMethodDesc() {
  m_szScalingText[0] = '\0';
  if (m_uScaling < sizeof kScalingNames / sizeof *kScalingNames)
    std::snprintf(m_szScalingText, kScalingTextSize, "%s", kScalingNames[m_uScaling]);
  return m_szScalingText;
}

// Cross and step validation show the leave-out number: cross validation leaving out 3 gives
// "Cross(3)". An unknown number is put into the text and also posted as a message, but the call
// still returns a text.
const char* ModelBase::GetValidationMethodDesc() {
  std::string text;
  switch (m_uValidation) {
    case VALIDATING_NONE:
      text = "None";
      break;
    case VALIDATING_CROSS:
      text = format("Cross(%i)", static_cast<int>(m_uLeaveOut));
      break;
    case VALIDATING_STEP:
      text = format("Step(%i)", static_cast<int>(m_uLeaveOut));
      break;
    case VALIDATING_CLASS:
      text = m_pClassVarName ? format("Active Class(%s)", m_pClassVarName) : "Active Class";
      break;
    default:
      text = format("Illegal value=%i", static_cast<int>(m_uValidation));
      err_PostMessage(text.c_str());
      break;
  }
  return keep(m_pValidationText, text);
}

const char* ModelBase::GetColumnBitmapAsString() {
  // The count comes from a file: a text for more variables than any table holds is not made.
  if (m_uXVarsTotal > kMaxColumnBitmapText) {
    err_Declare("ModelBase::GetColumnBitmapAsString", ERR_ERROR, kMsgBadRecordBlock, 0);
    return keep(m_pColumnBitmapText, "");
  }
  std::string text(m_uXVarsTotal, '1');
  NMark* bitmap = GetColumnBitmap();
  if (m_uXVarsIncl != m_uXVarsTotal && bitmap && bitmap->NumDimensions() == 1) {
    ULONG marks = bitmap->DimensionSize(0);
    // Stops at the shorter of the two lengths, so neither the text nor the bitmap is indexed past
    // its end when their counts differ.
    for (ULONG i = 0; i < m_uXVarsTotal && i < marks; ++i)
      if (!bitmap->IsMarked(0, i)) text[i] = '0';
  }
  return keep(m_pColumnBitmapText, text);
}

// Prefers the full name list; the separately stored first name serves records that carry no list
// or an empty one.
const char* ModelBase::GetFirstXVarName() const {
  NStringChar* names = GetAllXVarNames();
  if (names && names->NumDimensions() == 1 && names->DimensionSize(0) >= 1) return names->Ref(0);
  return m_pFirstXName;
}

const char* ModelBase::GetLastXVarName() const {
  NStringChar* names = GetAllXVarNames();
  // The last name is taken at the X-variables total, not at the end of the list. A zero total must
  // be excluded because total - 1 would wrap, and a list shorter than the total falls back to the
  // stored text.
  if (names && m_uXVarsTotal && names->NumDimensions() == 1 && names->DimensionSize(0) >= m_uXVarsTotal)
    return names->Ref(m_uXVarsTotal - 1);
  return m_pLastXName;
}

char* ModelBase::GenTransformMethodDesc(ULONG i) const {
  TransformOptionsTR* options = GetXFOptions();
  std::string text;
  // Without methods the answer is "None" for whatever i is passed; the range check applies only
  // when there is a list.
  if (!options || options->GetArrayIdx() == 0) {
    text = "None";
  } else {
    if (i < 1 || i > options->GetArrayIdx()) return nullptr;
    char method[TransformOptionsTR::kLogTextSize];
    options->MethodLogText(options->GetArray(i), method);
    text = method;
  }
  // Allocated with i_malloc rather than the record's allocator because the caller owns the text;
  // null when the allocation fails.
  char* copy = static_cast<char*>(i_malloc(static_cast<ULONG>(text.size()) + 1, 0));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Gives the whole pattern, such as "*.MDL", not the bare extension. The check keeps out MST_None,
// whose entry is empty, and numbers past the table.
const char* ModelBase::GetExtensionFromSaveType(ULONG type) {
  return type >= MST_Binary && type <= MST_GuidedWave ? kSaveKinds[type].pattern : nullptr;
}

// Writes the visible row and its map entry together, so the dialog's row order and the map cannot
// drift apart. The caller must have checked that the map exists and that row is below
// kSaveFilterRows.
void ModelBase::AddFilterRow(NStringChar* rows, ULONG row, ULONG type) {
  rows->Set(kSaveKinds[type].description, row, 0);
  rows->Set(kSaveKinds[type].pattern, row, 1);
  static_cast<NVectorUShort*>(m_pSaveFilterMap)->Set(static_cast<uint16_t>(type), row);
}

NStringChar* ModelBase::GenDlgFilters() {
  NVectorUShort* map = static_cast<NVectorUShort*>(m_pSaveFilterMap);
  if (!map) return nullptr;
  // Clears what an earlier call left, since a model with fewer kinds fills only the first rows; a
  // zero entry reads back as MST_None.
  for (ULONG r = 0; r < kSaveFilterRows; ++r) map->Set(0, r);
  ULONG kinds[kSaveFilterRows];
  ULONG count = 0;
  switch (m_uModelType) {
    case kAlgoPCA:
    case kAlgoCLS:
    case kAlgoMCR:
    case kAlgoALS:
    case kAlgoPLSDA:
    case kAlgoLWR:
      kinds[count++] = MST_Binary;
      break;
    case kAlgoKNN:
    case kAlgoSIMCA:
      kinds[count++] = MST_Binary;
      kinds[count++] = MST_EnhancedASCII;
      break;
    case kAlgoPLS:
    case kAlgoPCR:
      kinds[count++] = MST_Binary;
      kinds[count++] = MST_EnhancedASCII;
      kinds[count++] = MST_ASCII;
      // The last two kinds are offered only for a model filled by a run. A PLS model then uses all
      // five rows, in the order 1, 4, 2, 3, 5, which is as many as kinds and the map can hold.
      if (m_bFromAlgResult) kinds[count++] = MST_Galactic;
      if (m_bFromAlgResult && m_uModelType == kAlgoPLS) kinds[count++] = MST_GuidedWave;
      break;
    default:
      return nullptr;
  }
  NStringChar* rows = new NStringChar(2, count, 2);
  if (!rows) return nullptr;
  for (ULONG r = 0; r < count; ++r) AddFilterRow(rows, r, kinds[r]);
  return rows;
}

// Turns the dialog's 1-based row into a file kind, using the map from the last GenDlgFilters call.
// For a KNN model, index 2 reads map entry 1 and gives MST_EnhancedASCII.
ULONG ModelBase::MST_FromDlgCBoxIdx(ULONG index) const {
  NVectorUShort* map = static_cast<NVectorUShort*>(m_pSaveFilterMap);
  if (!map || index < 1 || index > kSaveFilterRows) return MST_None;
  return map->Get(index - 1);
}

ULONG ModelBase::DlgCBoxIdx_FromMST(ULONG type) const {
  NVectorUShort* map = static_cast<NVectorUShort*>(m_pSaveFilterMap);
  // MST_None must be answered before the search, because unused map rows hold 0 and would match
  // it.
  if (!map || type == MST_None) return 0;
  for (ULONG i = 1; i <= kSaveFilterRows; ++i)
    if (map->Get(i - 1) == type) return i;
  return 0;
}

// Runs the callback the derived record installed, so each algorithm adds its own part of the text.
bool ModelBase::AddRichInfo(ModelBase* record, CharBuff* out) {
  return record && out && record->RichInfo && record->RichInfo(record, out);
}

bool ModelBase::AddRichInfoTransform(CharBuff* out) const {
  append(out, "Transforms:\r\n");
  TransformOptionsTR* options = GetXFOptions();
  NStringChar* lines = options ? options->GenLogText() : nullptr;
  if (!lines) {
    append(out, "None\r\n");
  } else {
    for (ULONG i = 0; i < lines->DimensionSize(0); ++i) append(out, format("%s\r\n", orEmpty(lines->Ref(i))));
    lines->ShakeTag();
  }
  // Only this last append decides the result; failures of the earlier ones are not reported.
  return append(out, "\r\n");
}

bool ModelBase::AddRichInfoBase(CharBuff* out, const char* sampleCountText) {
  if (!out) return false;
  // The version is stored in hundredths: 500 prints as 5.00.
  append(out, format("%s (v. %.2f)\r\n\r\n", GetAlgName(), m_uModelVersion * 0.01));
  append(out, format("Created: %s\r\n", m_pCreationTime ? m_pCreationTime : "unknown date/time"));
  append(out, format("User ID: %s\r\n", orEmpty(m_pUserID)));
  append(out, format("ID Source: %s\r\n", orEmpty(m_pIDSource)));
  append(out, format("Windows Login: %s\r\n\r\n", orEmpty(m_pWindowsLogin)));
  append(out, format("Source file: %s\r\n", orEmpty(m_pSourceFile)));
  append(out, format("Exclusion set: %s\r\n\r\n", orEmpty(m_pXclName)));
  // Only these three algorithms print the caller's text. The other branch must not touch it:
  // GetNumSmpStr frees its previous text, which may be the very one passed in.
  if (m_uModelType == kAlgoKNN || m_uModelType == kAlgoSIMCA || m_uModelType == kAlgoPLSDA)
    append(out, format("Sample count:\r\n%s", orEmpty(sampleCountText)));
  else
    append(out, format("Sample count: %s", GetNumSmpStr()));
  append(out, "\r\n");
  append(out, format("X variable count\r\n  Total: %u\r\n  Included: %u\r\n", m_uXVarsTotal, m_uXVarsIncl));
  append(out, format("First X name: %s\r\nLast X name: %s\r\n", orEmpty(GetFirstXVarName()), orEmpty(GetLastXVarName())));
  if (m_uAdjustSig) append(out, "Contains Calibration Transfer Info\r\n");
  append(out, "\r\n");
  AddRichInfoTransform(out);
  append(out, format("Preprocessing: %s\r\n", GetScalingMethodDesc()));
  append(out, format("Validation: %s\r\n", GetValidationMethodDesc()));
  return true;
}

// A NaN fails both comparisons and is refused like a value outside the limits.
bool ModelBase::CheckProbability(float p, const char* source) {
  if (p >= 0.0001f && p <= 0.9999f) return true;
  return declareModelError(source, format("Supplied probability (%f) is out of range.", p));
}

// Both ends are allowed; with high below low, as for an empty set checked from 1 to 0, every index
// is refused.
bool ModelBase::CheckIndex(LONG i, LONG low, LONG high, const char* source) {
  if (i >= low && i <= high) return true;
  return declareModelError(source, format("Supplied index (%i) is out of range.", static_cast<int>(i)));
}

float ModelBase::MahalanobisCutoff(float p, ULONG samples, ULONG factors) {
  // Must come first: samples - factors is unsigned and would wrap, and for equal counts the
  // formula divides by zero.
  if (factors >= samples) return 0.0f;
  double n = samples, k = factors;
  double f = FTabl(factors, samples - factors, p);
  // The missing-value mark is passed on unscaled, so that callers can still recognise it.
  if (f >= kModelMissing) return kModelMissing;
  // With 10 samples and 2 factors, F(2, 8; p) is multiplied by 2 * 99 / (10 * 8) = 2.475.
  return static_cast<float>(f * k * (n * n - 1.0) / (n * (n - k)));
}

// Stops at the first cell that Set refuses; the rows copied before it stay changed in the target.
bool ModelBase::CopyColumn(NVectorFloat* from, ULONG a, NVectorFloat* to, ULONG b) {
  if (!from || !to || from->NumDimensions() != 2 || to->NumDimensions() != 2) return false;
  for (ULONG r = 0; r < from->DimensionSize(0); ++r)
    if (!to->Set(from->Get(r, a), r, b)) return false;
  return true;
}
