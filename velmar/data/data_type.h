#pragma once
// The common base of every value the workspace holds: a type id, an optional name, the object the
// data came from, child values, and one row of virtual operations for logging, comparison,
// archiving, validation and the packed table of contents.
#include <cstdint>

#include "platform/kernel/types.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/containers/list.h"
#include "velmar/data/ref_class.h"
#include "velmar/velmar_api.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "packed entries are read in place");

enum VarType : ULONG {
  DT_None = 0,
  DT_Scalar = 1,
  DT_Vector = 2,
  DT_Matrix = 3,
  DT_PlotDescriptor = 4,
  DT_ViewDescriptor = 5,
  DT_ChartDescriptor = 6,
  DT_WindowDescriptor = 7,
  DT_AlgResults = 8,
  DT_SubAlgResults = 9,
  DT_AlgInfo = 10,
  DT_ClusterDataSet = 11,
  DT_DgNode = 12,
  DT_TextString = 13,
  DT_Names = 14,
  DT_BitMap = 15,
  DT_Ulong = 16,
  DT_DataInfo = 17,
  DT_DropSource = 18,
  DT_DropTarget = 19,
  DT_Plot = 20,
  DT_XFormOpts = 21,
  DT_MappedMatrix = 22,
  DT_AlgOpts = 23,
  DT_TSBuffer = 24,
  DT_EnumObj = 25,
  DT_NotProcessed = 26,
  DT_PlotRecreate = 27,
  DT_MvName = 28,
  DT_DataSet = 29,
  DT_DataSetManager = 30,
  DT_ExclusionSet = 31,
  DT_AlgResult = 32,
  DT_SheetData = 33,
  DT_DevStatusDesc = 34,
  DT_Attribute = 35,
  DT_DataValueType = 36,
  DT_UserID = 37,
  DT_ScoreContribution = 38,
  DT_Any = 40,  // enumeration only: every type
};

// One table-of-contents entry of a packed tree, laid out byte for byte (little-endian, unaligned):
// 27 bytes plus the name length, the name NUL-terminated and followed by one spare byte.
#pragma pack(push, 1)
struct TOC {
  uint32_t size;  // 0 marks the end of the table
  uint32_t node;
  uint32_t parent;
  uint8_t hasChildren;
  uint32_t dataOffset;  // from the start of the packed block; 0 when the node has no block
  uint32_t type;
  uint32_t reserved;
  char name[1];
};
#pragma pack(pop)
constexpr ULONG kTOCEntryFixedBytes = 27;
constexpr ULONG kTOCEndMarkerBytes = 26;
constexpr ULONG kTOCTypeOffset = 17;
constexpr ULONG kTOCNameOffset = 25;

class DataType;

// Makes the node of one packed entry (count 0), or null for a type it cannot make. typeField
// points at the type id of an entry already checked to lie whole inside the packed block (the
// entry starts kTOCTypeOffset bytes before it); block reads the node's archive block, bounded by
// the end of the packed block, and is empty when the entry has none.
typedef DataType* (*DT_Instantiator)(const unsigned char* typeField, BoundedReader& block);

// Packed trees from outside input that break the format are refused with this error.
constexpr ULONG kDataTypeErrPacked = 20000;
// A packed tree nested deeper than this is refused rather than read, so that no later walk of the
// tree can run out of stack.
constexpr ULONG kUnzipMaxDepth = 1024;

class VELMAR_API DataType : public RefClass {
 public:
  explicit DataType(VarType id = DT_None);
  DataType(VarType id, const char* name);
  ~DataType() override;

  // The row of virtual operations after the four counting ones; derived classes keep this order
  // and add their own operations after FreeTOCEntry.
  virtual char* GetLogText();  // a new text from i_malloc; the caller frees it with i_free
  virtual bool operator==(DataType& other);
  virtual unsigned char* Archive(ULONG& size);
  virtual unsigned char* Archive();
  virtual ULONG GetArchiveSize();
  // Reads the archive block from in; false (with a declared error) for a block that does not fit.
  virtual bool Restore(BoundedReader& in);
  virtual void FreeArchive(unsigned char* block);
  virtual bool Validate();
  virtual bool Invalidate();
  virtual bool isValid() const;
  virtual ULONG GetTOCEntrySize();
  virtual TOC* GetTOCEntry();  // a new entry from i_malloc
  virtual void SetTOCEntry(const TOC* entry);
  virtual void FreeTOCEntry(TOC* entry);

  // A block of size bytes; the address just past what was read, or null when refused.
  unsigned char* Restore(unsigned char* block, ULONG size);

  VarType GetType() const { return type_; }
  void SetType(VarType id) { type_ = id; }
  bool IsType(VarType id) const { return type_ == id; }
  const char* GetName() const { return name_; }
  void SetName(const char* name);
  const char* GetTypeString() const { return GetTypeString(type_); }
  static const char* GetTypeString(ULONG id);
  void* GetDataSource() const { return dataSource_; }
  void SetDataSource(void* source);

  ULONG GetEnumMask() const { return enumMask_; }
  void SetEnumMask(ULONG mask) { enumMask_ = mask; }
  ULONG GetNodeNumber() const { return nodeNumber_; }
  ULONG GetParentNumber() const { return parentNumber_; }

  // The tree: a node holds one reference on each child.
  void AddDataType(DataType* child);
  bool RemoveDataType(DataType* node);
  void ReleaseDataTypeChildren();
  DataType* FindDataType(const char* name);
  ULONG GetNumDataTypeChildren() const;
  ULONG GetNumDataTypeOffspring() const;
  // The child list itself (null before the first child); the list holds the references.
  List* GetDataTypeChildren() const { return children_; }

  // Collects this node and its descendants depth first; the list holds a reference on each, so
  // freeing the list destroys a node nobody else holds (Zip enumerates the same way).
  List* EnumerateDataTypes(List* list, VarType type, ULONG parent, ULONG& counter, ULONG mask);
  List* EnumerateDataTypes(List* list, ULONG& counter);
  List* EnumerateDataTypes(List* list, VarType type);
  static void FreeEnumerateDataTypes(List* list);
  static ULONG GetTOCSize(List* list);
  static ULONG GetDataSize(List* list);

  // The packed block, from i_malloc; null on failure. The argument is not used.
  unsigned char* Zip(ULONG unused = 0);
  static void FreeZip(unsigned char* packed);
  // Reads a packed tree of size bytes into this node, which takes the root entry. False, with a
  // declared error and nothing added to the tree, for a block that breaks the format; otherwise
  // true when at least one entry below the root was read. Entries the instantiator cannot make are
  // skipped with their sub-trees.
  // A tree with a node whose archive block the instantiator refused is refused whole.
  bool Unzip(const unsigned char* packed, ULONG size, DT_Instantiator instantiator);
  // Called by an instantiator that refuses a node for its archive block (the node declares why);
  // a damaged leaf passed over like an unknown type would read as a tree that lost it.
  static void RefuseNodeBlock();

  // The later revision's members (VELMAR_LATER_API).
  // True when no node below this one (itself included) is reached twice: none under two
  // parents, none twice under one, no cycle.
  VELMAR_LATER_API bool IsDataTypeOK();
  // Records this node in seen, then checks each child in order; false at the first node seen
  // before.
  VELMAR_LATER_API bool IsOK(std::unordered_set<const void*>& seen);
  // True when node is a descendant of this one, depth-first in child order.
  VELMAR_LATER_API bool IsInList(DataType* node);
  // Inserts node just before existing under existing's parent, searching the descendants
  // depth-first, each child's subtree before the next child; the tree takes a reference on node,
  // as adding a child does. False when existing is not below this node.
  VELMAR_LATER_API bool InsertDataType(DataType* existing, DataType* node);
  // Swaps the a-th and b-th children (1-based), head and tail following; false for a position
  // outside the children.
  VELMAR_LATER_API bool SwapChildren(ULONG a, ULONG b);
  // The table of contents of a packed tree with its end marker: the entries' sizes while above 0,
  // plus the marker's 26 bytes. The other two: the words after the table of contents.
  VELMAR_LATER_API static ULONG GetZipTOCSize(const unsigned char* packed);
  VELMAR_LATER_API static ULONG GetZipSize(const unsigned char* packed);
  VELMAR_LATER_API static ULONG GetZipVersion(const unsigned char* packed);
  // The sizes the tree packs to, then one line per node in depth-first order, written through
  // the append trace (nothing while no trace file is set).
  VELMAR_LATER_API void Report(const char* title);

 private:
  void enumerate(List* list, VarType type, ULONG parent, ULONG& counter, ULONG mask);
  bool packNode(DataType* node, unsigned char* packed, ULONG& tocAt, ULONG& dataAt);
  bool readEntries(const unsigned char* packed, ULONG size, ULONG at, DT_Instantiator instantiator);

  VarType type_;
  void* dataSource_;
  char* name_;
  ULONG enumMask_;
  ULONG nodeNumber_;
  ULONG parentNumber_;
  List* children_;
  ULONG flag_;
  ULONG spare_;
};
