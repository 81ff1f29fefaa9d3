#pragma once
// The file set: one File per file type, in registration order, and the identity of the
// workspace's current file (name, temporary copy, type, format index).
#include "interfaces/storvane.h"
#include "platform/kernel/types.h"
#include "qem/files/file.h"
#include "qem/qem_api.h"
#include "velmar/data/set_manager.h"

class IoDescriptor;
class MvName;

class QEM_API FileSetManager : public SetManager {
 public:
  // The files take their own references on the interface; the current type starts as none (22).
  explicit FileSetManager(IShareData* sv);
  ~FileSetManager() override;

  // A new base File of the type, added to the set; null when it could not be made.
  File* Create(FILE_TYPE_TAG type);
  // Adds a file object made elsewhere (a reader of its own); false for null or a type held.
  bool Add(File* file);
  File* Get(FILE_TYPE_TAG type) const;
  // A new descriptor of the type, which the caller releases; null when the type has none.
  IoDescriptor* GetIoDescriptor(FILE_TYPE_TAG type) const;
  // A new name nobody holds yet with the dialog filter text of the types taking part.
  MvName* GetAllFilters(bool load, bool save, bool third) const;
  // The type of the n-th filter of the text (from 0); 0 for "All Files" or no match. index and
  // saveable, when given, receive the format's position and saveable flag.
  FILE_TYPE_TAG ExtractNthFileType(const char* filters, ULONG n, ULONG* index, ULONG* saveable) const;
  bool IsFileTypeSaveable(FILE_TYPE_TAG type) const;

  // Held names: setting takes a reference on the new name and releases the old; null clears.
  MvName* GetCurrentFileName() const { return fileName_; }
  void SetCurrentFileName(MvName* name);
  MvName* GetCurrentTempFileName() const { return tempFileName_; }
  void SetCurrentTempFileName(MvName* name);
  FILE_TYPE_TAG GetCurrentFileType() const { return fileType_; }
  ULONG GetCurrentFileSubType() const { return subType_; }
  void SetCurrentFile(MvName* name, FILE_TYPE_TAG type, ULONG subType);

 private:
  IShareData* sv_;
  MvName* fileName_;
  MvName* tempFileName_;
  FILE_TYPE_TAG fileType_;
  ULONG subType_;
};
