/*
 * Gives each result record its defaults, its block 0 layout and the functions through which it is
 * stored, restored and destroyed. A concrete constructor ends with install, which points the
 * record's function pointers at templates made for that class, so the non-virtual Fields, OwnName
 * and kMembers of the right class are used. Writing and reading both run CommonFields and then
 * Fields over a byte image, so the order of calls there is the file format. Members are not in the
 * block: it holds only presence words for them, and they are passed through GetSubTagRef and
 * SetSubTagRef.
 */
#include "shared/alg_res_tr.h"

#include <cstring>

#include "shared/block_io.h"
#include "shared/data_cert.h"
#include "shared/n_string.h"

// Walks the fields of block 0 in stream order over a byte image of the block, either filling the
// image from the record or the record from the image, so one list of fields serves both ways.
class AlgResFields {
 public:
  AlgResFields(BYTE* image, bool reading) : at_(image), reading_(reading) {}

  template <class T>
  void operator()(T& field) {
    // Copied bytewise because the fields are packed without padding; the first presence word, for
    // instance, starts at offset 6. The size of the member's type is therefore the size in the
    // file.
    if (reading_)
      std::memcpy(&field, at_, sizeof field);
    else
      std::memcpy(at_, &field, sizeof field);
    at_ += sizeof field;
  }
  // Written as 0 or 1; read and dropped, since the member itself arrives as a member record.
  void Presence(const HeldRecord& member) {
    ULONG word = member.m_pRecord ? 1 : 0;
    if (!reading_) std::memcpy(at_, &word, 4);
    // Moves on in both directions, so the next field stays lined up even though nothing was read.
    at_ += 4;
  }
  // Written from the member's tag; ignored on reading, where attaching the member gives the tag.
  void TagWord(ULONG tag) {
    if (!reading_) std::memcpy(at_, &tag, 4);
    at_ += 4;
  }
  // Only the low byte travels; a reader gets 0 in the upper bytes.
  void LowByte(ULONG& value) {
    BYTE low = static_cast<BYTE>(value);
    (*this)(low);
    // Writing leaves the record's number whole: 300 goes out as 44 and is still 300 in memory.
    if (reading_) value = low;
  }

 private:
  // The next byte to fill or take. No bounds are checked here, so the image must hold every field:
  // the largest block is 4 + 18 + 41 = 63 bytes, within kMaxBlockBytes.
  BYTE* at_;
  bool reading_;
};

namespace {

constexpr float kDefaultProbThreshold = 0.95f;  // bits 0x3F733333

// An unchecked cast, valid because install puts the functions for R only on a record of class R.
template <class R>
R* self(TagRef* r) {
  return static_cast<R*>(r);
}

template <class R>
bool destroy(TagRef* r) {
  R* rec = self<R>(r);
  // While others still refer to the record its members must stay, so they are released only on the
  // last call.
  if (rec->IsReferenced()) return rec->TagRefDestructor();
  rec->m_UserID.Release();
  rec->m_OMFolderName.Release();
  if (HeldRecord* name = rec->OwnName()) name->Release();
  // SIMResTR has no OwnName, so its name would be missed by the line above.
  if constexpr (R::kType == SIMResTR::kType) rec->m_Name.Release();
  return rec->TagRefDestructor();
}

ULONG oneBlock(TagRef*) { return 1; }

template <class R>
ULONG sizeOfBlock(TagRef* r, ULONG block) {
  // The version word, the common part and the extension: a PCAResTR takes 4 + 18 + 16 = 38 bytes
  // at version 8 and 34 at version 7. There is no block other than 0.
  return block == 0 ? 4 + AlgResTR::CommonBytes(r->m_uVersion) + R::kExtensionBytes : 0;
}

template <class R>
bool writeBlock(TagRef* r, ULONG block, StreamProxy* proxy) {
  // The record's own version is written, so one read at version 7 goes back out at version 7,
  // without the scaling.
  if (block != 0 || r->m_uVersion < 7) return false;
  BYTE image[AlgResTR::kMaxBlockBytes] = {};
  AlgResFields f(image, false);
  f(r->m_uVersion);
  self<R>(r)->CommonFields(f);
  self<R>(r)->Fields(f);
  return WriteItems(proxy, image, 1, sizeOfBlock<R>(r, 0));
}

// The whole block is checked and read before any field changes, so a refused block leaves the
// record as it was.
template <class R>
bool readBlock(TagRef* r, ULONG block, ULONG storedSize, StreamProxy* proxy) {
  ULONG version = 0;
  if (block != 0 || storedSize < 4 || !ReadWord(proxy, version) || version < 7) return false;
  ULONG bytes = AlgResTR::CommonBytes(version) + R::kExtensionBytes;
  // The test for at least 4 bytes above keeps this subtraction from wrapping. A longer stored
  // block is accepted, and only the bytes known here are read.
  if (storedSize - 4 < bytes) return false;
  BYTE image[AlgResTR::kMaxBlockBytes] = {};
  if (!ReadItems(proxy, image, 1, bytes)) return false;
  // Must come before CommonFields, which looks at the version to decide whether a scaling follows.
  // The image starts after the version word, so that word is not walked again.
  r->m_uVersion = version;
  AlgResFields f(image, true);
  self<R>(r)->CommonFields(f);
  self<R>(r)->Fields(f);
  return true;
}

// Two, unless the class hides the base constant with its own 3 for a name.
template <class R>
ULONG memberCount(TagRef*) {
  return R::kMembers;
}

template <class R>
TagRef* member(TagRef* r, ULONG index) {
  R* rec = self<R>(r);
  switch (index) {
    case 0: return rec->m_UserID.m_pRecord;
    case 1: return rec->m_OMFolderName.m_pRecord;
    default: break;
  }
  // Decided at compile time, as OwnName gives null in a class without a third member. A SIMResTR
  // therefore never hands out its name here.
  if constexpr (R::kMembers > 2) {
    if (index == 2) return rec->OwnName()->m_pRecord;
  }
  return nullptr;
}

// A string store offered at index 0 is taken as the folder name too.
template <class R>
bool setMember(TagRef* r, ULONG index, TagRef* child) {
  R* rec = self<R>(r);
  if (!child) return false;
  // Both index and type must fit; a certificate offered at index 1, for example, is refused and
  // nothing changes.
  ULONG type = child->GetType();
  if (index == 0 && type == kTypeDataCert) return rec->m_UserID.Share(child);
  if (index <= 1 && type == kTypeNStringChar) return rec->m_OMFolderName.Share(child);
  if constexpr (R::kMembers > 2) {
    if (index == 2 && type == kTypeNStringChar) return rec->OwnName()->Share(child);
  }
  return false;
}

// To be called from the constructor of the concrete class, where R is deduced from this; a shared
// base would install the wrong functions.
template <class R>
void install(R* r) {
  r->m_uType = R::kType;
  r->m_uVersion = AlgResTR::kVersion;
  r->Destructor = destroy<R>;
  r->NumberOfBlocks = oneBlock;
  r->SizeOfBlock = sizeOfBlock<R>;
  r->ReadBlock = readBlock<R>;
  r->WriteBlock = writeBlock<R>;
  r->NumberOfSubTagRefs = memberCount<R>;
  r->GetSubTagRef = member<R>;
  r->SetSubTagRef = setMember<R>;
}

// Makes a record with its defaults, not marked as a prediction, for a restore to fill. The
// registrations below are joined by &&, so a type that is refused stops those after it from being
// registered.
template <class R>
TagRef* make() {
  return new R;
}

// Built in at load so a restore can make each record from its type id.
const bool registered = RegisterTagRefType(ALSResTR::kType, make<ALSResTR>) &&
                        RegisterTagRefType(CLSResTR::kType, make<CLSResTR>) &&
                        RegisterTagRefType(MCRResTR::kType, make<MCRResTR>) &&
                        RegisterTagRefType(HCAResTR::kType, make<HCAResTR>) &&
                        RegisterTagRefType(KNNResTR::kType, make<KNNResTR>) &&
                        RegisterTagRefType(LWRResTR::kType, make<LWRResTR>) &&
                        RegisterTagRefType(PCAResTR::kType, make<PCAResTR>) &&
                        RegisterTagRefType(PCRResTR::kType, make<PCRResTR>) &&
                        RegisterTagRefType(PLSResTR::kType, make<PLSResTR>) &&
                        RegisterTagRefType(PLSDAResTR::kType, make<PLSDAResTR>) &&
                        RegisterTagRefType(SIMResTR::kType, make<SIMResTR>) &&
                        RegisterTagRefType(XfmResTR::kType, make<XfmResTR>) &&
                        RegisterTagRefType(CLSSubResTR::kType, make<CLSSubResTR>) &&
                        RegisterTagRefType(SIMSubResTR::kType, make<SIMSubResTR>) &&
                        RegisterTagRefType(CalibSubResTR::kType, make<CalibSubResTR>);

}  // namespace

AlgResTR::AlgResTR(bool prediction)
    : m_bThingySetting(0),
      m_bPrediction(prediction ? 1 : 0),
      m_eScaling(static_cast<SCALING>(0)),
      m_fProbThreshold(kDefaultProbThreshold) {
  m_uVersion = kVersion;
  DataCert* cert = new DataCert;
  // If no hold could be taken, the record does not keep the certificate, so it is given up here. A
  // certificate offered later through setMember goes into the same member.
  if (cert && !m_UserID.Share(cert)) cert->ShakeTag();
  (void)registered;
}

// The sizes must add up to CommonBytes: 1 + 1 + 4 + 4 + 4 = 14, and 18 with the scaling.
void AlgResTR::CommonFields(AlgResFields& f) {
  f(m_bThingySetting);
  f(m_bPrediction);
  f.Presence(m_UserID);
  f(m_fProbThreshold);
  f.Presence(m_OMFolderName);
  // A version 7 block has no scaling, so reading one leaves the member at the value it had.
  if (m_uVersion >= 8) f(m_eScaling);
}

ALSResTR::ALSResTR(bool prediction)
    : AlgResTR(prediction),
      m_uComponents(1),
      m_bUnimodalityOfAmounts(0),
      m_bUnimodalityOfProfiles(0),
      m_bNonNegativityOfAmounts(0),
      m_bNonNegativityOfProfiles(0),
      m_eClosureChoice(CLOSURE_NONE),
      m_eInitialEstimatesSource(INIT_ESTIMATES_FROM_ROWS),
      m_uMaxIterations(0),
      m_uIterations(0),
      m_fTolerance(0),
      m_fConvergence(0) {
  install(this);
}

// In this and the other Fields methods the byte sizes must add up to kExtensionBytes, which sizes
// the block: here 4 + 4 flags + 6 * 4 = 32. A field added to the list without changing that
// constant would be cut off or misread.
void ALSResTR::Fields(AlgResFields& f) {
  f(m_uComponents);
  f(m_bUnimodalityOfAmounts);
  f(m_bUnimodalityOfProfiles);
  f(m_bNonNegativityOfAmounts);
  f(m_bNonNegativityOfProfiles);
  f(m_eClosureChoice);
  f(m_eInitialEstimatesSource);
  f(m_uMaxIterations);
  f(m_uIterations);
  f(m_fTolerance);
  f(m_fConvergence);
}

CLSResTR::CLSResTR(bool prediction)
    : AlgResTR(prediction), m_uComponents(0), m_eValidation(VALIDATING_NONE), m_uLeaveOut(0), m_bCalibTransfer(0) {
  install(this);
}

void CLSResTR::Fields(AlgResFields& f) {
  f(m_uComponents);
  f(m_eValidation);
  f(m_uLeaveOut);
  f(m_bCalibTransfer);
}

MCRResTR::MCRResTR(bool prediction) : AlgResTR(prediction), m_uComponents(0), m_uOptimalSolution(0) { install(this); }

void MCRResTR::Fields(AlgResFields& f) {
  f(m_uComponents);
  f(m_uOptimalSolution);
}

HCAResTR::HCAResTR() : AlgResTR(false), m_lDistance(0), m_lClusterMethod(0), m_bSmpVectors(0) { install(this); }

// 4 + 4 + 1 = 9 bytes. These values are stored as they are; the upper limits are applied only in
// the setters.
void HCAResTR::Fields(AlgResFields& f) {
  f(m_lDistance);
  f(m_lClusterMethod);
  f(m_bSmpVectors);
}

KNNResTR::KNNResTR(bool prediction)
    : AlgResTR(prediction), m_uNumClasses(0), m_uComponents(1), m_bCalibTransfer(0), m_uClassVarIndex(0) {
  install(this);
}

void KNNResTR::Fields(AlgResFields& f) {
  f(m_uNumClasses);
  f(m_uComponents);
  f(m_bCalibTransfer);
  f(m_uClassVarIndex);
}

LWRResTR::LWRResTR(bool prediction) : AlgResTR(prediction), m_uNeighbors(0), m_uAlgoID(0) { install(this); }

void LWRResTR::Fields(AlgResFields& f) {
  f(m_uNeighbors);
  f(m_uAlgoID);
}

PCAResTR::PCAResTR(bool prediction)
    : AlgResTR(prediction),
      m_uComponents(1),
      m_eValidation(VALIDATING_NONE),
      m_bLeaveOut(1),
      m_eRotationType(ROTATING_NONE),
      m_bRotateNum(2),
      m_bQthreshFlag(0),
      m_bCalibTransfer(0) {
  install(this);
}

// 16 bytes, with the one-byte leave-out number placed between two 32-bit fields, so the rotation
// type starts at the odd offset 31 at version 8.
void PCAResTR::Fields(AlgResFields& f) {
  f(m_uComponents);
  f(m_eValidation);
  f(m_bLeaveOut);
  f(m_eRotationType);
  f(m_bRotateNum);
  f(m_bQthreshFlag);
  f(m_bCalibTransfer);
}

// Does not call install, because this base has no kType; each of the three derived constructors
// does so.
CalibResTR::CalibResTR(ULONG, bool prediction)
    : AlgResTR(prediction),
      m_uNumYs(0),
      m_eValidation(VALIDATING_NONE),
      m_uLeaveOut(0),
      m_uComponents(0),
      m_dSumOfSquares(0),
      m_uClassVarIndexForYs(0),
      m_bCalibTransfer(0),
      m_uOSCComponents(0),
      m_fOSCTolerance(0) {}

void CalibResTR::Fields(AlgResFields& f) {
  f(m_uNumYs);
  f(m_eValidation);
  f(m_uLeaveOut);
  f(m_uComponents);
  f(m_dSumOfSquares);
  f(m_uClassVarIndexForYs);
  f(m_bCalibTransfer);
  f(m_uOSCComponents);
  f(m_fOSCTolerance);
  // The last 4 of the 41 bytes. The name itself comes back as member 2.
  f.Presence(m_ClassVarName);
}

PCRResTR::PCRResTR(bool prediction) : CalibResTR(kType, prediction) { install(this); }
PLSResTR::PLSResTR(bool prediction) : CalibResTR(kType, prediction) { install(this); }
PLSDAResTR::PLSDAResTR(bool prediction) : CalibResTR(kType, prediction) { install(this); }

// The scope starts at 2, which is neither SCOPE_LOCAL nor SCOPE_GLOBAL, until SetScope or a block
// read changes it.
SIMResTR::SIMResTR(bool prediction)
    : AlgResTR(prediction),
      m_bCalibTransfer(0),
      m_uNumClasses(0),
      m_eScope(static_cast<SCOPE>(2)),
      m_eValidation(VALIDATING_NONE),
      m_uComponents(1),
      m_uClassVarIndex(0) {
  install(this);
}

void SIMResTR::Fields(AlgResFields& f) {
  f(m_bCalibTransfer);
  f(m_uNumClasses);
  f(m_eScope);
  f(m_eValidation);
  f(m_uComponents);
  f(m_uClassVarIndex);
  // Says whether a name was held at writing, though the name is not passed on as a member; the
  // word still counts in the 25 bytes.
  f.Presence(m_Name);
}

// With no extension, its block is just the version word and the common part, 22 bytes at version
// 8.
XfmResTR::XfmResTR() : AlgResTR(false) { install(this); }

CLSSubResTR::CLSSubResTR(bool prediction) : AlgResTR(prediction), m_uIndex(0), m_uNameEntry(0) { install(this); }

bool CLSSubResTR::Name_Share(NStringChar* names, ULONG entry) {
  // The entry number changes only once the store is held, so a failed call does not pair a new
  // number with the old store.
  if (!m_Name.Share(names)) return false;
  m_uNameEntry = entry;
  return true;
}

void CLSSubResTR::Fields(AlgResFields& f) {
  f(m_uIndex);
  f.Presence(m_Name);
  f.TagWord(m_Name.m_uTag);
  // The single byte here makes the extension 4 + 4 + 4 + 1 = 13; a 32-bit field would make it 16.
  f.LowByte(m_uNameEntry);
}

SIMSubResTR::SIMSubResTR(bool prediction)
    : AlgResTR(prediction), m_uClassIndex(0), m_uClassValue(0), m_uClassSize(0), m_dClassStat(0) {
  install(this);
}

// Three 32-bit words and a double, 20 bytes; the double is not aligned in the block.
void SIMSubResTR::Fields(AlgResFields& f) {
  f(m_uClassIndex);
  f(m_uClassValue);
  f(m_uClassSize);
  f(m_dClassStat);
}

CalibSubResTR::CalibSubResTR(bool prediction)
    : AlgResTR(prediction), m_uYIndex(0), m_uClassSize(0), m_fYMean(0), m_fYNorm(0), m_fYMin(0), m_fYMax(0) {
  install(this);
}

// Two words, four floats and the presence word of the Y name, 28 bytes in all.
void CalibSubResTR::Fields(AlgResFields& f) {
  f(m_uYIndex);
  f(m_uClassSize);
  f(m_fYMean);
  f(m_fYNorm);
  f(m_fYMin);
  f(m_fYMax);
  f.Presence(m_YName);
}
