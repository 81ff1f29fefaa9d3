#pragma once
// The stored ALS curve-resolution model: the model record base plus the chosen number of sources,
// the constraint settings of the run (unimodality and non-negativity of amounts and of profiles,
// closure) and three float-array members: preprocessing offset and divisor and the pure profiles
// cut to the number of sources. It also names the sources and describes the model.
//
// Block 3 (21 bytes, little-endian): u32 number of sources; u8 unimodality of amounts,
// non-negativity of amounts, unimodality of profiles, non-negativity of profiles; u8 closure
// (read back sign-extended); 3 u32 presence words. Members follow the base's.
#include "shared/model_base.h"

class NVectorFloat;

enum AlsMember : ULONG {
  kAlsOffset = 0,
  kAlsFactor = 1,
  kAlsProfiles = 2,
};
constexpr ULONG kAlsMemberCount = 3;

class VELMAR_API ModelALS : public ModelBase {
 public:
  static constexpr ULONG kVersion = 8;
  static constexpr ULONG kBlock3Size = 21;

  ULONG m_uNumSources;
  BYTE m_bUnimodAmt;
  BYTE m_bNonnegAmt;
  LONG m_lClosure;  // CLOSURE_CHOICE
  BYTE m_bUnimodProfiles;
  BYTE m_bNonnegProfiles;
  TagRef* m_pMembers[kAlsMemberCount];  // NVectorFloat each
  ULONG m_uMemberTags[kAlsMemberCount];
  char* m_pConstraintText;
  char m_szSourceName[16];

  explicit ModelALS(const char* modelName = nullptr);

  ULONG GetNumSources() const { return m_uNumSources; }
  void SetNumSources(ULONG n) { m_uNumSources = n; }
  // Each flag is kept as 1 exactly when given as 1.
  void SetConstraints(LONG unimodAmt, LONG nonnegAmt, LONG closure, LONG unimodProfiles, LONG nonnegProfiles);
  bool GetUnimodAmt() const { return m_bUnimodAmt != 0; }
  bool GetNonnegAmt() const { return m_bNonnegAmt != 0; }
  bool GetUnimodProfiles() const { return m_bUnimodProfiles != 0; }
  bool GetNonnegProfiles() const { return m_bNonnegProfiles != 0; }
  LONG GetClosure() const { return m_lClosure; }
  void SetUnimodAmt(LONG v) { m_bUnimodAmt = v == 1 ? 1 : 0; }
  void SetNonnegAmt(LONG v) { m_bNonnegAmt = v == 1 ? 1 : 0; }
  void SetUnimodProfiles(LONG v) { m_bUnimodProfiles = v == 1 ? 1 : 0; }
  void SetNonnegProfiles(LONG v) { m_bNonnegProfiles = v == 1 ? 1 : 0; }
  void SetClosure(LONG c) { m_lClosure = c; }

  NVectorFloat* GetMember(ULONG member) const;
  bool HasMember(ULONG member) const { return GetMember(member) != nullptr; }
  // Replaces a member (the new one tagged, the old one untagged); another type is refused.
  bool SetMember(ULONG member, NVectorFloat* record);

  // "1", "2", ... for 1 <= j <= the component total (kept until the next call); else a declared
  // error and null.
  const char* GetSubResultName(ULONG j);
  bool ModelALSRichInfo(CharBuff* out);
  static bool CanSaveType(ULONG type) { return type == MST_Binary; }

  bool ModelALSDestructor();
  ULONG ModelALSNumberOfBlocks() const { return ModelBaseNumberOfBlocks() + 1; }
  ULONG ModelALSSizeOfBlock(ULONG block) const;
  bool ModelALSReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool ModelALSWriteBlock(ULONG block, StreamProxy* proxy);
  ULONG ModelALSNumberOfSubTagRefs() const { return ModelBaseNumberOfSubTagRefs() + kAlsMemberCount; }
  TagRef* ModelALSGetSubTagRef(ULONG index) const;
  bool ModelALSSetSubTagRef(ULONG index, TagRef* child);

 private:
  const char* ConstraintText();
};

VELMAR_API bool MALSDestructor(TagRef* record);
VELMAR_API ULONG MALSNumberOfBlocks(TagRef* record);
VELMAR_API ULONG MALSSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool MALSReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool MALSWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API ULONG MALSNumberOfSubTagRefs(TagRef* record);
VELMAR_API TagRef* MALSGetSubTagRef(TagRef* record, ULONG index);
VELMAR_API bool MALSSetSubTagRef(TagRef* record, ULONG index, TagRef* child);
VELMAR_API bool MALSRichInfo(ModelBase* record, CharBuff* out);
