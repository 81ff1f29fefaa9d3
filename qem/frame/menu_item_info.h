#pragma once
// Menu descriptions as data: a tree of items that views, charts and the host supply and that
// the host bridge turns into the frame's menu bar and accelerator table.
#include "platform/owl/module.h"
#include "platform/user/accelerator.h"
#include "velmar/containers/buffer.h"
#include "velmar/data/ref_class.h"
#include "qem/qem_api.h"

class MenuItemInfo;
typedef Buffer<MenuItemInfo*> MenuItemInfoBuf;
typedef Buffer<ACCEL> AccelBuf;

enum MenuItemKind : ULONG { MIK_None = 0, MIK_Sep = 1, MIK_Entry = 2, MIK_Popup = 3 };

// Texts are cut to this many characters in the shared text buffers.
constexpr ULONG kMenuTextMax = 255;
// The command id that asks the host bridge for a dynamic menu id.
constexpr unsigned kMenuDynamicId = 0xFFFFFFFFu;

class QEM_API MenuItemInfo : public RefClass {
 public:
  // Entries; the command id also becomes the menu id (-1 asks for a dynamic one).
  MenuItemInfo(const char* text, const char* verb, unsigned order, unsigned commandId, int state,
               unsigned char accelFlags, unsigned short accelKey);
  MenuItemInfo(unsigned textId, const char* verb, unsigned order, unsigned commandId, int state,
               unsigned char accelFlags, unsigned short accelKey);
  // Popups; their items come with SetPopupMenu.
  MenuItemInfo(const char* text, unsigned order, int state);
  MenuItemInfo(unsigned textId, unsigned order, int state);
  // A separator.
  explicit MenuItemInfo(unsigned order);
  ~MenuItemInfo() override;
  MenuItemInfo(const MenuItemInfo&) = delete;
  MenuItemInfo& operator=(const MenuItemInfo&) = delete;

  // The text (else the language text of the text id, else ""), in a shared buffer that the next
  // call overwrites. The module is not used: texts come from the language server.
  char* GetItemText(TModule* module);
  char* GetItemHintText(TModule* module);  // a second shared buffer
  void SetHintTextID(unsigned id) { hintTextId_ = id; }
  void SetHintText(const char* text);

  // Holds a reference to the new list (null allowed) and lets go of the old one.
  void SetPopupMenu(void* items);
  MenuItemInfoBuf* GetPopupMenu() const { return popup_; }

  MenuItemInfo* FindMenuID(unsigned menuId);
  MenuItemInfo* FindCmdID(const char* verb);
  void AddAccelerators(AccelBuf* table);
  bool isGrayed();
  bool isPopupWithNoEnabledChildren();

  // Diagnostic report of this item and its children to the probe.
  void Report(TModule* module);
  // The same lines handed to write, for reports that go elsewhere (a file).
  typedef void (*ReportWriter)(void* to, const char* text);
  void ReportTo(ReportWriter write, void* to, TModule* module);

  MenuItemKind GetKind() const { return kind_; }
  void SetKind(MenuItemKind kind) { kind_ = kind; }
  const char* GetVerb() const { return verb_; }
  const char* GetCmdID() const { return verb_; }  // the command is named by its verb
  unsigned GetOrder() const { return order_; }
  void SetOrder(unsigned order) { order_ = order; }
  int GetState() const { return state_; }
  void SetState(int state) { state_ = state; }
  bool isEnabled() const { return state_ != 0; }
  void SetEnabled(int state) { state_ = state; }
  bool isDynamic() const;  // the constructor's command id was -1
  BYTE GetAccelFlags() const { return accelFlags_; }
  WORD GetAccelKey() const { return accelKey_; }
  int GetMenuPos() const { return menuPos_; }
  void SetMenuPos(int position) { menuPos_ = position; }
  int GetMenuID() const { return menuId_; }
  void SetMenuID(int id) { menuId_ = id; }

  static const char* KindName(MenuItemKind kind);

 private:
  void InitEntry(const char* verb, unsigned order, unsigned commandId, int state, unsigned char accelFlags,
                 unsigned short accelKey);
  void InitPopup(unsigned order, int state);

  MenuItemKind kind_ = MIK_None;
  MenuItemInfoBuf* popup_ = nullptr;
  char* text_ = nullptr;
  unsigned textId_ = 0;
  char* verb_ = nullptr;
  char* hintText_ = nullptr;
  unsigned hintTextId_ = 0;
  unsigned order_ = 0;
  BYTE accelFlags_ = 0;
  WORD accelKey_ = 0;
  WORD commandId_ = 0;
  int state_ = 1;
  int menuPos_ = -1;
  int menuId_ = -1;
};

// A menu list holds its items: when its last holder lets go, every item nobody else holds goes
// with it. Null is allowed.
QEM_API void ReleaseMenuList(MenuItemInfoBuf* list);
// Appends the item at the end of the list.
QEM_API void AppendMenuItem(MenuItemInfoBuf* list, MenuItemInfo* item);
QEM_API MenuItemInfo* MenuItemAt(MenuItemInfoBuf* list, UINT index);  // counted from 0
QEM_API UINT MenuItemCount(MenuItemInfoBuf* list);

// The report of a whole list: a header with the title, each item, a closing line.
QEM_API void Report(const char* title, MenuItemInfoBuf* list, TModule* module);
QEM_API void ReportTo(MenuItemInfo::ReportWriter write, void* to, const char* title, MenuItemInfoBuf* list,
                      TModule* module);
