#pragma once
// The stored MCR curve-resolution model: the model record base plus the chosen setting, the
// number of settings it is counted among, and four float-array members: preprocessing offset and
// divisor, the normalized score bounds and the normalized loadings. It also names the sources and
// describes the model.
//
// Block 3 (24 bytes, little-endian): u32 best setting, u32 number of best settings, 4 u32
// presence words. Members follow the base's.
#include "shared/model_base.h"

class NVectorFloat;

enum SmcrMember : ULONG {
  kSmcrOffset = 0,
  kSmcrFactor = 1,
  kSmcrScoreBounds = 2,
  kSmcrV = 3,
};
constexpr ULONG kSmcrMemberCount = 4;

class VELMAR_API ModelSMCR : public ModelBase {
 public:
  static constexpr ULONG kVersion = 8;
  static constexpr ULONG kBlock3Size = 24;

  ULONG m_uBestSetting;
  ULONG m_uNumBestSettings;
  TagRef* m_pMembers[kSmcrMemberCount];  // NVectorFloat each
  ULONG m_uMemberTags[kSmcrMemberCount];
  char m_szSourceName[16];

  explicit ModelSMCR(const char* modelName = nullptr);

  ULONG GetBestSetting() const { return m_uBestSetting; }
  void SetBestSetting(ULONG n) { m_uBestSetting = n; }
  ULONG GetNumBestSettings() const { return m_uNumBestSettings; }
  void SetNumBestSettings(ULONG n) { m_uNumBestSettings = n; }

  NVectorFloat* GetMember(ULONG member) const;
  bool HasMember(ULONG member) const { return GetMember(member) != nullptr; }
  // Replaces a member (the new one tagged, the old one untagged); another type is refused.
  bool SetMember(ULONG member, NVectorFloat* record);

  // "1", "2", ... for 1 <= j <= the component total (kept until the next call); else a declared
  // error and null.
  const char* GetSubResultName(ULONG j);
  bool ModelSMCRRichInfo(CharBuff* out);
  static bool CanSaveType(ULONG type) { return type == MST_Binary; }

  bool ModelSMCRDestructor();
  ULONG ModelSMCRNumberOfBlocks() const { return ModelBaseNumberOfBlocks() + 1; }
  ULONG ModelSMCRSizeOfBlock(ULONG block) const;
  bool ModelSMCRReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool ModelSMCRWriteBlock(ULONG block, StreamProxy* proxy);
  ULONG ModelSMCRNumberOfSubTagRefs() const { return ModelBaseNumberOfSubTagRefs() + kSmcrMemberCount; }
  TagRef* ModelSMCRGetSubTagRef(ULONG index) const;
  bool ModelSMCRSetSubTagRef(ULONG index, TagRef* child);
};

VELMAR_API bool MSMCRDestructor(TagRef* record);
VELMAR_API ULONG MSMCRNumberOfBlocks(TagRef* record);
VELMAR_API ULONG MSMCRSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool MSMCRReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool MSMCRWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API ULONG MSMCRNumberOfSubTagRefs(TagRef* record);
VELMAR_API TagRef* MSMCRGetSubTagRef(TagRef* record, ULONG index);
VELMAR_API bool MSMCRSetSubTagRef(TagRef* record, ULONG index, TagRef* child);
VELMAR_API bool MSMCRRichInfo(ModelBase* record, CharBuff* out);
