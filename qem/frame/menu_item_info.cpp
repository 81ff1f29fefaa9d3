/*
 * Builds a tree of menu items in which each item owns copies of its strings and holds one counted
 * reference to its list of children. Lookups, accelerator collection, the grayed test and the
 * report recurse through that list, and a null list counts as empty. Texts are handed out through
 * two static buffers shared by all items, so a caller must use or copy a text before asking for
 * the next one.
 */
#include "qem/frame/menu_item_info.h"

#include <cstdio>
#include <cstring>

#include "qem/library/library_functions.h"
#include "velmar/errors/assertion.h"
#include "velmar/memory/heap_manager.h"

namespace {

char textBuffer[kMenuTextMax + 1];
char hintBuffer[kMenuTextMax + 1];
int reportDepth = 0;

char* copyText(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(i_malloc(static_cast<ULONG>(n + 1), 0));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

void freeText(char*& text) {
  if (text) i_free(text);
  text = nullptr;
}

// The text, else the language text of the number, else "", cut to the buffer.
char* fillBuffer(char* buffer, const char* text, unsigned textId) {
  // A text wins over an id, and id 0 counts as no id.
  const char* source = text ? text : textId ? qemLangStr(textId) : nullptr;
  std::snprintf(buffer, kMenuTextMax + 1, "%s", source ? source : "");
  return buffer;
}

void toProbe(void*, const char* text) { _AppendProbe("%s", text); }

template <class Search>
MenuItemInfo* searchChildren(MenuItemInfoBuf* popup, Search search) {
  // Depth-first in list order: child 0 and its whole subtree are tried before child 1, and the
  // first hit ends the walk.
  for (UINT i = 0; i < MenuItemCount(popup); ++i) {
    MenuItemInfo* child = MenuItemAt(popup, i);
    MenuItemInfo* found = child ? search(child) : nullptr;
    if (found) return found;
  }
  return nullptr;
}

}  // namespace

MenuItemInfo::MenuItemInfo(const char* text, const char* verb, unsigned order, unsigned commandId, int state,
                           unsigned char accelFlags, unsigned short accelKey)
    : text_(copyText(text)) {
  InitEntry(verb, order, commandId, state, accelFlags, accelKey);
}

MenuItemInfo::MenuItemInfo(unsigned textId, const char* verb, unsigned order, unsigned commandId, int state,
                           unsigned char accelFlags, unsigned short accelKey)
    : textId_(textId) {
  InitEntry(verb, order, commandId, state, accelFlags, accelKey);
}

MenuItemInfo::MenuItemInfo(const char* text, unsigned order, int state) : text_(copyText(text)) {
  InitPopup(order, state);
}

MenuItemInfo::MenuItemInfo(unsigned textId, unsigned order, int state) : textId_(textId) { InitPopup(order, state); }

MenuItemInfo::MenuItemInfo(unsigned order) : kind_(MIK_Sep), order_(order) {}

void MenuItemInfo::InitEntry(const char* verb, unsigned order, unsigned commandId, int state,
                             unsigned char accelFlags, unsigned short accelKey) {
  kind_ = MIK_Entry;
  verb_ = copyText(verb);
  order_ = order;
  // Cutting to 16 bits turns kMenuDynamicId into 0xFFFF, the value isDynamic tests for, while the
  // menu id below compares the uncut number and becomes -1. Command 101 gives 101 in both fields.
  commandId_ = static_cast<WORD>(commandId);
  state_ = state;
  accelFlags_ = accelFlags;
  accelKey_ = accelKey;
  menuId_ = commandId == kMenuDynamicId ? -1 : static_cast<int>(commandId_);
}

void MenuItemInfo::InitPopup(unsigned order, int state) {
  kind_ = MIK_Popup;
  order_ = order;
  state_ = state;
}

MenuItemInfo::~MenuItemInfo() {
  freeText(text_);
  freeText(verb_);
  freeText(hintText_);
  SetPopupMenu(nullptr);
}

bool MenuItemInfo::isDynamic() const { return kind_ == MIK_Popup || (kind_ == MIK_Entry && commandId_ == 0xFFFF); }

char* MenuItemInfo::GetItemText(TModule*) { return fillBuffer(textBuffer, text_, textId_); }

char* MenuItemInfo::GetItemHintText(TModule*) { return fillBuffer(hintBuffer, hintText_, hintTextId_); }

void MenuItemInfo::SetHintText(const char* text) {
  // Copied before the old text is freed, so the current hint text itself may be passed in.
  char* copy = copyText(text);
  freeText(hintText_);
  hintText_ = copy;
}

void MenuItemInfo::SetPopupMenu(void* items) {
  auto* list = static_cast<MenuItemInfoBuf*>(items);
  if (list) list->AddRef();  // first, so handing in the list already held keeps it
  MenuItemInfoBuf* old = popup_;
  popup_ = list;
  ReleaseMenuList(old);
}

MenuItemInfo* MenuItemInfo::FindMenuID(unsigned menuId) {
  if (static_cast<unsigned>(menuId_) == menuId) return this;
  return searchChildren(popup_, [menuId](MenuItemInfo* c) { return c->FindMenuID(menuId); });
}

MenuItemInfo* MenuItemInfo::FindCmdID(const char* verb) {
  if (verb && verb_ && std::strcmp(verb_, verb) == 0) return this;
  return searchChildren(popup_, [verb](MenuItemInfo* c) { return c->FindCmdID(verb); });
}

void MenuItemInfo::AddAccelerators(AccelBuf* table) {
  if (!table) return;
  // An item with a child list adds its children's accelerators and not its own.
  if (popup_) {
    for (UINT i = 0; i < MenuItemCount(popup_); ++i)
      if (MenuItemInfo* child = MenuItemAt(popup_, i)) child->AddAccelerators(table);
    return;
  }
  if (!accelKey_) return;
  // The entry stores the menu id as it stands, cut to 16 bits, so dynamic ids must be assigned
  // first: -1 would go in as 65535.
  UINT n = table->Size();
  if (!table->Resize(n + 1)) return;
  (*table)[table->Begin() + static_cast<INT>(n)] = ACCEL{accelFlags_, accelKey_, static_cast<WORD>(menuId_)};
}

// Grayed means state 0, or a child list in which no item but separators is usable, checked through
// nested popups. An empty list therefore counts as grayed, while an item without a list depends on
// its state alone.
bool MenuItemInfo::isGrayed() {
  if (state_ == 0) return true;
  if (!popup_) return false;
  for (UINT i = 0; i < MenuItemCount(popup_); ++i) {
    MenuItemInfo* child = MenuItemAt(popup_, i);
    if (child && child->kind_ != MIK_Sep && !child->isGrayed()) return false;
  }
  return true;
}

// Unlike isGrayed this ignores the item's own state, so EnableMenuItem can switch a popup back on
// once a child is usable.
bool MenuItemInfo::isPopupWithNoEnabledChildren() {
  if (!popup_) return false;
  for (UINT i = 0; i < MenuItemCount(popup_); ++i) {
    MenuItemInfo* child = MenuItemAt(popup_, i);
    if (child && child->kind_ != MIK_Sep && !child->isGrayed()) return false;
  }
  return true;
}

const char* MenuItemInfo::KindName(MenuItemKind kind) {
  static const char* const names[] = {"None", "Sep", "Entry", "Popup"};
  return kind <= MIK_Popup ? names[kind] : "None";
}

void MenuItemInfo::Report(TModule* module) { ReportTo(toProbe, nullptr, module); }

void MenuItemInfo::ReportTo(ReportWriter write, void* to, TModule* module) {
  ++reportDepth;
  // The depth is 1 for the outermost item, which gets no indent; its children run at 2 and get one
  // pair of spaces.
  for (int level = 1; level < reportDepth; ++level) write(to, "  ");
  // The columns before the text take at most 41 characters; with 255 of text, the newline and the
  // terminator that makes 298 of 319 bytes. An unplaced item's position -1 prints as 4294967295.
  char line[64 + kMenuTextMax];
  std::snprintf(line, sizeof line, "%6d %4u %4u %-6s %-25s\n", menuId_, order_, static_cast<unsigned>(menuPos_),
                KindName(kind_), GetItemText(module));
  write(to, line);
  if (popup_) {
    for (UINT i = 0; i < MenuItemCount(popup_); ++i)
      if (MenuItemInfo* child = MenuItemAt(popup_, i)) child->ReportTo(write, to, module);
    write(to, "\n");
  }
  --reportDepth;
}

void ReleaseMenuList(MenuItemInfoBuf* list) {
  if (!list) return;
  // When the last holder leaves, the items are shaken while the list can still be read, because
  // Release may end it. A list with count 0 is deleted directly.
  if (list->GetRefCount() <= 1)
    for (UINT i = 0; i < MenuItemCount(list); ++i)
      if (MenuItemInfo* item = MenuItemAt(list, i)) item->Shake();
  if (list->GetRefCount() > 0)
    list->Release();
  else
    delete list;
}

void AppendMenuItem(MenuItemInfoBuf* list, MenuItemInfo* item) {
  if (!list) return;
  UINT n = list->Size();
  // Stores the bare pointer; no reference to the item is taken here.
  if (list->Resize(n + 1)) (*list)[list->Begin() + static_cast<INT>(n)] = item;
}

MenuItemInfo* MenuItemAt(MenuItemInfoBuf* list, UINT index) {
  if (!list || index >= list->Size()) return nullptr;
  return (*list)[list->Begin() + static_cast<INT>(index)];
}

UINT MenuItemCount(MenuItemInfoBuf* list) { return list ? list->Size() : 0; }

void Report(const char* title, MenuItemInfoBuf* list, TModule* module) {
  ReportTo(toProbe, nullptr, title, list, module);
}

void ReportTo(MenuItemInfo::ReportWriter write, void* to, const char* title, MenuItemInfoBuf* list,
              TModule* module) {
  // A null list writes nothing, while an empty one still gets its header and closing line.
  if (!list) return;
  char header[64 + kMenuTextMax];
  std::snprintf(header, sizeof header, "\n\n --- Menu Report --- %s ---\n", title ? title : "");
  write(to, header);
  for (UINT i = 0; i < MenuItemCount(list); ++i)
    if (MenuItemInfo* item = MenuItemAt(list, i)) item->ReportTo(write, to, module);
  write(to, "\n -----------------------------------------------------\n");
}
