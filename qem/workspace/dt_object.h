#pragma once
// A node of the host's object manager, built on request from the workspace: what it shows, what
// it stands for and what the user may do with it.
#include <string>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/workspace/object_ident.h"
#include "velmar/data/ref_class.h"

class MvName;


constexpr ULONG DTF_CAN_DISPLAY = 1;
constexpr ULONG DTF_CAN_SAVE = 2;
constexpr ULONG DTF_TERMINAL = 4;
constexpr ULONG DTF_CAN_DELETE = 8;
constexpr ULONG DTF_CAN_RENAME = 16;
constexpr ULONG DTF_CANNOT_DRAG = 32;

class QEM_API DtObject : public RefClass {
 public:
  // A child copies its parent's identity and holds a reference on the parent.
  explicit DtObject(DtObject* parent = nullptr);
  ~DtObject() override;
  DtObject(const DtObject&) = delete;
  DtObject& operator=(const DtObject&) = delete;

  void SetFlags(ULONG word);
  bool FlagsMatch(ULONG word) const;
  bool NoFlagsMatch(ULONG word) const;
  void SetObjectID(ObjectIdent* ident);
  ObjectIdent* GetObjectID() const { return ident_; }
  bool DataHandleMatch(ULONG handle) const { return ident_ && ident_->GetDataHandle() == handle; }
  DtObject* GetParent() const { return parent_; }
  ULONG NumAncestors() const;
  DtObject* GetAncestor(BYTE setManType);

  void SetName(const char* text);
  MvName* GetName() const { return name_; }
  void SetDisplayName(const char* text);
  MvName* GetDisplayName() const { return displayName_; }
  const char* NameText() const;
  const char* DisplayNameText() const;
  // True when the display name is exactly the text.
  bool VerifyDisplayName(const char* text) const;
  void DisableSave() { canSave_ = false; }
  void SetBitmapID(const char* id);
  const char* GetBitmapID() const { return hasBitmap_ ? bitmapID_.c_str() : nullptr; }
  void SetInstance(HINSTANCE instance) { instance_ = instance; }
  HINSTANCE GetInstance() const { return instance_; }
  void SetCanDelete(bool can) { canDelete_ = can; }
  void SetCanRename(bool can) { canRename_ = can; }
  void SetCanDisplay(bool can) { canDisplay_ = can; }
  void SetCanSave(bool can) { canSave_ = can; }
  void SetTerminal(bool terminal) { terminal_ = terminal; }
  bool CanDisplay() const { return canDisplay_; }
  bool CanSave() const { return canSave_; }
  bool IsTerminal() const { return terminal_; }
  bool CanDelete() const { return canDelete_; }
  bool CanRename() const { return canRename_; }
  bool CanDrag() const { return canDrag_; }
  // The open mark of the exclusion set or data node behind the node; false when there is none.
  bool GetOpenStatus() const;
  void SetOpenStatus(bool open);
  bool operator==(const DtObject& other) const;

 private:
  ULONG flagWord() const;
  DtObject* parent_;
  MvName* name_;
  MvName* displayName_;
  ObjectIdent* ident_;
  bool canDisplay_;
  bool canSave_;
  bool terminal_;
  bool canDelete_;
  bool canRename_;
  bool canDrag_;
  HINSTANCE instance_;
  bool hasBitmap_;
  std::string bitmapID_;
};
