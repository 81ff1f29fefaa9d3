/*
 * Implements the nodes that the object manager shows, compares and filters by flags. A node holds
 * references on its parent and its two names but owns its identity outright, so the parent chain
 * stays alive for upward walks. The permissions are separate booleans, packed into one word when
 * they are matched or compared. The open mark is not kept here: it lives in the exclusion set or
 * data node that the identity's handle names, so nodes built for the same object share it.
 */
#include "qem/workspace/dt_object.h"

#include <cstring>

#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/no_memory.h"

namespace {

// The old name is released only after the new one is built, so the text may belong to the old
// name.
void replaceName(MvName*& slot, const char* text) {
  MvName* name = new MvName(text ? text : "", 0);
  if (NoMemoryFor(name, "DtObject::SetName")) return;  // the name before stays
  name->AddRef();
  if (slot) slot->Release();
  slot = name;
}

// Two missing texts are equal, but a missing text differs from an empty one.
bool sameText(MvName* a, MvName* b) {
  const char* x = a ? a->Text() : nullptr;
  const char* y = b ? b->Text() : nullptr;
  if (!x || !y) return x == y;
  return std::strcmp(x, y) == 0;
}

}  // namespace

// A child takes over only the parent's identity, as a copy of its own; flags start from the
// defaults here.
DtObject::DtObject(DtObject* parent)
    : parent_(parent),
      name_(nullptr),
      displayName_(nullptr),
      ident_(new ObjectIdent),
      canDisplay_(true),
      canSave_(true),
      terminal_(false),
      canDelete_(false),
      canRename_(false),
      canDrag_(true),
      instance_(0),
      hasBitmap_(false) {
  if (parent_) {
    parent_->AddRef();
    *ident_ = *parent_->ident_;
  }
  replaceName(displayName_, "");
}

DtObject::~DtObject() {
  delete ident_;
  if (name_) name_->Release();
  if (displayName_) displayName_->Release();
  if (parent_) parent_->Release();
}

// Every flag is overwritten. The drag bit is inverted, so a word of 0 forbids everything except
// dragging.
void DtObject::SetFlags(ULONG word) {
  canDisplay_ = word & DTF_CAN_DISPLAY;
  canSave_ = word & DTF_CAN_SAVE;
  terminal_ = word & DTF_TERMINAL;
  canDelete_ = word & DTF_CAN_DELETE;
  canRename_ = word & DTF_CAN_RENAME;
  canDrag_ = !(word & DTF_CANNOT_DRAG);
}

ULONG DtObject::flagWord() const {
  return (canDisplay_ ? DTF_CAN_DISPLAY : 0) | (canSave_ ? DTF_CAN_SAVE : 0) | (terminal_ ? DTF_TERMINAL : 0) |
         (canDelete_ ? DTF_CAN_DELETE : 0) | (canRename_ ? DTF_CAN_RENAME : 0) | (canDrag_ ? 0 : DTF_CANNOT_DRAG);
}

// All asked bits must be set: flags of 3 match 1 but not 5.
bool DtObject::FlagsMatch(ULONG word) const { return (flagWord() & word) == word; }

bool DtObject::NoFlagsMatch(ULONG word) const { return (flagWord() & word) == 0; }

// Takes ownership of the identity. Passing the current one again must return early, or it would be
// deleted while in use. Null installs a default identity.
void DtObject::SetObjectID(ObjectIdent* ident) {
  if (ident == ident_) return;
  delete ident_;
  ident_ = ident ? ident : new ObjectIdent;
}

ULONG DtObject::NumAncestors() const {
  ULONG n = 0;
  for (DtObject* p = parent_; p; p = p->parent_) ++n;
  return n;
}

// The search starts at the node itself.
DtObject* DtObject::GetAncestor(BYTE setManType) {
  for (DtObject* p = this; p; p = p->parent_)
    if (p->ident_->GetSetManType() == setManType) return p;
  return nullptr;
}

void DtObject::SetName(const char* text) { replaceName(name_, text); }

void DtObject::SetDisplayName(const char* text) { replaceName(displayName_, text); }

const char* DtObject::NameText() const { return name_ && name_->Text() ? name_->Text() : ""; }

const char* DtObject::DisplayNameText() const { return displayName_ && displayName_->Text() ? displayName_->Text() : ""; }

bool DtObject::VerifyDisplayName(const char* text) const { return text && std::strcmp(DisplayNameText(), text) == 0; }

void DtObject::SetBitmapID(const char* id) {
  hasBitmap_ = id != nullptr;
  bitmapID_ = id ? id : "";
}

bool DtObject::GetOpenStatus() const {
  ULONG h = ident_->GetDataHandle();
  if (ident_->XclFlag()) {
    Exclude* set = qemXSMGet(h);
    return set && set->GetOpenMark();
  }
  Datum* datum = qemDSMGet(h);
  return datum && datum->GetOpenMark();
}

void DtObject::SetOpenStatus(bool open) {
  ULONG h = ident_->GetDataHandle();
  if (ident_->XclFlag()) {
    if (Exclude* set = qemXSMGet(h)) set->SetOpenMark(open);
  } else if (Datum* datum = qemDSMGet(h)) {
    datum->SetOpenMark(open);
  }
}

bool DtObject::operator==(const DtObject& other) const {
  return sameText(name_, other.name_) && sameText(displayName_, other.displayName_) &&
         ident_->GetDataHandle() == other.ident_->GetDataHandle() &&
         ident_->GetSetManType() == other.ident_->GetSetManType() && flagWord() == other.flagWord() &&
         instance_ == other.instance_ && hasBitmap_ == other.hasBitmap_ && bitmapID_ == other.bitmapID_;
}
