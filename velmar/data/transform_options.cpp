/*
 * Holds the settings of a chain of data transforms in a reference-counted record and moves them to
 * and from archive blocks. Hold and GiveBack pair the tag on the record, which other owners may
 * share. Archive writes one fixed layout, while Restore also reads several older ones, checks the
 * whole block before touching the record, and then stamps it with the present format. The
 * remaining methods answer questions about the selected methods, whose list starts at entry 1, and
 * render them as log text or as a plain struct.
 */
#include "velmar/data/transform_options.h"

#include <cstring>
#include <string>

#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr ULONG kOldestFormLimit = 50;  // a first word up to this is the method count of the oldest form
constexpr ULONG kOldestFormMethods = 50;
constexpr ULONG kTailWords = 24;  // the fields after the method list

// How many tail words a format word's form carries; 0 for a word that names no form.
ULONG tailWordsOf(ULONG format) {
  // Lower format words carry more fields, and each form is a leading part of the full tail. Eight
  // words end at m_uSubVar, 19 at m_uCalTransferWindow, 21 at m_uAlignSmp and 22 at m_uDivSmp.
  if (format >= 32766) return 8;
  switch (format) {
    case 32765: return 19;
    case 32764: return 21;
    case 32763:
    // Both forms have the same 22 words but differ in the order of the divide choices, which
    // swapsDivChoice tells apart.
    case 32762: return 22;
    case 32761: return 24;
    default: return 0;
  }
}

// Those forms stored the first two divide choices the other way round.
bool swapsDivChoice(ULONG format) { return format >= 32763 && format <= 32765; }

// Copies the bit pattern rather than converting the value, so a float comes back from an archive
// exactly as it went in.
ULONG floatBits(float f) {
  ULONG w;
  std::memcpy(&w, &f, 4);
  return w;
}

float bitsFloat(ULONG w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

// The order here is the archive layout and must match the indexes in applyTail. A new field can
// only go at the end, because older forms are read as the first words of this same list.
void tailOf(const TransformOptionsTR& r, ULONG* t) {
  const ULONG words[kTailWords] = {
      r.m_uDerivative,        r.m_uSmooth,          floatBits(r.m_fMultiplyVal), floatBits(r.m_fNormalize),
      r.m_bSubButton1 ? 1u : 0u, floatBits(r.m_fSubValue), r.m_bSubButton2 ? 1u : 0u, r.m_uSubVar,
      r.m_uDivChoice,         r.m_uDivVar,          r.m_uDivMaskSmp,        r.m_bDivSmpMaskFlag ? 1u : 0u,
      r.m_uBLChoice,          r.m_uBLSmpToSub,      r.m_uBLMaskSmp,         r.m_bBLSmpMaskFlag ? 1u : 0u,
      r.m_uMSCMaskSmp,        r.m_bMSCSmpMaskFlag ? 1u : 0u, r.m_uCalTransferWindow, r.m_uAlignWindowSize,
      r.m_uAlignSmp,          r.m_uDivSmp,          r.m_uMultChoice,        r.m_uMultSmpIdx};
  std::memcpy(t, words, sizeof words);
}

// The first count tail words; the fields an older form does not carry keep their values.
void applyTail(TransformOptionsTR& r, const ULONG* t, ULONG count) {
  ULONG all[kTailWords];
  // Loading the current fields first means that overlaying 8 words, for instance, writes entries 8
  // to 23 back as they were.
  tailOf(r, all);
  std::memcpy(all, t, count * 4);
  r.m_uDerivative = all[0];
  r.m_uSmooth = all[1];
  r.m_fMultiplyVal = bitsFloat(all[2]);
  r.m_fNormalize = bitsFloat(all[3]);
  // Any nonzero word counts as a set flag.
  r.m_bSubButton1 = all[4] != 0;
  r.m_fSubValue = bitsFloat(all[5]);
  r.m_bSubButton2 = all[6] != 0;
  r.m_uSubVar = all[7];
  r.m_uDivChoice = all[8];
  r.m_uDivVar = all[9];
  r.m_uDivMaskSmp = all[10];
  r.m_bDivSmpMaskFlag = all[11] != 0;
  r.m_uBLChoice = all[12];
  r.m_uBLSmpToSub = all[13];
  r.m_uBLMaskSmp = all[14];
  r.m_bBLSmpMaskFlag = all[15] != 0;
  r.m_uMSCMaskSmp = all[16];
  r.m_bMSCSmpMaskFlag = all[17] != 0;
  r.m_uCalTransferWindow = all[18];
  r.m_uAlignWindowSize = all[19];
  r.m_uAlignSmp = all[20];
  r.m_uDivSmp = all[21];
  r.m_uMultChoice = all[22];
  r.m_uMultSmpIdx = all[23];
}

// Writes the low byte first whatever the machine's own order, and leaves at behind the word:
// 0x0102 becomes the bytes 02 01 00 00.
void putWord(unsigned char*& at, ULONG w) {
  for (int i = 0; i < 4; ++i) *at++ = static_cast<unsigned char>(w >> (8 * i));
}

// Stops at the first word that cannot be read, with the reader already moved past the earlier
// ones. Restore rewinds it in that case.
bool readWords(BoundedReader& in, ULONG* to, ULONG count) {
  for (ULONG i = 0; i < count; ++i)
    if (!in.ReadU32(to[i])) return false;
  return true;
}

// The block has kTextSize bytes however short the text is. Longer text is cut, and since strncpy
// then writes no terminator, the last byte is set by hand. Returns null when the allocation fails.
char* newText(const char* text) {
  char* copy = static_cast<char*>(i_malloc(TransformOptions::kTextSize, 0));
  if (!copy) return nullptr;
  std::strncpy(copy, text, TransformOptions::kTextSize - 1);
  copy[TransformOptions::kTextSize - 1] = '\0';
  return copy;
}

}  // namespace

TransformOptions::TransformOptions() : Options(DT_XFormOpts) { Init(); }

// Shares the given record by tagging it rather than copying it, so changes made through one holder
// show in the others. A null record gets a fresh one, and the options count as valid either way,
// unlike those of the default constructor.
TransformOptions::TransformOptions(TransformOptionsTR* record) : Options(DT_XFormOpts) {
  Hold(record ? record : new TransformOptionsTR);
  valid_ = true;
}

TransformOptions::~TransformOptions() { GiveBack(); }

void TransformOptions::Init() {
  Hold(new TransformOptionsTR);
  valid_ = false;
}

// Overwrites record_ and tag_ without releasing them, so an earlier record must go through
// GiveBack first. The tag is kept because UnTag needs it back.
void TransformOptions::Hold(TransformOptionsTR* record) {
  record_ = record;
  tag_ = record->Tag();
}

// Clearing record_ makes a second call do nothing. The other methods use record_ unchecked, so a
// Hold must follow unless the object is being destroyed.
void TransformOptions::GiveBack() {
  if (record_) record_->UnTag(tag_);
  record_ = nullptr;
  tag_ = 0;
}

void TransformOptions::CopyTrnOpts(const TransformOptions& other) {
  // Copied before GiveBack, because other may be this object or share its record, and the release
  // could drop the last tag on it. Afterwards this object has a record of its own, and former
  // co-owners keep the old one.
  TransformOptionsTR* copy = new TransformOptionsTR(other.record_);
  GiveBack();
  Hold(copy);
  valid_ = other.valid_;
}

void TransformOptions::ClearArray() {
  // Entry 0 is left alone because it is not a selection slot.
  for (ULONG i = 1; i < kXfmListEntries; ++i) record_->SetArray(i, 0);
  record_->SetArrayIdx(0);
}

// Compares the records alone; the valid flag plays no part.
bool TransformOptions::CompareTransforms(const TransformOptions& other) const {
  return record_->Compare(*other.record_);
}

char* TransformOptions::GetLogText() {
  std::string log;
  ULONG count = record_->GetArrayIdx();
  if (count == 0) log = "No transform methods selected";
  ULONG total = 0;
  for (ULONG i = 1; i <= count; ++i) {
    char text[TransformOptionsTR::kLogTextSize];
    record_->MethodLogText(record_->GetArray(i), text);
    if (i > 1) log += ",";
    // Counts the names but not the commas. The name that takes the total over the limit is
    // replaced by dots, so a third name that is too much gives the first two followed by ",...".
    total += static_cast<ULONG>(std::strlen(text));
    if (total > kLogTextLimit) {
      log += "...";
      break;
    }
    log += text;
  }
  char* copy = static_cast<char*>(i_malloc(static_cast<ULONG>(log.size()) + 1, 0));
  if (copy) std::memcpy(copy, log.c_str(), log.size() + 1);
  return copy;
}

// Freed by the packed tree and FreeArchive with i_free, so it must come from i_malloc.
unsigned char* TransformOptions::Archive(ULONG& size) {
  // Cleared first so that a failed allocation reports a size of 0 along with the null block.
  size = 0;
  unsigned char* block = static_cast<unsigned char*>(i_malloc(kArchiveSize, 0));
  if (!block) return nullptr;
  std::memset(block, 0, kArchiveSize);
  unsigned char* at = block;
  const TransformOptionsTR& r = *record_;
  // The layout is format word, method count, the whole list with entry 0, then the 24 tail words.
  // kArchiveSize must cover all of these, and bytes left over stay zero from the memset.
  putWord(at, r.GetFormat());
  putWord(at, r.GetArrayIdx());
  for (ULONG i = 0; i < kXfmListEntries; ++i) putWord(at, r.GetArray(i));
  ULONG tail[kTailWords];
  tailOf(r, tail);
  for (ULONG w : tail) putWord(at, w);
  size = kArchiveSize;
  return block;
}

unsigned char* TransformOptions::Archive() {
  ULONG size;
  return Archive(size);
}

bool TransformOptions::Restore(BoundedReader& in) {
  // Kept so that a refusal at whatever stage puts the reader back where the caller had it.
  const uint8_t* start = in.pos;
  auto fail = [&](const char* why) {
    in.pos = start;
    err_Declare("TransformOptions::Restore", ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, why);
    return false;
  };
  ULONG first = 0, format = 0, count = 0;
  // Sized for the oldest list, the longer of the two. The later form reads kXfmListEntries words
  // into it, so that constant must not exceed 50.
  ULONG methods[kOldestFormMethods] = {0};
  if (!in.ReadU32(first)) return fail("The transform settings block is shorter than its contents.");
  // The first word decides the layout. A 3 means the oldest form: three methods, 50 list words,
  // then the format word. A 32761 is itself the format word, and the count and the shorter list
  // follow.
  bool oldest = first <= kOldestFormLimit;
  bool ok = oldest ? readWords(in, methods, kOldestFormMethods) && in.ReadU32(format)
                   : in.ReadU32(count) && readWords(in, methods, kXfmListEntries);
  if (oldest) count = first;
  else format = first;
  if (!ok) return fail("The transform settings block is shorter than its contents.");
  ULONG tailWords = tailWordsOf(format);
  if (tailWords == 0) return fail("The transform settings block has a format word of no known form.");
  // Every walk of the list trusts the count, so a count beyond the list is never taken in.
  if (count > kXfmMaxSelected) return fail("The transform settings block selects more methods than the list holds.");
  ULONG tail[kTailWords];
  if (!readWords(in, tail, tailWords)) return fail("The transform settings block is shorter than its contents.");

  // All checks and reads are done by here, so a refused block leaves the settings as they were.
  // From here on the shared record is changed in place, and its other holders see the restored
  // values.
  TransformOptionsTR& r = *record_;
  // List entries of the oldest form beyond kXfmListEntries are dropped here.
  std::memcpy(r.m_uArray, methods, kXfmListEntries * 4);
  r.m_uArrayIdx = count;
  // Has to follow the two assignments above, since it works on the list and count just restored.
  r.DropInvalidMethods("TransformOptions::Restore");
  applyTail(r, tail, tailWords);
  // XOR with 1 turns 0 into 1 and 1 into 0, while choices above DIV_Sample2Norm keep their number.
  // It must come after applyTail. The 8-word forms do not reach m_uDivChoice, so they are not
  // swapped; doing so would flip a value the block never supplied.
  if (swapsDivChoice(format) && r.m_uDivChoice <= DIV_Sample2Norm) r.m_uDivChoice ^= 1;
  // The fields now follow the present meaning, so the next Archive must not label them with the
  // old format, or a later Restore would read them wrongly.
  r.SetFormat(TransformOptionsTR::kFormatWord);
  return Validate();
}

bool TransformOptions::Validate() {
  valid_ = true;
  return true;
}

bool TransformOptions::Invalidate() {
  valid_ = false;
  return true;
}

ULONG TransformOptions::GetUnusedTotal() const {
  ULONG used = record_->GetArrayIdx();
  // The test keeps the unsigned subtraction from wrapping to a huge number when the list holds
  // more entries than there are methods.
  return used < kXfmMethodCount ? kXfmMethodCount - used : 0;
}

char* TransformOptions::GetMethodText(ULONG method) const {
  return newText(TransformOptionsTR::MethodName(method));
}

char* TransformOptions::GetDivChoiceText(ULONG choice) const {
  return newText(TransformOptionsTR::DivChoiceName(choice));
}

char* TransformOptions::GetBLChoiceText(ULONG choice) const {
  return newText(TransformOptionsTR::BLChoiceName(choice));
}

// n counts from 1 through the unselected methods in ascending order. With methods 1 and 3 in use,
// n = 1 gives 2 and n = 2 gives 4. An n of 0, or one beyond the last unused method, gives 0.
ULONG TransformOptions::UnusedMethod(ULONG n) const {
  ULONG seen = 0;
  for (ULONG method = 1; method <= kXfmMethodCount; ++method)
    if (!isMethodUsed(method) && ++seen == n) return method;
  return 0;
}

// The choice stays in the record when its method is not selected, so this and the following
// queries test the selection as well as the setting.
bool TransformOptions::IsDivBySmpNeeded() const {
  return isMethodUsed(XFM_DivideBy) && record_->GetDivChoice() == DIV_SampleVector;
}

// A mask applies to divide choices other than a single variable or a sample vector, and then only
// if its flag is set.
bool TransformOptions::IsDivSmpMaskNeeded() const {
  ULONG choice = record_->GetDivChoice();
  return isMethodUsed(XFM_DivideBy) && choice != DIV_ValueAtVariable && choice != DIV_SampleVector &&
         record_->GetDivSmpMaskFlag();
}

bool TransformOptions::IsBLSmpToSubNeeded() const {
  return isMethodUsed(XFM_BaselineCorrect) && record_->GetBLChoice() == BL_SubtractSample;
}

bool TransformOptions::IsBLSmpMaskNeeded() const {
  return isMethodUsed(XFM_BaselineCorrect) && record_->GetBLChoice() != BL_SubtractSample &&
         record_->GetBLSmpMaskFlag();
}

bool TransformOptions::IsMSCSmpMaskNeeded() const {
  return isMethodUsed(XFM_MSC) && record_->GetMSCSmpMaskFlag();
}

bool TransformOptions::IsMultBySmpNeeded() const {
  return isMethodUsed(XFM_Multiply) && record_->GetMultChoice() == MULT_BySample;
}

// Multiply is an exception: its selection alone does not count, only its by-sample choice does.
bool TransformOptions::IsNewMethodUsed() const {
  for (ULONG method : {XFM_MSC, XFM_DivideBy, XFM_BaselineCorrect, XFM_SNV, XFM_Align, XFM_Whittaker})
    if (isMethodUsed(method)) return true;
  return IsMultBySmpNeeded();
}

ULONG TransformOptions::InitTransformOptionsStruct(TransformOpts* s) const {
  // A null struct turns the call into a query for the number of selected methods.
  if (!s) return record_->GetArrayIdx();
  // Fields of methods that are not selected stay zero, even where the record still holds values
  // for them.
  std::memset(s, 0, sizeof *s);
  const TransformOptionsTR& r = *record_;
  // A set flag becomes -1, all 16 bits on, rather than 1.
  auto flag16 = [](bool set) { return static_cast<int16_t>(set ? -1 : 0); };
  for (ULONG i = 1; i <= r.GetArrayIdx(); ++i) {
    switch (r.GetArray(i)) {
      // Both derivatives share one window field, so selecting both stores the same value twice.
      case XFM_FirstDerivative:
      case XFM_SecondDerivative:
        s->DerivativeWindow = r.GetDerivative();
        break;
      case XFM_Smooth:
        s->SmoothWindow = r.GetSmooth();
        break;
      case XFM_Multiply:
        s->MultiplyValue = r.GetMultiplyVal();
        s->MultiplyChoice = r.GetMultChoice();
        break;
      case XFM_Normalize:
        s->NormalizeValue = r.GetNormalize();
        break;
      case XFM_Subtract:
        s->SubtractValue = r.GetSubValue();
        s->SubtractVariable = r.GetSubVar();
        s->SubtractByVariable = r.GetSubButton2() ? 0xFFFFFFFFu : 0;
        break;
      case XFM_MSC:
        s->MSCMaskFlag = flag16(r.GetMSCSmpMaskFlag());
        break;
      case XFM_DivideBy:
        s->DivideChoice = r.GetDivChoice();
        s->DivideVariable = r.GetDivVar();
        s->DivideMaskFlag = flag16(r.GetDivSmpMaskFlag());
        break;
      case XFM_BaselineCorrect:
        s->BaselineChoice = r.GetBLChoice();
        s->BaselineMaskFlag = flag16(r.GetBLSmpMaskFlag());
        break;
      case XFM_Align:
        s->AlignWindow = r.GetAlignWindowSize();
        break;
      case XFM_Whittaker:
        s->WhittakerLambda = r.GetWhittakerLam();
        s->WhittakerP = r.GetWhittakerP();
        break;
      // Methods without settings in the struct, such as XFM_SNV, show up in the returned count
      // alone.
      default:
        break;
    }
  }
  return r.GetArrayIdx();
}
