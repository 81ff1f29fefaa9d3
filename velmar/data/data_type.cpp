/*
 * Supplies the default behaviour of a tree node: its identity, its own copy of the name, and the
 * table-of-contents entry used for packing. The archive operations here describe a node without
 * data, and derived types override them. Zip numbers the nodes by enumeration first, then asks
 * each for its entry; Unzip goes the other way and hands entries to SetTOCEntry.
 */
#include "velmar/data/data_type.h"

#include <cstdlib>
#include <cstring>

#include "velmar/memory/heap_manager.h"

namespace {

constexpr ULONG kTypeNameCount = 39;
// Indexed by type id, so the order must follow VarType.
constexpr char kTypeNames[kTypeNameCount][32] = {
    "None",           "Scalar",        "Vector",        "Matrix",        "PlotDescriptor",
    "ViewDescriptor", "ChartDescriptor", "WindowDescriptor", "AlgResults", "SubAlgResults",
    "AlgInfo",        "ClusterDataSet", "DgNode",        "TextString",    "Names",
    "BitMap",         "Ulong",         "DataInfo",      "DropSource",    "DropTarget",
    "Plot",           "XFormOpts",     "MappedMatrix",  "AlgOpts",       "TSBuffer",
    "EnumObj",        "NotProcessed",  "PlotRecreate",  "MvName",        "DataSet",
    "DataSetManager", "ExclusionSet",  "AlgResult",     "SheetData",     "DevStatusDesc",
    "Attribute",      "DataValueType", "UserID",        "",
};

// The copy comes from strdup and must be released with std::free, not i_free.
char* copyName(const char* name) { return name ? strdup(name) : nullptr; }

}  // namespace

DataType::DataType(VarType id) : DataType(id, nullptr) {}

DataType::DataType(VarType id, const char* name)
    : type_(id),
      dataSource_(nullptr),
      name_(copyName(name)),
      enumMask_(0xFFFFFFFF),
      nodeNumber_(0),
      parentNumber_(0),
      children_(nullptr),
      flag_(1),
      spare_(0) {}

// The child list's item destructor releases the reference this node holds on each child.
DataType::~DataType() {
  type_ = DT_None;
  flag_ = 0;
  std::free(name_);
  name_ = nullptr;
  delete children_;
  children_ = nullptr;
}

char* DataType::GetLogText() {
  char* text = static_cast<char*>(i_malloc(1, 0));
  if (text) text[0] = '\0';
  return text;
}

// Compares types only: two nodes of one type are equal here whatever their names or children.
bool DataType::operator==(DataType& other) { return type_ == other.type_; }

unsigned char* DataType::Archive(ULONG& size) {
  size = 0;
  return nullptr;
}

unsigned char* DataType::Archive() {
  ULONG size;
  return Archive(size);
}

// Must agree with Archive, since packNode copies this many bytes from the block; 0 makes it skip
// Archive and write a data offset of 0.
ULONG DataType::GetArchiveSize() { return 0; }

bool DataType::Restore(BoundedReader&) { return true; }

unsigned char* DataType::Restore(unsigned char* block, ULONG size) {
  BoundedReader in(block, size);
  return Restore(in) ? const_cast<unsigned char*>(in.pos) : nullptr;
}

void DataType::FreeArchive(unsigned char* block) {
  if (block) i_free(block);
}

bool DataType::Validate() { return true; }

bool DataType::Invalidate() { return true; }

bool DataType::isValid() const { return true; }

ULONG DataType::GetTOCEntrySize() {
  // Must match the size GetTOCEntry writes, or packNode fails. The name "abc" gives 30 bytes, an
  // unnamed node 27.
  return kTOCEntryFixedBytes + (name_ ? static_cast<ULONG>(std::strlen(name_)) : 0);
}

TOC* DataType::GetTOCEntry() {
  ULONG length = name_ ? static_cast<ULONG>(std::strlen(name_)) : 0;
  ULONG size = kTOCEntryFixedBytes + length;
  TOC* entry = static_cast<TOC*>(i_malloc(size, 0));
  if (!entry) return nullptr;
  // The zero fill also supplies the name's terminator and the spare byte after it.
  std::memset(entry, 0, size);
  entry->size = size;
  entry->node = nodeNumber_;
  entry->parent = parentNumber_;
  entry->hasChildren = GetNumDataTypeChildren() > 0 ? 1 : 0;
  // Filled in by packNode once the block's place is known.
  entry->dataOffset = 0;
  entry->type = type_;
  if (length) std::memcpy(entry->name, name_, length);
  return entry;
}

// An empty name in an entry is how an unnamed node is written, so it reads back unnamed.
void DataType::SetTOCEntry(const TOC* entry) {
  // The type is not taken from the entry; the node keeps the one it was made with.
  nodeNumber_ = entry->node;
  parentNumber_ = entry->parent;
  SetName(entry->name[0] ? entry->name : nullptr);
}

void DataType::FreeTOCEntry(TOC* entry) {
  if (entry) i_free(entry);
}

void DataType::SetName(const char* name) {
  // Copied before the old name is freed, so a node may be given its own name.
  char* copy = copyName(name);
  std::free(name_);
  name_ = copy;
}

const char* DataType::GetTypeString(ULONG id) {
  return id < kTypeNameCount ? kTypeNames[id] : "ILLEGAL TYPE";
}

void DataType::SetDataSource(void* source) {
  // Stored as given; the destructor does not release it.
  dataSource_ = source;
  flag_ = 1;
}
