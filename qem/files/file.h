#pragma once
// The file object of one file type in the file set. Every type but the native project file is
// read and written by the data store: a load lets the store read the file into a tree of typed
// nodes (root 1; blocks 2 X, 4 class, 3 Y with their column names 5; sample names 6; subsets 7
// with their bitmap parts 2, 4, 3 and rows 34, and their runs 15 with the run's items), which
// becomes the workspace; a save builds such a tree from the workspace for the store to write.
// The native type's file object (NativeFile) hands everything to its adapter.
#include "interfaces/storvane.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/set_manager.h"

class BaseRes;
class DataBitmap;
class DataType;
class DtObject;
class IoDescriptor;
class Matrix;
class MvName;
class MvNames;
class NStringChar;
class NVectorFloat;
class SlvData;
class TagRef;

typedef ULONG FILE_TYPE_TAG;
constexpr FILE_TYPE_TAG kFileTypeUnknown = 0;  // a load lets the data store recognise the format
constexpr FILE_TYPE_TAG kFileTypeStoreTree = 1;
constexpr FILE_TYPE_TAG kFileTypeAscii = 2;
constexpr FILE_TYPE_TAG kFileTypeWriteFlagged = 6;  // always written with kFileWriteFlagType6
constexpr FILE_TYPE_TAG kFileTypeNative = 19;
constexpr FILE_TYPE_TAG kFileTypeNone = 22;  // no type; this and above are refused
constexpr ULONG kFileWriteFlagType6 = 2;

// A file whose tree cannot become the workspace: severity 2, the path as parameter.
constexpr ULONG kFileErrTree = 10239;
// LoadToSv without a path.
constexpr ULONG kFileErrNoPath = 10175;

class QEM_API File : public Element {
 public:
  // The node types of the trees exchanged with the data store.
  enum Node : ULONG {
    kRoot = 1, kXBlock = 2, kYBlock = 3, kClassBlock = 4, kColumnNames = 5, kRowNames = 6, kSubset = 7,
    kResultSet = 15, kName = 33, kRowBitmap = 34, kCluster = 35, kTransforms = 36, kDisplayName = 37,
    kMatrix = 38, kVector = 39
  };

  // Takes a reference on the data store's interface (null: none).
  File(FILE_TYPE_TAG type, IShareData* sv);
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  FILE_TYPE_TAG GetFileType() const { return type_; }
  IShareData* GetSvInterface() const { return sv_; }
  ULONG GetLoadFlags() const { return loadFlags_; }
  ULONG GetSaveFlags() const { return saveFlags_; }

  // A new descriptor of the type, owned by the caller, or null.
  IoDescriptor* GetIoDescriptor() { return GenIoDescriptor(); }
  // Into the workspace: 1 on success. The file's tree is checked whole before the workspace is
  // replaced, so a refused file leaves the workspace as it was.
  virtual ULONG Load(const char* name, IoDescriptor* io);
  // A new data set nobody holds yet, or null; the workspace is not changed.
  virtual SlvData* LoadData(MvName* name, IoDescriptor* io);
  // The root node of the file's tree, left in the data store for the caller, or 0.
  virtual STOR_VANE_ID LoadToSv(const char* name, IoDescriptor* io);
  // The workspace (for type 1 with its subsets and runs) in the format of index subType. The old
  // file is replaced only by a complete new one.
  virtual bool Save(const char* name, ULONG subType);
  virtual bool SaveMatrix(const char* name, const char* title, Matrix* matrix, MvNames* columns, MvNames* rows,
                          ULONG subType);
  // A new descriptor from the data store's format walk, owned by the caller; null when the type
  // is refused, there is no data store, or the walk fails anywhere.
  virtual IoDescriptor* GenIoDescriptor();

  // The result set a run record stands for, by the record's type; null for any other type.
  static BaseRes* RegenAlgRes(TagRef* record);

 protected:
  // The steps. Each answers false on any failing data-store call.
  bool LoadFileSv(const char* path, IoDescriptor* io);
  bool FetchDataBlock(ULONG tag, NVectorFloat** values, NStringChar** names);
  NStringChar* FetchNames(ULONG tag);
  // 1 when every subset was taken, 0 when the file holds none, -1 on failure.
  int FetchXclSets(const char* path);
  bool FetchAlgResult(ULONG xclHandle, STOR_VANE_ID run);
  bool InsertDataBlock(ULONG tag, Matrix* matrix, MvNames* names, ULONG first, ULONG count);
  bool InsertNames(ULONG tag, MvNames* names);
  bool InsertXclSet(DtObject* subset);
  bool InsertXclElement(STOR_VANE_ID parent, ULONG tag, DataBitmap* bitmap, ULONG first, ULONG count);
  bool InsertAlgResults(STOR_VANE_ID subsetNode, DtObject* subset);
  bool InsertAlgResult(STOR_VANE_ID runNode, DtObject* run);
  bool StorvaneARComponent(STOR_VANE_ID parent, DtObject* item);

  STOR_VANE_ID Root() const { return root_; }

 private:
  bool refused() const;
  // The format flags of index subType (0: none); false when the walk fails.
  bool formatFlags(ULONG subType, ULONG& flags);
  void dropRoot();
  bool mayReplace(const char* path);
  bool writeRoot(const char* path, ULONG subType, bool prepare);
  bool loadWorkspace(const char* path);
  bool checkXclSets(const char* path);
  bool newNode(STOR_VANE_ID parent, ULONG type, const char* label, TagRef* record, bool owned, STOR_VANE_ID* node);

  FILE_TYPE_TAG type_;
  IShareData* sv_;
  STOR_VANE_ID root_;
  ULONG loadFlags_;
  ULONG saveFlags_;
};
