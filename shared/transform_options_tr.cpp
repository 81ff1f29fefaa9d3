/*
 * Holds the settings for a list of data transforms as a tagged record that can be copied,
 * compared, logged, stored and restored. m_uArray lists the selected methods from entry 1 to
 * m_uArrayIdx, the scalar fields hold their parameters, and sub-records sit in numbered slots with
 * their tags in m_uMemberTags. The constructor puts the TO functions into the base record's
 * function pointers, and these forward to the block and sub-record methods. Blocks must be read in
 * order, because block 0 brings the version and method count that the later blocks depend on.
 */
#include "shared/transform_options_tr.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "shared/block_io.h"
#include "shared/n_mark.h"
#include "shared/n_vector_float.h"
#include "shared/record_messages.h"
#include "shared/type_id_registry.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

const char kReadSource[] = "TransformOptionsTR::TransformOptionsTR_ReadBlock";
const char kSubSource[] = "TransformOptionsTR::TransformOptionsTR_SetSubTagRef";

struct NamedText {
  const char* name;
  ULONG textId;
};

// The index is the method id, so the blank entry 0 lets ids start at 1, and the order must not
// change.
const NamedText kMethods[kXfmMethodCount + 1] = {
    {"", 0},
    {"1st Derivative", 1271},
    {"2nd Derivative", 1272},
    {"Smooth", 1273},
    {"Log10", 1274},
    {"Multiply", 1275},
    {"Normalize", 1276},
    {"Subtract", 1277},
    {"MSC", 1278},
    {"Divide By", 1279},
    {"Baseline Correct", 1280},
    {"SNV", 1281},
    {"Was Cal Transfer; now reserved", 1282},
    {"Align", 1283},
    {"Whittaker", 1284},
};
// Text ids do not follow the choice order (choice 0 has 1288, choice 1 has 1287), so an id has to
// be looked up here and cannot be computed from the choice.
const NamedText kDivChoices[kDivChoiceCount] = {
    {"Sample 1-norm", 1288},     {"Sample 2-norm", 1287}, {"Sample max", 1289}, {"Sample range", 1290},
    {"Value at variable", 1291}, {"Sample vector", 1292}, {"Subset Mean", 1293},
};
const NamedText kBLChoices[kBLChoiceCount] = {
    {"Subtract sample", 1295}, {"Linear fit", 1296}, {"Quadratic fit", 1297}, {"Cubic fit", 1298}};
const NamedText kMultChoices[kMultChoiceCount] = {{"By Value", 1266}, {"By Sample", 1265}};

// Returns the entry at i, or a blank name with id 0 when i is past the table, so that callers can
// print the name without a null test. An index equal to N already gives the blank.
template <size_t N>
const NamedText& entry(const NamedText (&table)[N], ULONG i) {
  static const NamedText none = {"", 0};
  return i < N ? table[i] : none;
}

// Values far from 1 read better in exponent form.
bool wantsExponent(float value) { return value > 10000.0f || value < -10000.0f; }

// The 32-bit fields of block 2, in block order (floats travel as their bits).
std::array<void*, 15> wordFields(TransformOptionsTR& r) {
  // ReadScalars and WriteScalars both walk this list, which keeps their orders the same. Moving an
  // entry would make blocks already stored load into the wrong fields.
  return {&r.m_uDerivative,      &r.m_uSmooth,     &r.m_fMultiplyVal, &r.m_fNormalize,  &r.m_fSubValue,
          &r.m_uSubVar,          &r.m_uDivVar,     &r.m_uCalTransferWindow, &r.m_uAlignWindowSize,
          &r.m_uDivMaskSmp,      &r.m_uBLSmpToSub, &r.m_uBLMaskSmp,   &r.m_uMSCMaskSmp, &r.m_uAlignSmp,
          &r.m_uDivSmp};
}

// The flags of block 2 that follow the two choice bytes, in block order.
std::array<BYTE*, 5> flagFields(TransformOptionsTR& r) {
  return {&r.m_bSubButton1, &r.m_bSubButton2, &r.m_bDivSmpMaskFlag, &r.m_bBLSmpMaskFlag, &r.m_bMSCSmpMaskFlag};
}

// Block 2 starts with 15 words of 4 bytes, 2 choice bytes with 5 flags, and 10 presence words: 60
// + 7 + 40 = 107.
constexpr ULONG kScalarWords = 15;
constexpr ULONG kScalarBytes = 7;
constexpr ULONG kBlock2Base = kScalarWords * 4 + kScalarBytes + 10 * 4;  // 107

// Built in at load so a restore can make the record from its type id.
const bool registered = RegisterTagRefType(kTypeTransformOptionsTR, [] {
  return static_cast<TagRef*>(new TransformOptionsTR);
});

}  // namespace

// Binds the record to its handlers and empties the slots. The destructor tests each slot pointer,
// so none may be left unset.
TransformOptionsTR::TransformOptionsTR() {
  m_uType = kTypeTransformOptionsTR;
  m_uVersion = kVersion;
  Destructor = TODestructor;
  NumberOfBlocks = TONumberOfBlocks;
  SizeOfBlock = TOSizeOfBlock;
  ReadBlock = TOReadBlock;
  WriteBlock = TOWriteBlock;
  NumberOfSubTagRefs = TONumberOfSubTagRefs;
  GetSubTagRef = TOGetSubTagRef;
  SetSubTagRef = TOSetSubTagRef;
  for (ULONG i = 0; i < kXfmMemberSlots; ++i) {
    m_pMembers[i] = nullptr;
    m_uMemberTags[i] = 0;
  }
  SetDefaults();
  (void)registered;
}

// The delegated constructor runs first, so a null other simply leaves a record with default
// settings, and CopyFrom finds empty slots.
TransformOptionsTR::TransformOptionsTR(const TransformOptionsTR* other) : TransformOptionsTR() {
  if (other) CopyFrom(*other);
}

// Resets the method list and the parameters but not the slots, type or version. Of the two
// subtract buttons the first is on, which selects subtraction by value.
void TransformOptionsTR::SetDefaults() {
  m_uFormat = kFormatWord;
  m_uArrayIdx = 0;
  std::memset(m_uArray, 0, sizeof m_uArray);
  m_uDerivative = m_uSmooth = 0;
  m_fNormalize = 100.0f;
  m_uMultChoice = MULT_ByValue;
  m_fMultiplyVal = 1.0f;
  m_uMultSmpIdx = 1;
  m_bSubButton1 = 1;
  m_fSubValue = 0.0f;
  m_bSubButton2 = 0;
  m_uSubVar = 1;
  m_uDivChoice = DIV_SampleRange;
  m_uDivVar = m_uDivMaskSmp = 1;
  m_bDivSmpMaskFlag = 0;
  m_uBLChoice = BL_LinearFit;
  m_uBLPolyOrder = 0;
  m_uBLSmpToSub = m_uBLMaskSmp = 1;
  m_bBLSmpMaskFlag = 0;
  m_uMSCMaskSmp = 1;
  m_bMSCSmpMaskFlag = 0;
  m_uCalTransferWindow = 5;
  m_uAlignWindowSize = 5;
  m_uAlignSmp = 1;
  m_uDivSmp = 1;
  m_fWhittakerLam = 100000.0f;
  m_fWhittakerP = 0.01f;
}

// Makes new member objects instead of tagging those of the source. The slots are overwritten
// without releasing what they hold, so this record must have empty ones, as it does when the copy
// constructor calls.
void TransformOptionsTR::CopyFrom(const TransformOptionsTR& o) {
  for (ULONG i = 0; i < kXfmMemberSlots; ++i) {
    TagRef* m = o.m_pMembers[i];
    if (!m) continue;
    // The casts rely on MemberShare and TransformOptionsSetSubTagRef, which refuse a record whose
    // type does not match SlotType.
    TagRef* copy = SlotType(i) == kTypeNMark
                       ? static_cast<TagRef*>(new NMark(static_cast<NMark*>(m)))
                       : static_cast<TagRef*>(new NVectorFloat(static_cast<NVectorFloat*>(m), 1));
    if (!copy) continue;
    m_pMembers[i] = copy;
    // The tag is kept because the destructor needs it to release the member.
    m_uMemberTags[i] = copy->Tag();
  }
  float lambda = m_fWhittakerLam, p = m_fWhittakerP;
  m_uFormat = o.m_uFormat;
  m_uArrayIdx = o.m_uArrayIdx;
  std::memcpy(m_uArray, o.m_uArray, sizeof m_uArray);
  m_uDerivative = o.m_uDerivative;
  m_uSmooth = o.m_uSmooth;
  m_fNormalize = o.m_fNormalize;
  m_uMultChoice = o.m_uMultChoice;
  m_fMultiplyVal = o.m_fMultiplyVal;
  m_uMultSmpIdx = o.m_uMultSmpIdx;
  m_bSubButton1 = o.m_bSubButton1;
  m_fSubValue = o.m_fSubValue;
  m_bSubButton2 = o.m_bSubButton2;
  m_uSubVar = o.m_uSubVar;
  m_uDivChoice = o.m_uDivChoice;
  m_uDivVar = o.m_uDivVar;
  m_uDivMaskSmp = o.m_uDivMaskSmp;
  m_bDivSmpMaskFlag = o.m_bDivSmpMaskFlag;
  m_uBLChoice = o.m_uBLChoice;
  m_uBLPolyOrder = o.m_uBLPolyOrder;
  m_uBLSmpToSub = o.m_uBLSmpToSub;
  m_uBLMaskSmp = o.m_uBLMaskSmp;
  m_bBLSmpMaskFlag = o.m_bBLSmpMaskFlag;
  m_uMSCMaskSmp = o.m_uMSCMaskSmp;
  m_bMSCSmpMaskFlag = o.m_bMSCSmpMaskFlag;
  m_uCalTransferWindow = o.m_uCalTransferWindow;
  m_uAlignWindowSize = o.m_uAlignWindowSize;
  m_uAlignSmp = o.m_uAlignSmp;
  m_uDivSmp = o.m_uDivSmp;
  m_fWhittakerLam = lambda;
  m_fWhittakerP = p;
}

// Sets how many list entries count as selected; a number above kXfmMaxSelected is refused and the
// old count stays. It does not fill the entries, which is the work of SetArray.
bool TransformOptionsTR::SetArrayIdx(ULONG count) {
  if (count > kXfmMaxSelected) return false;
  m_uArrayIdx = count;
  return true;
}

// Entry 0 is refused because the loops that look for methods start at 1. The method id is stored
// as given.
bool TransformOptionsTR::SetArray(ULONG i, ULONG method) {
  if (i == 0 || i >= kXfmListEntries) return false;
  m_uArray[i] = method;
  return true;
}

// A fit choice doubles as its polynomial order: a quadratic fit, choice 2, gives order 2, while
// subtracting a sample gives 0.
void TransformOptionsTR::SetBLChoice(ULONG choice) {
  m_uBLChoice = choice;
  m_uBLPolyOrder = choice >= BL_LinearFit && choice <= BL_CubicFit ? choice : 0;
}

// Slots 1 to 3 hold NMark records and the others NVectorFloat. Copying, sharing and restoring
// members all rely on this one rule.
ULONG TransformOptionsTR::SlotType(ULONG slot) {
  return slot >= 1 && slot <= 3 ? kTypeNMark : kTypeNVectorFloat;
}

// Maps a caller's role number to a slot, or to -1 when there is none. Roles 0 to 5 and 8 to 11 are
// their own slot numbers, and the align anchor goes to slot 6. Roles 7 and 13 share slot 7, so
// setting one replaces the record of the other.
int TransformOptionsTR::RoleSlot(ULONG role) {
  if (role <= 5 || (role >= 8 && role <= 11)) return static_cast<int>(role);
  if (role == kXfmRoleAlignAnchor) return 6;
  if (role == 7 || role == 13) return 7;
  return -1;
}

// A null record passes the type test and empties the slot. An unknown role or a record of the
// wrong type is refused before the slot is touched.
bool TransformOptionsTR::MemberShare(ULONG role, TagRef* record) {
  int slot = RoleSlot(role);
  if (slot < 0 || (record && record->GetType() != SlotType(slot))) return false;
  return SafeReplace(m_pMembers[slot], m_uMemberTags[slot], record);
}

TagRef* TransformOptionsTR::MemberRef(ULONG role) const {
  int slot = RoleSlot(role);
  return slot < 0 ? nullptr : m_pMembers[slot];
}

bool TransformOptionsTR::IsMethodUsed(ULONG method) const {
  for (ULONG i = 1; i <= m_uArrayIdx; ++i)
    if (m_uArray[i] == method) return true;
  return false;
}

// Ignores entries outside 1 to kXfmMethodCount, so a list holding just zeros counts as having no
// method.
bool TransformOptionsTR::AnyMethodUsed() const {
  for (ULONG i = 1; i <= m_uArrayIdx && i < kXfmListEntries; ++i)
    if (m_uArray[i] >= 1 && m_uArray[i] <= kXfmMethodCount) return true;
  return false;
}

// Gives the length of the align anchor vector, or 0 when Align is not selected, slot 6 is empty or
// the vector does not have exactly one dimension.
ULONG TransformOptionsTR::AlignAnchorCount() const {
  const NDimension* anchor = static_cast<const NDimension*>(m_pMembers[6]);
  if (!IsMethodUsed(XFM_Align) || !anchor || anchor->NumDimensions() != 1) return 0;
  return anchor->DimensionSize(0);
}

bool TransformOptionsTR::Compare(const TransformOptionsTR& o) const {
  if (m_uArrayIdx != o.m_uArrayIdx) return false;
  // With no method selected the parameters have nothing to act on, so two such records are equal
  // whatever they hold. Otherwise the order of the methods counts too: 3, 4 differs from 4, 3.
  if (m_uArrayIdx == 0) return true;
  for (ULONG i = 0; i <= m_uArrayIdx; ++i)
    if (m_uArray[i] != o.m_uArray[i]) return false;
  return m_uDerivative == o.m_uDerivative && m_uSmooth == o.m_uSmooth && m_fNormalize == o.m_fNormalize &&
         m_bSubButton1 == o.m_bSubButton1 && m_fSubValue == o.m_fSubValue && m_bSubButton2 == o.m_bSubButton2 &&
         m_uSubVar == o.m_uSubVar && m_fMultiplyVal == o.m_fMultiplyVal && m_uMultChoice == o.m_uMultChoice &&
         m_uMultSmpIdx == o.m_uMultSmpIdx && m_uDivChoice == o.m_uDivChoice && m_uDivVar == o.m_uDivVar &&
         m_uDivMaskSmp == o.m_uDivMaskSmp && m_bDivSmpMaskFlag == o.m_bDivSmpMaskFlag && m_uDivSmp == o.m_uDivSmp &&
         m_uBLChoice == o.m_uBLChoice && m_uBLSmpToSub == o.m_uBLSmpToSub && m_uBLMaskSmp == o.m_uBLMaskSmp &&
         m_bBLSmpMaskFlag == o.m_bBLSmpMaskFlag && m_uMSCMaskSmp == o.m_uMSCMaskSmp &&
         m_bMSCSmpMaskFlag == o.m_bMSCSmpMaskFlag && m_uCalTransferWindow == o.m_uCalTransferWindow &&
         m_uAlignWindowSize == o.m_uAlignWindowSize && m_uAlignSmp == o.m_uAlignSmp;
}

// Describes one method with its current parameters. The buffer must have room for kLogTextSize
// characters, the limit given to snprintf, and an unknown id leaves it empty.
void TransformOptionsTR::MethodLogText(ULONG method, char* text) const {
  const size_t n = kLogTextSize;
  const char* name = MethodName(method);
  text[0] = '\0';
  switch (method) {
    case XFM_FirstDerivative:
    case XFM_SecondDerivative:
      std::snprintf(text, n, "%s(%u)", name, m_uDerivative);
      break;
    case XFM_Smooth:
      std::snprintf(text, n, "%s(%u)", name, m_uSmooth);
      break;
    case XFM_Log10:
    case XFM_SNV:
      std::snprintf(text, n, "%s", name);
      break;
    case XFM_Multiply:
      // By sample the text shows the sample index, otherwise the factor. 10000 itself still prints
      // as 10000.000000, while 20000 prints as 2.000000e+04.
      if (m_uMultChoice == MULT_BySample)
        std::snprintf(text, n, "%s [%s](%u)", name, MultChoiceName(m_uMultChoice), m_uMultSmpIdx);
      else
        std::snprintf(text, n, wantsExponent(m_fMultiplyVal) ? "%s [%s](%e)" : "%s [%s](%f)", name,
                      MultChoiceName(m_uMultChoice), m_fMultiplyVal);
      break;
    case XFM_Normalize:
      std::snprintf(text, n, wantsExponent(m_fNormalize) ? "%s(%e)" : "%s(%f)", name, m_fNormalize);
      break;
    case XFM_Subtract:
      err_PostMessage("Subtrct case");
      if (m_bSubButton1)
        std::snprintf(text, n, wantsExponent(m_fSubValue) ? "%s Value(%e)" : "%s Value(%f)", name, m_fSubValue);
      else
        std::snprintf(text, n, "%s Variable(%u)", name, m_uSubVar);
      break;
    case XFM_MSC:
      if (m_bMSCSmpMaskFlag)
        std::snprintf(text, n, "%s (row mask = %u)", name, m_uMSCMaskSmp);
      else
        std::snprintf(text, n, "%s", name);
      break;
    case XFM_DivideBy: {
      const char* choice = DivChoiceName(m_uDivChoice);
      // The variable and vector choices show their own number and pass over the row mask; the mask
      // appears for the remaining choices when its flag is set.
      if (m_uDivChoice == DIV_ValueAtVariable)
        std::snprintf(text, n, "%s [%s](%u)", name, choice, m_uDivVar);
      else if (m_uDivChoice == DIV_SampleVector)
        std::snprintf(text, n, "%s [%s](%u)", name, choice, m_uDivSmp);
      else if (m_bDivSmpMaskFlag)
        std::snprintf(text, n, "%s [%s](row mask = %u)", name, choice, m_uDivMaskSmp);
      else
        std::snprintf(text, n, "%s [%s]", name, choice);
      break;
    }
    case XFM_BaselineCorrect: {
      const char* choice = BLChoiceName(m_uBLChoice);
      // Subtracting a sample likewise shows the sample number in place of the mask.
      if (m_uBLChoice == BL_SubtractSample)
        std::snprintf(text, n, "%s [%s](%u)", name, choice, m_uBLSmpToSub);
      else if (m_bBLSmpMaskFlag)
        std::snprintf(text, n, "%s [%s](row mask = %u)", name, choice, m_uBLMaskSmp);
      else
        std::snprintf(text, n, "%s [%s]", name, choice);
      break;
    }
    case XFM_CalTransfer:
      std::snprintf(text, n, "%s (window = %u)", name, m_uCalTransferWindow);
      break;
    case XFM_Align:
      // The suffix completes the table name: the defaults give "Aligned to 1 (window = 5)".
      std::snprintf(text, n, "%sed to %u (window = %u)", name, m_uAlignSmp, m_uAlignWindowSize);
      break;
    case XFM_Whittaker:
      err_PostMessage("Whittaker case");
      // The default lambda of 100000 is past the exponent limit, so the defaults give "Whittaker
      // Lambda(1.000000e+05) P(0.010000)".
      std::snprintf(text, n, wantsExponent(m_fWhittakerLam) ? "%s Lambda(%e) P(%f)" : "%s Lambda(%f) P(%f)", name,
                    m_fWhittakerLam, m_fWhittakerP);
      break;
    default:
      break;
  }
}

// Builds one indented line per selected method, or returns null when none is selected. The new
// object passes to the caller.
NStringChar* TransformOptionsTR::GenLogText() const {
  if (m_uArrayIdx == 0) return nullptr;
  NStringChar* lines = new NStringChar(1, m_uArrayIdx);
  if (!lines) return nullptr;
  for (ULONG i = 1; i <= m_uArrayIdx; ++i) {
    char method[kLogTextSize];
    // Adds room for the three leading spaces; the terminator is already counted in kLogTextSize,
    // so a method text of full length still fits.
    char line[kLogTextSize + 3];
    MethodLogText(m_uArray[i], method);
    std::snprintf(line, sizeof line, "   %s", method);
    // List entries start at 1 but the rows start at 0.
    lines->Set(line, i - 1);
  }
  return lines;
}

// Returns a heap copy that skips the list's entry 0, so its first element is the first method. The
// caller owns the block; null means no methods or a failed allocation.
ULONG* TransformOptionsTR::GetUsedMethods() const {
  if (m_uArrayIdx == 0) return nullptr;
  ULONG* methods = static_cast<ULONG*>(i_malloc(m_uArrayIdx * 4, 0));
  if (methods) std::memcpy(methods, m_uArray + 1, m_uArrayIdx * 4);
  return methods;
}

// Checks before it changes anything, so a refused call leaves the old list in place. A null array
// is accepted with count 0, which clears the selection. Entries past the new count keep their old
// values, since the count is what ends the list.
bool TransformOptionsTR::SetUsedMethods(ULONG count, const ULONG* methods) {
  if (count > kXfmMaxSelected || (count && !methods)) return false;
  m_uArrayIdx = count;
  for (ULONG i = 0; i < count; ++i) m_uArray[i + 1] = methods[i];
  return true;
}

// Takes parameters just for the methods already selected, so the list has to be set before this
// call; the settings of other methods stay as they are. It returns the number of selected methods,
// also for a null struct, which changes nothing.
ULONG TransformOptionsTR::SetFromTransformOptionsStruct(const TransformOpts* s) {
  if (!s) return m_uArrayIdx;
  for (ULONG i = 1; i <= m_uArrayIdx; ++i) {
    switch (m_uArray[i]) {
      case XFM_FirstDerivative:
      case XFM_SecondDerivative:
        m_uDerivative = s->DerivativeWindow;
        break;
      case XFM_Smooth:
        m_uSmooth = s->SmoothWindow;
        break;
      case XFM_Multiply:
        m_fMultiplyVal = s->MultiplyValue;
        m_uMultChoice = s->MultiplyChoice;
        break;
      case XFM_Normalize:
        m_fNormalize = s->NormalizeValue;
        break;
      case XFM_Subtract:
        m_fSubValue = s->SubtractValue;
        m_uSubVar = s->SubtractVariable;
        // The two buttons are kept opposite, so MethodLogText can decide between value and
        // variable from the first alone.
        m_bSubButton2 = s->SubtractByVariable != 0;
        m_bSubButton1 = !m_bSubButton2;
        break;
      case XFM_MSC:
        // The mask flags count as set just at -1, so 1 reads as off. SubtractByVariable above
        // differs: there any nonzero value is on.
        m_bMSCSmpMaskFlag = s->MSCMaskFlag == -1;
        break;
      case XFM_DivideBy:
        m_uDivChoice = s->DivideChoice;
        m_uDivVar = s->DivideVariable;
        m_bDivSmpMaskFlag = s->DivideMaskFlag == -1;
        break;
      case XFM_BaselineCorrect:
        // Goes through the setter so that the polynomial order follows the choice.
        SetBLChoice(s->BaselineChoice);
        m_bBLSmpMaskFlag = s->BaselineMaskFlag == -1;
        break;
      case XFM_Align:
        m_uAlignWindowSize = s->AlignWindow;
        break;
      case XFM_Whittaker:
        m_fWhittakerLam = s->WhittakerLambda;
        m_fWhittakerP = s->WhittakerP;
        break;
      default:
        break;
    }
  }
  return m_uArrayIdx;
}

const char* TransformOptionsTR::MethodName(ULONG method) { return entry(kMethods, method).name; }
ULONG TransformOptionsTR::MethodTextID(ULONG method) { return entry(kMethods, method).textId; }
const char* TransformOptionsTR::DivChoiceName(ULONG choice) { return entry(kDivChoices, choice).name; }
ULONG TransformOptionsTR::DivChoiceTextID(ULONG choice) { return entry(kDivChoices, choice).textId; }
const char* TransformOptionsTR::BLChoiceName(ULONG choice) { return entry(kBLChoices, choice).name; }
ULONG TransformOptionsTR::BLChoiceTextID(ULONG choice) { return entry(kBLChoices, choice).textId; }
const char* TransformOptionsTR::MultChoiceName(ULONG choice) { return entry(kMultChoices, choice).name; }
ULONG TransformOptionsTR::MultChoiceTextID(ULONG choice) { return entry(kMultChoices, choice).textId; }

// The tag bitmap stays allocated (the lock makes the base skip its free); the lock is then
// cleared, because a record that was never tagged has no bitmap to use it up.
bool TransformOptionsTR::TransformOptionsDestructor() {
  for (ULONG i = 0; i < kXfmMemberSlots; ++i) {
    // Each member is released with the tag stored for its slot, and the slots are cleared before
    // the base destructor runs.
    if (m_pMembers[i]) m_pMembers[i]->UnTag(m_uMemberTags[i]);
    m_pMembers[i] = nullptr;
    m_uMemberTags[i] = 0;
  }
  TRMemLockNextFree();
  bool done = TagRefDestructor();
  TRMemUnlockNextFree();
  return done;
}

// Version 5 adds the multiply choice byte and one presence word, version 6 one more word, which
// gives 107, 112 or 116 bytes. ReadScalars and WriteScalars test the same versions, so a new field
// has to change all three.
ULONG TransformOptionsTR::Block2Size() const {
  if (m_uVersion >= 6) return kBlock2Base + 9;
  if (m_uVersion == 5) return kBlock2Base + 5;
  return kBlock2Base;
}

ULONG TransformOptionsTR::TransformOptionsSizeOfBlock(ULONG block) const {
  switch (block) {
    case 0:
      // The 8 bytes are the format word and the method count.
      return TagRefSizeOfBlock(0) + 8;
    case 1:
      // The whole list is stored whatever the count, so this size does not vary.
      return kXfmListEntries * 4;
    case 2:
      return Block2Size();
    default:
      return 0;
  }
}

// Closes the gaps left by refused ids and keeps the order of the rest. If the list is 4, 99, 11
// and IsMethod refuses 99, the entries become 4, 11, 0, the count becomes 2 and the warning
// reports 1.
void TransformOptionsTR::DropInvalidMethods(const char* source) {
  ULONG kept = 0;
  // Packing in place works because kept cannot run ahead of i, so no entry is overwritten before
  // it has been looked at.
  for (ULONG i = 1; i <= m_uArrayIdx; ++i)
    if (IsMethod(m_uArray[i])) m_uArray[++kept] = m_uArray[i];
  for (ULONG i = kept + 1; i <= m_uArrayIdx; ++i) m_uArray[i] = 0;
  // This has to come before the count is replaced, as the number dropped is the difference between
  // the two.
  if (kept < m_uArrayIdx) err_Declare(source, ERR_WARNING, kMsgMethodsDropped, 1, ERR_PARAM_UNSIGNED, m_uArrayIdx - kept);
  m_uArrayIdx = kept;
}

// Needs the version from block 0, which sets both the smallest size accepted and the fields to
// expect. Values go straight into the record, so a failed read can leave it partly changed.
bool TransformOptionsTR::ReadScalars(ULONG storedSize, StreamProxy* proxy) {
  if (storedSize < Block2Size()) return RefuseBlock(kReadSource);
  for (void* word : wordFields(*this))
    if (!ReadItems(proxy, word, 4, 1)) return false;
  // The choices take one byte each in the block but wider fields in the record, so they pass
  // through locals.
  BYTE divChoice = 0, blChoice = 0;
  if (!ReadItems(proxy, &divChoice, 1, 1) || !ReadItems(proxy, &blChoice, 1, 1)) return false;
  for (BYTE* flag : flagFields(*this))
    if (!ReadItems(proxy, flag, 1, 1)) return false;
  m_uDivChoice = divChoice;
  m_uBLChoice = blChoice;
  // Members arrive as sub-records; the presence words only record which slots were filled.
  ULONG presence[12];
  if (!ReadItems(proxy, presence, 4, 10)) return false;
  // Blocks before version 5 carry no multiply choice; it then becomes 0, the "By Value" entry of
  // kMultChoices.
  BYTE multChoice = 0;
  if (m_uVersion >= 5 && (!ReadItems(proxy, &multChoice, 1, 1) || !ReadItems(proxy, presence + 10, 4, 1)))
    return false;
  if (m_uVersion >= 6 && !ReadItems(proxy, presence + 11, 4, 1)) return false;
  m_uMultChoice = multChoice;
  // Slot 10 is first stored in version 5, so a record read from an earlier version is given an
  // empty one.
  if (m_uVersion < 5) SafeReplace(m_pMembers[10], m_uMemberTags[10], nullptr);
  return true;
}

// Mirrors ReadScalars field by field, and the two must change together. The const_cast is needed
// because wordFields and flagFields take a non-const record; this method itself assigns nothing
// through their pointers.
bool TransformOptionsTR::WriteScalars(StreamProxy* proxy) const {
  TransformOptionsTR& self = const_cast<TransformOptionsTR&>(*this);
  for (void* word : wordFields(self))
    if (!WriteItems(proxy, word, 4, 1)) return false;
  BYTE choices[2] = {static_cast<BYTE>(m_uDivChoice), static_cast<BYTE>(m_uBLChoice)};
  if (!WriteItems(proxy, choices, 1, 2)) return false;
  for (BYTE* flag : flagFields(self)) {
    // A flag may hold any nonzero value in memory but is stored as exactly 1.
    BYTE value = *flag ? 1 : 0;
    if (!WriteItems(proxy, &value, 1, 1)) return false;
  }
  for (ULONG i = 0; i < 10; ++i)
    if (!WriteWord(proxy, m_pMembers[i] ? 1 : 0)) return false;
  if (m_uVersion >= 5) {
    BYTE multChoice = static_cast<BYTE>(m_uMultChoice);
    if (!WriteItems(proxy, &multChoice, 1, 1) || !WriteWord(proxy, m_pMembers[10] ? 1 : 0)) return false;
  }
  return m_uVersion < 6 || WriteWord(proxy, m_pMembers[11] ? 1 : 0);
}

bool TransformOptionsTR::TransformOptionsReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  switch (block) {
    case 0: {
      if (storedSize < 8) return RefuseBlock(kReadSource);
      if (!TagRefReadBlock(0, storedSize, proxy)) return false;
      if (m_uVersion == 0) return RefuseBlock(kReadSource);
      ULONG count = 0;
      // A block shorter than 12 bytes ends before the count, which then stays 0 and leaves the
      // record with no selected methods.
      if (!ReadWord(proxy, m_uFormat) || (storedSize >= 12 && !ReadWord(proxy, count))) return false;
      // A count beyond the list would make every walk of the list run past its end.
      if (count > kXfmMaxSelected) return RefuseBlock(kReadSource);
      m_uArrayIdx = count;
      return true;
    }
    case 1:
      if (storedSize < kXfmListEntries * 4) return RefuseBlock(kReadSource);
      if (!ReadItems(proxy, m_uArray, 4, kXfmListEntries)) return false;
      // Works with the count that block 0 set, so the two blocks cannot be read the other way
      // round.
      DropInvalidMethods(kReadSource);
      return true;
    case 2:
      return ReadScalars(storedSize, proxy);
    default:
      return TagRefReadBlock(block, storedSize, proxy);
  }
}

bool TransformOptionsTR::TransformOptionsWriteBlock(ULONG block, StreamProxy* proxy) {
  switch (block) {
    case 0:
      return TagRefWriteBlock(0, proxy) && WriteWord(proxy, m_uFormat) && WriteWord(proxy, m_uArrayIdx);
    case 1:
      return WriteItems(proxy, m_uArray, 4, kXfmListEntries);
    case 2:
      return WriteScalars(proxy);
    default:
      return TagRefWriteBlock(block, proxy);
  }
}

// Agrees with the presence words of block 2: 10 up to version 4, 11 in version 5 and 12 from
// version 6. The number covers slots, filled or not.
ULONG TransformOptionsTR::TransformOptionsNumberOfSubTagRefs() const {
  if (m_uVersion == 0) return 0;
  if (m_uVersion <= 4) return 10;
  return m_uVersion == 5 ? 11 : 12;
}

// Null stands both for an empty slot and for an index past the slots.
TagRef* TransformOptionsTR::TransformOptionsGetSubTagRef(ULONG index) const {
  return index < kXfmMemberSlots ? m_pMembers[index] : nullptr;
}

// Unlike MemberShare this refuses null, and a refusal is also declared as an error. The type test
// is what lets CopyFrom choose its cast by slot number.
bool TransformOptionsTR::TransformOptionsSetSubTagRef(ULONG index, TagRef* child) {
  if (index >= kXfmMemberSlots || !child || child->GetType() != SlotType(index)) {
    err_Declare(kSubSource, ERR_ERROR, kMsgWrongRecordType, 0);
    return false;
  }
  return SafeReplace(m_pMembers[index], m_uMemberTags[index], child);
}

// The cast is unchecked and holds because the constructor puts these functions on
// TransformOptionsTR records.
static TransformOptionsTR* asTO(TagRef* r) { return static_cast<TransformOptionsTR*>(r); }

// These plain functions take the record as their first argument so that they fit the function
// pointers set in the constructor; each passes its call on to the matching method.
bool TODestructor(TagRef* r) { return asTO(r)->TransformOptionsDestructor(); }
ULONG TONumberOfBlocks(TagRef* r) { return asTO(r)->TransformOptionsNumberOfBlocks(); }
ULONG TOSizeOfBlock(TagRef* r, ULONG b) { return asTO(r)->TransformOptionsSizeOfBlock(b); }
bool TOReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) {
  return asTO(r)->TransformOptionsReadBlock(b, size, p);
}
bool TOWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return asTO(r)->TransformOptionsWriteBlock(b, p); }
ULONG TONumberOfSubTagRefs(TagRef* r) { return asTO(r)->TransformOptionsNumberOfSubTagRefs(); }
TagRef* TOGetSubTagRef(TagRef* r, ULONG i) { return asTO(r)->TransformOptionsGetSubTagRef(i); }
bool TOSetSubTagRef(TagRef* r, ULONG i, TagRef* child) { return asTO(r)->TransformOptionsSetSubTagRef(i, child); }
