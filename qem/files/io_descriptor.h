#pragma once
// The formats one file type offers: per format its dialog filter text ("description|pattern|"),
// default extension, format code (the sort key of filter lists) and whether it can be saved; and
// the type's flags and the format index a load should use.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/ref_class.h"

constexpr ULONG kIoMaxEntries = 10;
constexpr ULONG kIoExtensionChars = 128;
// The fixed part of the exchange block: total, count, format index, flags byte, reserved.
constexpr ULONG kIoBlockFixedBytes = 17;
// An exchange block whose count or sizes are wrong.
constexpr ULONG kIoErrBlock = 10192;

struct QEM_API IoEntry {
  MvName filter;
  MvName extension;
  ULONG code = 0;
  ULONG saveable = 1;
};

class QEM_API IoDescriptor : public RefClass {
 public:
  // At most kIoMaxEntries formats are described, whatever the count.
  explicit IoDescriptor(ULONG count);
  IoDescriptor(const IoDescriptor&) = delete;
  IoDescriptor& operator=(const IoDescriptor&) = delete;

  ULONG Size() const { return count_; }
  // Entry i of the valid ones; i is clamped to the last entry that exists.
  IoEntry& operator[](ULONG i) { return entries_[i < kIoMaxEntries ? i : kIoMaxEntries - 1]; }

  // The format index to use when loading; 0 is the type's default.
  ULONG GetSubType() const { return subType_; }
  void SetSubType(ULONG subType) { subType_ = subType; }
  bool GetLoadFlag() const { return loadFlag_ != 0; }
  bool GetSaveFlag() const { return saveFlag_ != 0; }
  bool GetThirdFlag() const { return thirdFlag_ != 0; }
  void SetLoadFlag(bool on) { loadFlag_ = on ? 1 : 0; }
  void SetSaveFlag(bool on) { saveFlag_ = on ? 1 : 0; }
  void SetThirdFlag(bool on) { thirdFlag_ = on ? 1 : 0; }

  // A new fixed global block (the caller frees it), 0 when there is no memory.
  HGLOBAL GlobalArchive() const;
  // The descriptor becomes what the block holds; false with a declared error, the descriptor
  // unchanged, when the count is above kIoMaxEntries or the sizes do not add up to the total.
  bool GlobalRestore(HGLOBAL block);

 private:
  ULONG count_;
  IoEntry entries_[kIoMaxEntries];
  ULONG subType_;
  ULONG loadFlag_;
  ULONG saveFlag_;
  ULONG thirdFlag_;
  ULONG reserved_;
};
