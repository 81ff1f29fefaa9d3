/*
 * Builds a tree of nodes that hold data or an expression from which an algorithm computes it. Get
 * answers stored data or goes through Evaluate, which either keeps the result in the node or hands
 * it out while holding one reference to the latest. Data and expressions are reference counted,
 * but parent and child links are plain pointers, so both sides are cleared whenever a node moves
 * or dies. Children created by Add are also entered in the library's registry of data sets.
 */
#include "qem/workspace/datum.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/handle_table.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/algorithms_functions.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/data_set_manager.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"

Datum::Datum(DataType* data, const char* name, bool savable)
    : Element(name, 0),
      parent_(nullptr),
      expression_(nullptr),
      data_(nullptr),
      savable_(savable ? 1 : 0),
      openMark_(0),
      keepData_(1),
      dataType_(DT_None),
      handle_(platform::HandleRegister(platform::HandleKind::DataNode, this)),
      lastResult_(nullptr) {
  setData(data);
}

Datum::~Datum() {
  // The handle goes first, so that a lookup can no longer find a node that is being taken apart.
  platform::HandleRelease(handle_, platform::HandleKind::DataNode);
  if (expression_) expression_->Release();
  if (lastResult_) lastResult_->Release();
  if (data_ && data_->GetRefCount() > 0) data_->Release();
  else if (data_) err_PostMessage("~Datum reports m_pData with bad RefCount.");
  // Neither the parent nor the children may keep a pointer to this node. The children are not
  // deleted, only left without a parent.
  if (parent_) parent_->Remove(this);
  FreeChildren();
}

Datum* Datum::FromHandle(ULONG handle) {
  return static_cast<Datum*>(platform::HandleLookup(handle, platform::HandleKind::DataNode));
}

void Datum::Init(const char* name) {
  if (parent_) parent_->Remove(this);
  FreeChildren();
  if (expression_) expression_->Release();
  expression_ = nullptr;
  setData(nullptr);
  SetName(name);
}

void Datum::setData(DataType* data) {
  // Taking the new reference before dropping the old one keeps the object alive when the same data
  // is set again.
  if (data) data->AddRef();
  if (data_) data_->Release();
  data_ = data;
  dataType_ = data ? data->GetType() : DT_None;
}

void Datum::appendChild(Datum* child) {
  // A node has one parent at most: a child that belongs elsewhere is moved, and adding it twice to
  // the same parent lists it once.
  if (child->parent_ && child->parent_ != this) child->parent_->Remove(child);
  if (std::find(children_.begin(), children_.end(), child) == children_.end()) children_.push_back(child);
  child->parent_ = this;
}

Datum* Datum::Add(DataType* data, const char* name, bool savable) {
  Datum* child = new Datum(data, name, savable);
  if (NoMemoryFor(child, "Datum::Add")) return nullptr;
  if (data) data->SetDataSource(child);
  DataSetManager* registry = qemLibraryState().dataSets;
  // The child is linked only after the registry accepted it, so a refused one can be deleted
  // without touching the list of children.
  if (!registry || registry->Add(child) == kNoHandle) {
    delete child;
    return nullptr;
  }
  appendChild(child);
  return child;
}

Datum* Datum::Add(ULONG handle, const char* name) {
  Datum* child = qemDSMGet(handle);
  // The node must already be registered, and cannot become its own child. It may have another
  // parent, which then loses it.
  if (!child || child == this) return nullptr;
  appendChild(child);
  if (name) child->SetName(name);
  return child;
}

bool Datum::Remove(Datum* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return false;
  children_.erase(it);
  if (child->parent_ == this) child->parent_ = nullptr;
  return true;
}

void Datum::FreeChildren() {
  for (Datum* child : children_)
    if (child->parent_ == this) child->parent_ = nullptr;
  children_.clear();
}

DataType* Datum::Get(const char* name) {
  // Without an expression the stored data is the answer, even when null; with one, Evaluate runs
  // unless kept data is present.
  if (!name) return (keepData_ && data_) || !expression_ ? data_ : Evaluate();
  Datum* node = GetDatum(name);
  return node ? node->Get(nullptr) : nullptr;
}

Datum* Datum::GetDatum(const char* name) {
  if (!name) return nullptr;
  const char* own = GetName();
  // The node itself comes first, then each child with its whole subtree, so of several nodes with
  // the same name the first in that order wins.
  if (own && std::strcmp(own, name) == 0) return this;
  for (Datum* child : children_)
    if (Datum* found = child->GetDatum(name)) return found;
  return nullptr;
}

void Datum::SetExpression(Expression* expression) {
  if (expression) expression->AddRef();
  if (expression_) expression_->Release();
  expression_ = expression;
  keepData_ = 1;
  // Data that belonged to the former expression is dropped, so the next Get evaluates the new one.
  setData(nullptr);
}

DataType* Datum::Evaluate() {
  if (data_) return data_;
  if (!expression_) return nullptr;
  MvName* algName = expression_->GetAlgName();
  Alg* alg = qemASMGet(algName ? algName->Text() : nullptr);
  if (!alg) return nullptr;
  AlgResultID* id = expression_->GetAlgResID();
  if (!id) return nullptr;
  DataType* result = alg->DoAlgVerb(expression_->Text(), id, expression_->GetFirstArg(), expression_->GetSecondArg());
  // The id is needed only for the call and is released before the result is tested, so the failing
  // path releases it too.
  id->Release();
  if (!result) return nullptr;
  // Set here for results that are not kept as well, since those do not pass through setData.
  dataType_ = result->GetType();
  if (keepData_) {
    setData(result);
    return data_;
  }
  // The new reference comes first, in case the algorithm hands out the same object as last time.
  result->AddRef();
  if (lastResult_) lastResult_->Release();
  lastResult_ = result;
  qemGarbageBin(result);
  return result;
}

void Datum::Invalidate() {
  if (lastResult_) lastResult_->Release();
  lastResult_ = nullptr;
  // Only data that the expression can produce again is dropped; a node without an expression keeps
  // its data.
  if (expression_ && data_) setData(nullptr);
}

bool Datum::CanValidate() {
  if (keepData_ && data_ && data_->isValid()) return true;
  if (!expression_) return false;
  ULONG xcl = expression_->GetXclHandle();
  // Nothing is evaluated here; one of the two bitmaps is enough for a yes.
  return qemXSMColBitmap(xcl) || qemXSMRowBitmap(xcl);
}

void Datum::append(Buffer<Datum*>& buffer, Datum* node) {
  UINT n = buffer.Size();
  buffer.Resize(n + 1);
  // Indices start at the buffer's own base: with 2 entries it grows to 3 and the node goes to
  // Begin() + 2.
  buffer[buffer.Begin() + static_cast<INT>(n)] = node;
}

Buffer<Datum*>* Datum::EnumType(VarType type, Buffer<Datum*>* into) {
  // Only the outermost call may have to make the buffer; the recursion passes it on, so the caller
  // receives a single one for the whole subtree, empty if nothing matched.
  if (!into) into = new Buffer<Datum*>(0, 0, 8);
  if (NoMemoryFor(into, "Datum::EnumType")) return nullptr;
  // Looks at stored data only, so a node whose expression has not been evaluated is not found.
  if (data_ && data_->GetType() == type) append(*into, this);
  for (Datum* child : children_) child->EnumType(type, into);
  return into;
}

Buffer<Datum*>* Datum::EnumSubType(VarType type, Buffer<Datum*>* into) {
  if (!into) into = new Buffer<Datum*>(0, 0, 8);
  if (NoMemoryFor(into, "Datum::EnumSubType")) return nullptr;
  // Direct children only, neither this node nor deeper descendants.
  for (Datum* child : children_)
    if (child->data_ && child->data_->GetType() == type) append(*into, child);
  return into;
}

Buffer<Datum*>* Datum::EnumSubAll() {
  // No children gives null here, not an empty buffer as in the two methods above.
  if (children_.empty()) return nullptr;
  Buffer<Datum*>* all = new Buffer<Datum*>(0, 0, 8);
  if (NoMemoryFor(all, "Datum::EnumSubAll")) return nullptr;
  for (Datum* child : children_) append(*all, child);
  return all;
}
