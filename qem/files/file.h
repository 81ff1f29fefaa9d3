#pragma once
// The file object of one file type in the file set. Loads and saves go through its operations,
// each of which a reader or writer of that type serves; the base serves none of them.
#include "interfaces/storvane.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/set_manager.h"

class IoDescriptor;
class Matrix;
class MvName;
class MvNames;
class SlvData;

typedef ULONG FILE_TYPE_TAG;
constexpr FILE_TYPE_TAG kFileTypeUnknown = 0;  // a load lets the data store recognise the format
constexpr FILE_TYPE_TAG kFileTypeAscii = 2;
constexpr FILE_TYPE_TAG kFileTypeNative = 19;
constexpr FILE_TYPE_TAG kFileTypeNone = 22;  // no type; this and above are refused

class QEM_API File : public Element {
 public:
  // Takes a reference on the data store's interface (null: none).
  File(FILE_TYPE_TAG type, IShareData* sv);
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  FILE_TYPE_TAG GetFileType() const { return type_; }
  IShareData* GetSvInterface() const { return sv_; }

  // Into the workspace: 1 on success.
  virtual ULONG Load(const char* name, IoDescriptor* io);
  // A new data set nobody holds yet, or null.
  virtual SlvData* LoadData(MvName* name, IoDescriptor* io);
  // A new data-set node of the data store (the caller deletes it), or 0.
  virtual STOR_VANE_ID LoadToSv(const char* name, IoDescriptor* io);
  virtual bool Save(const char* name, ULONG subType);
  virtual bool SaveMatrix(const char* name, const char* title, Matrix* matrix, MvNames* columns, MvNames* rows,
                          ULONG subType);
  // A new descriptor from the data store's format walk, owned by the caller; null when the type
  // is refused, there is no data store, or the walk fails anywhere.
  virtual IoDescriptor* GenIoDescriptor();

 private:
  FILE_TYPE_TAG type_;
  IShareData* sv_;
};
