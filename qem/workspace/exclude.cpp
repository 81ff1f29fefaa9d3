/*
 * Implements an exclusion set: a row and a column bitmap whose set bits are left out, plus the
 * list of result roots computed for the set. The bitmaps are shared by reference, and hold is the
 * one place where they are swapped. Roots are found by handle or by walking the list, where each
 * Begin is paired with an End before the method returns. The set registers its own handle when
 * built and gives it up when destroyed. ArchiveBMs and RestoreBMs carry the bitmaps, but not the
 * roots, to and from a byte block.
 */
#include "qem/workspace/exclude.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/handle_table.h"
#include "qem/algorithms/base_res.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/object_bitmaps.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/library/library_functions.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/enum_obj.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/memory/heap_manager.h"

namespace {

// The new bitmap is referenced before the old one is released, so setting the same bitmap again
// does not destroy it. Null just empties the slot.
void hold(DataBitmap*& slot, DataBitmap* bitmap) {
  if (bitmap) bitmap->AddRef();
  if (slot) slot->Release();
  slot = bitmap;
}

// Lowest byte first whatever the machine: 258 is stored as 2, 1, 0, 0.
void putU32(unsigned char* at, ULONG v) {
  for (int k = 0; k < 4; ++k) at[k] = static_cast<unsigned char>(v >> (8 * k));
}

bool refuse() {
  err_Declare("Exclude::RestoreBMs", ERR_ERROR, kExcludeArchiveError, 0);
  return false;
}

// One length-prefixed bitmap archive: a new bitmap of count bits (all clear for length 0, none
// when the count is 0 too), or false when the archive does not fit or has another size.
bool readBitmap(BoundedReader& in, ULONG count, DataBitmap*& out) {
  uint32_t length = 0;
  // The length comes from the block, so it is checked against the bytes left before it is used.
  if (!in.ReadU32(length) || length > in.Left()) return false;
  if (length == 0) {
    out = count ? new DataBitmap(count, false, 1) : nullptr;
    return !(count && NoMemoryFor(out, "Exclude::RestoreBMs"));
  }
  // A reader of its own confines the bitmap to its stated length, and bytes left over there count
  // as an error. Since that reader has its own position, the outer one must be moved on by hand.
  BoundedReader part(in.pos, length);
  DataBitmap* bitmap = new DataBitmap;
  if (NoMemoryFor(bitmap, "Exclude::RestoreBMs")) return false;
  if (!bitmap->Restore(part) || part.Left() != 0 || bitmap->NumBits() != count) {
    delete bitmap;
    return false;
  }
  in.pos += length;
  out = bitmap;
  return true;
}

}  // namespace

Exclude::Exclude(const char* name, ULONG sequence, DataBitmap* rows, DataBitmap* cols)
    : Element(name, 0),
      roots_(new OrderedSet),
      sequence_(sequence),
      openMark_(0),
      rows_(nullptr),
      cols_(nullptr),
      handle_(platform::HandleRegister(platform::HandleKind::ExclusionSet, this)) {
  // The bitmap slots start null because hold releases whatever a slot contains.
  if (roots_) roots_->AddRef();  // a set without its root list is refused by its maker
  hold(rows_, rows);
  hold(cols_, cols);
}

Exclude::~Exclude() {
  // The handle goes first, so a lookup cannot find a set that is being taken apart.
  platform::HandleRelease(handle_, platform::HandleKind::ExclusionSet);
  hold(rows_, nullptr);
  hold(cols_, nullptr);
  if (roots_) {
    roots_->Reset();
    roots_->Release();
  }
}

Exclude* Exclude::FromHandle(ULONG handle) {
  return static_cast<Exclude*>(platform::HandleLookup(handle, platform::HandleKind::ExclusionSet));
}

void Exclude::SetRowBitmap(DataBitmap* rows) { hold(rows_, rows); }

void Exclude::SetColBitmap(DataBitmap* cols) { hold(cols_, cols); }

// The root is listed under its result's folder name, or under the node's own name when the data is
// no algorithm result or has no folder name. The folder name arrives with a reference, which is
// released once the list has been given the text.
bool Exclude::AddAlgResRoot(ULONG datumHandle) {
  Datum* root = qemDSMGet(datumHandle);
  if (!root) return false;
  BaseRes* result = dynamic_cast<BaseRes*>(root->GetData());
  MvName* folder = result ? result->OMFolderName_GenRef() : nullptr;
  bool added = roots_->Add(root, folder ? folder->Text() : root->GetName());
  if (folder) folder->Release();
  return added;
}

bool Exclude::RemoveAlgRes(ULONG datumHandle) {
  Datum* root = Datum::FromHandle(datumHandle);
  if (!root || root->GetDataType() != DT_AlgResults || !roots_->Get(root)) return false;
  roots_->Remove(root);
  return true;
}

// Compares pointers with the data a node currently holds and does not evaluate an expression, so a
// node holding no data is not matched.
Datum* Exclude::FindAlgRes(DataType* result) {
  if (!result) return nullptr;
  Datum* found = nullptr;
  for (RefClass* m = roots_->Begin(true); m && !found; m = roots_->Next())
    if (static_cast<Datum*>(m)->GetData() == result) found = static_cast<Datum*>(m);
  roots_->End();
  return found;
}

bool Exclude::FindAlgRes(ULONG datumHandle) {
  Datum* root = Datum::FromHandle(datumHandle);
  return root && roots_->Get(root);
}

MvEnum* Exclude::EnumAlgResHandles() {
  MvEnum* handles = new MvEnum;
  if (NoMemoryFor(handles, "Exclude::EnumAlgResHandles")) return nullptr;
  for (RefClass* m = roots_->Begin(true); m; m = roots_->Next()) handles->Add(static_cast<Datum*>(m)->GetHandle());
  roots_->End();
  return handles;
}

// The names are those of the root list, which can differ from the data nodes' own names.
MvEnum* Exclude::MvEnumAlgRes() {
  MvEnum* roots = new MvEnum;
  if (NoMemoryFor(roots, "Exclude::MvEnumAlgRes")) return nullptr;
  for (RefClass* m = roots_->Begin(true); m; m = roots_->Next())
    roots->Add(roots_->GetName(m), static_cast<Datum*>(m)->GetHandle());
  roots_->End();
  return roots;
}

// Builds one tree node per root that holds an algorithm result; other roots are skipped, so the
// total can be below the room reserved. The enumeration keeps the reference on each node.
DtObjectEnum* Exclude::EnumAlgRes(DtObject* parent) {
  DtObjectEnum* nodes = new DtObjectEnum(roots_->GetCount());
  if (NoMemoryFor(nodes, "Exclude::EnumAlgRes")) return nullptr;
  for (RefClass* m = roots_->Begin(true); m; m = roots_->Next()) {
    Datum* root = static_cast<Datum*>(m);
    BaseRes* result = dynamic_cast<BaseRes*>(root->GetData());
    if (!result || root->GetDataType() != DT_AlgResults) continue;
    DtObject* node = new DtObject(parent);
    // The walk is ended before leaving, and deleting the enumeration releases the nodes made so
    // far.
    if (NoMemoryFor(node, "Exclude::EnumAlgRes")) {
      roots_->End();
      delete nodes;
      return nullptr;
    }
    // Replaces the identity copied from the parent, which would otherwise point to the parent's
    // object.
    node->SetObjectID(new ObjectIdent(false, SMT_RESULT, root->GetHandle()));
    node->SetName(root->GetName());
    node->SetDisplayName(roots_->GetName(root));
    node->SetBitmapID(kBitmapAlgRes);
    node->SetInstance(qemHInstance());
    node->SetCanDelete(true);
    node->SetCanRename(true);
    // Saving needs the consent of both the result and its data node.
    if (!result->GetSaveFlag() || !root->IsSavable()) node->DisableSave();
    nodes->Add(node);
  }
  roots_->End();
  return nodes;
}

const char* Exclude::AlgResRootName(ULONG datumHandle) {
  Datum* root = Datum::FromHandle(datumHandle);
  return root && roots_->Get(root) ? roots_->GetName(root) : nullptr;
}

bool Exclude::AlgResRootRename(ULONG datumHandle, const char* text) {
  Datum* root = Datum::FromHandle(datumHandle);
  if (!root || !text || !roots_->Get(root)) return false;
  // The folder name is made first, so a rename that finds no memory changes nothing.
  BaseRes* result = dynamic_cast<BaseRes*>(root->GetData());
  MvName* folder = result ? new MvName(text, 0) : nullptr;
  if (result && NoMemoryFor(folder, "Exclude::AlgResRootRename")) return false;
  // The list may refuse the new name; the folder name has not been handed over yet and is deleted
  // here.
  if (!roots_->Rename(root, text)) {
    delete folder;
    return false;
  }
  if (folder) result->OMFolderName_Share(folder);
  return true;
}

// The name is returned with a reference that the caller must release.
MvName* Exclude::GenUniqueAlgResRootFolderName(const char* text) {
  MvName* name = roots_->GenUniqueName(text ? text : "");
  if (name) name->AddRef();
  return name;
}

// Works on the bitmap in place, so other holders of the same bitmap see the change.
void Exclude::DeleteRows(DataBitmap* mask) {
  if (mask && rows_) rows_->DeleteBits(mask);
}

void Exclude::DeleteCols(DataBitmap* mask) {
  if (mask && cols_) cols_->DeleteBits(mask);
}

namespace {

// The given bitmap is read with the own bitmap's base index and left as it was.
void mergeInto(DataBitmap* own, DataBitmap* given, bool exclude) {
  // Only set bits of the given bitmap act: they set the own bit when excluding and clear it when
  // including. Bits are paired by place, each side counted from its own base, so bit 2 of a bitmap
  // with base 0 meets bit 3 of one with base 1. The shorter bitmap ends the merge.
  if (!own || !given) return;
  ULONG n = exclude ? own->NumBits() : std::min(own->NumBits(), given->NumBits());
  ULONG ob = own->GetBaseIndex(), gb = given->GetBaseIndex();
  for (ULONG k = 0; k < n && k < given->NumBits(); ++k)
    if (given->TestBit(gb + k)) own->SetBit(ob + k, exclude);
}

}  // namespace

void Exclude::MergeExclude(DataBitmap* rows, DataBitmap* cols) {
  mergeInto(rows_, rows, true);
  mergeInto(cols_, cols, true);
}

void Exclude::MergeInclude(DataBitmap* rows, DataBitmap* cols) {
  mergeInto(rows_, rows, false);
  mergeInto(cols_, cols, false);
}

unsigned char* Exclude::ArchiveBMs(ULONG& size) {
  ULONG r = 0, c = 0;
  unsigned char* rowBlock = rows_ ? rows_->Archive(r) : nullptr;
  unsigned char* colBlock = cols_ ? cols_->Archive(c) : nullptr;
  size = 0;
  // If a bitmap that exists cannot be archived, the whole call fails with size 0 and the other
  // archive is freed. A missing bitmap is no failure and is written as length 0.
  if ((rows_ && !rowBlock) || (cols_ && !colBlock)) {
    if (rowBlock) rows_->FreeArchive(rowBlock);
    if (colBlock) cols_->FreeArchive(colBlock);
    return nullptr;
  }
  size = kExcludeArchiveFixedBytes + r + c;
  unsigned char* block = static_cast<unsigned char*>(i_malloc(size, 0));
  if (block) {
    // With 10 row bytes and 6 column bytes, the row length is at 0 and its bytes at 4, the column
    // length at 14 and its bytes at 18, then the closing pair at 24 and 28, for 32 bytes in all.
    putU32(block, r);
    if (r) std::memcpy(block + 4, rowBlock, r);
    putU32(block + 4 + r, c);
    if (c) std::memcpy(block + 8 + r, colBlock, c);
    putU32(block + 8 + r + c, 4);
    putU32(block + 12 + r + c, 0);
  }
  if (rowBlock) rows_->FreeArchive(rowBlock);
  if (colBlock) cols_->FreeArchive(colBlock);
  if (!block) size = 0;
  return block;
}

// Both bitmaps are read into temporaries and swapped in only when the whole block has been
// accepted, so a refused block leaves the set as it was. A bitmap of 100 rows is refused for a
// table of 90. The block stores rows before columns, the reverse of the parameter order, and the
// reads must follow the block.
bool Exclude::RestoreBMs(const unsigned char* block, ULONG size, ULONG columns, ULONG rows) {
  if (!block || size < kExcludeArchiveFixedBytes) return refuse();
  BoundedReader in(block, size);
  DataBitmap* newRows = nullptr;
  DataBitmap* newCols = nullptr;
  uint32_t reserved = 0;
  bool ok = readBitmap(in, rows, newRows) && readBitmap(in, columns, newCols) && in.Left() >= 8 &&
            in.ReadU32(reserved);
  if (!ok) {
    delete newRows;
    delete newCols;
    return refuse();
  }
  hold(rows_, newRows);
  hold(cols_, newCols);
  return true;
}
