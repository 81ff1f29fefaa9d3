// The manager's verbs, its enable rules and the keyboard.
#include <cstring>

#include "grafon/windows/message_box.h"
#include "platform/user/message_beep.h"
#include "platform/user/message_box.h"
#include "qem/charts/charts_functions.h"
#include "qem/frame/drag_drop_functions.h"
#include "qem/frame/drop_zone.h"
#include "qem/frame/frame_functions.h"
#include "qem/frame/mv_accelerator.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/frame/dnd_set_manager.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "platform/user/window.h"
#include "platform/user/input.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/dialogs/find_dlg.h"
#include "solvarine/objman/object_manager.h"
#include "solvarine/objman/search_control.h"

namespace {

// One set of search settings for the whole program.
FindPack& findSettings() {
  // Built on first use and kept until the program ends, so FindAgain can read what an earlier Find
  // left, even from another manager window.
  static FindPack pack;
  return pack;
}

constexpr ULONG kCaptionCannotDelete = 10009;
constexpr ULONG kTextNothingDeletable = 10015;
constexpr ULONG kCaptionDelete = 10010;
constexpr ULONG kCaptionRefused = 10008;
constexpr ULONG kTextNameRefused = 10124;
constexpr ULONG kShowDropClass = 100;
constexpr ULONG kChartDropTarget = 10;

// The comparison is exact, including case: "find" does not match "Find".
bool is(const char* verb, const char* name) { return std::strcmp(verb, name) == 0; }

}  // namespace

// Runs the one matching verb and ignores a null or unknown one. The info is used by COMMAND alone.
void ObjectManager::DoAction(const char* verb, AppUpdateInfo* info) {
  if (!verb) return;
  if (is(verb, "DeleteSel")) DeleteSelectedObjects();
  else if (is(verb, "COMMAND")) updatePanels(info);
  else if (is(verb, kClearAllSelections)) clearAllSelections();
  else if (is(verb, "Rename")) Rename();
  else if (is(verb, "Find")) Find();
  else if (is(verb, "FindAgain")) FindAgain();
  else if (is(verb, "CreateCharts")) CreateCharts();
  else if (is(verb, "ActivateObjMan")) SetWindowPos(GetWindowHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  else if (is(verb, "ExpandTree")) {
    if (panel_) panel_->OpenToNextLevel();
  } else if (is(verb, "ContractTree")) {
    if (panel_) panel_->CloseAboveLevel();
  } else if (is(verb, "GrabObject")) MessageBeep(0);
  else if (is(verb, "Help")) DoHelp(static_cast<MvHelpType>(1));
  else if (is(verb, "NoClass")) noClass();
  else if (is(verb, "EditCopy")) XfrImageToClipboard();
  else if (is(verb, "NewFullDataSet")) qemCreateNewFullDataXclSet();
}

void ObjectManager::updatePanels(AppUpdateInfo* info) {
  if (info && panel_) panel_->Update(info);
}

void ObjectManager::clearAllSelections() {
  if (panel_) panel_->ClearSelections(panel_->GetRoot());
}

void ObjectManager::noClass() {
  qemACActivate(0);
  qemUpdateMenuStates();
  // Set after the general refresh, so this explicit state is the last one applied here.
  if (MvApplication* host = qemApp()) host->EnableMenuItem("NoClass", 0);
}

// The return value tells whether the verb is known, and state carries the answer. For an unknown
// or null verb the result is 0 and state is left untouched, so callers must set it beforehand.
int ObjectManager::GetEnableState(const char* verb, int& state) {
  if (!verb) return 0;
  OmObject* current = panel_ ? panel_->GetCurrentObject() : nullptr;
  int depth = panel_ ? panel_->GetMaxDepth() : 0;
  if (is(verb, "EditCopy")) state = 1;
  else if (is(verb, "Rename")) state = current && panel_->isRenameOk();
  else if (is(verb, "Find") || is(verb, "FindAgain")) state = depth != 0;
  else if (is(verb, "DeleteSel")) state = panel_ && panel_->areDeleteableObjectsSelected();
  else if (is(verb, "CreateCharts")) state = panel_ && panel_->areDisplayableObjectsSelected();
  else if (is(verb, "NoClass")) state = qemACGet() != 0;
  else if (is(verb, "ExpandTree")) state = panel_ && panel_->canExpand();
  else if (is(verb, "ContractTree")) state = panel_ && panel_->canContract();
  else if (is(verb, "NewFullDataSet")) state = qemNewXclPermitted();
  else return 0;
  return 1;
}

// Translates the command id into a verb through the host's menu, so menu and ribbon share the
// rules in GetEnableState. A minimised manager, an id of 0 or all ones, and an unknown verb all
// answer 0.
int ObjectManager::GetMenuEnabled(unsigned commandId) {
  MvApplication* host = qemApp();
  if (commandId == 0 || commandId == 0xFFFFFFFFu || isMinimised() || !host) return 0;
  MenuItemInfo* item = host->GetMenuItem(commandId);
  int state = 0;
  return item && GetEnableState(item->GetVerb(), state) ? state : 0;
}

// Unlike the menu query, this leaves a button as it is when the manager is minimised or the verb
// is unknown, rather than disabling it.
void ObjectManager::EnableRibbonItem(unsigned index) {
  MvApplication* host = qemApp();
  if (index == 0 || index == 0xFFFFFFFFu || isMinimised() || !host || !host->GetRibbon()) return;
  RibbonGadgetInfo* button = host->GetRibbon()->GetInfo(static_cast<int>(index));
  int state = 0;
  if (button && GetEnableState(button->GetVerb(), state)) button->SetEnabled(state);
}

// Moves of the current node, in the order of the virtual keys Page Up to Down.
int ObjectManager::KeyDown(unsigned key) {
  // The virtual keys from VK_PRIOR (0x21) to VK_DOWN (0x28) are consecutive and index this table:
  // End is 0x23, so entry 2, PCM_Last; Left is 0x25, so entry 4, PCM_Parent. The order must not
  // change.
  static constexpr PanelCursorMovement kMoves[] = {PCM_PageUp, PCM_PageDown, PCM_Last, PCM_First,
                                                   PCM_Parent, PCM_Up,       PCM_Child, PCM_Down};
  if (!panel_) return 0;
  if (key == VK_SPACE) panel_->ToggleSelect();
  else if (key >= VK_PRIOR && key <= VK_DOWN) panel_->MovePosition(kMoves[key - VK_PRIOR]);
  else if (key == VK_DELETE) DeleteSelectedObjects();
  else return 0;
  return 1;
}

// Characters and F1 to F12 are offered to the accelerators first; other keys, such as the arrows,
// go straight to KeyDown. A character that no accelerator takes ends here with 0, because KeyDown
// handles key presses only.
int ObjectManager::TextEvt(MvTextEvent& event) {
  bool keyDown = event.kind == kTextKeyDown || event.kind == kTextSysKeyDown;
  bool function = keyDown && event.key >= VK_F1 && event.key <= VK_F12;
  if (event.kind == kTextChar || function) {
    // The last argument tells function keys from characters, which share codes: F1 is 0x70, and so
    // is the letter p.
    MvAccelerator* key = new MvAccelerator(static_cast<char>(event.key), event.keyFlags, function ? 1 : 0);
    // This reference keeps the accelerator alive across the check, so that its result can still be
    // read.
    key->AddRef();
    qemCheckAccelerator(key);
    bool translated = key->WasTranslated() != 0;
    key->Release();
    if (translated) return 1;
  }
  return event.kind == kTextKeyDown ? KeyDown(event.key) : 0;
}

void ObjectManager::DeleteSelectedObjects() {
  if (!panel_ || !panel_->areObjectsSelected()) return;
  // The program-wide silent setting is saved, switched on for the deletion and put back at the
  // end. The user is thus asked at most once, here, and not at all if it was already on. Any
  // return added between these points must restore it too.
  bool silent = qemSilentDelete();
  qemSilentDeleteSet(true);
  ULONG message = panel_->GetDelMsg();
  if (message == kNoDeleteMsg) {
    MvhlMessageBox(SlvGetStr(kCaptionCannotDelete), SlvGetStr(kTextNothingDeletable), MB_ICONHAND | MB_OK);
  } else if (silent || MvhlMessageBox(SlvGetStr(kCaptionDelete), SlvGetStr(message), MB_YESNO | MB_ICONQUESTION) == IDYES) {
    // The application is refreshed only when the panel reports that something was deleted.
    if (panel_->DeleteSelected()) qemAppUpdateData();
  }
  qemSilentDeleteSet(silent);
}

// Returns 0 only when the panel refuses the edit, after telling the user; a missing panel counts
// as done. The resource module is preferred, with the manager's own module as the fallback.
int ObjectManager::Rename() {
  if (!panel_) return 1;
  if (!panel_->EditObjectName(resModule_ ? resModule_ : module_)) {
    MvhlMessageBox(SlvGetStr(kCaptionRefused), SlvGetStr(kTextNameRefused), MB_ICONEXCLAMATION | MB_OK);
    return 0;
  }
  AppUpdateInfo keep{2, nullptr};
  panel_->Update(&keep);
  return 1;
}

void ObjectManager::CreateCharts() {
  // The enumerator belongs to this method, so it is deleted after the drop has been handled; null
  // means there is nothing to chart.
  DtObjectEnum* objects = EnumSelectedObjects();
  if (!objects) return;
  MvApplication* host = qemApp();
  HWND client = host ? host->GetClientWindowHandle() : 0;
  // Passes the selection to the drag-and-drop code with the frame's client window as the target,
  // without any mouse drag taking place.
  qemActOnDrag(objects, DropID{kShowDropClass, static_cast<ULONG>(client), kChartDropTarget});
  delete objects;
}

// The ribbon's drop zones change with its buttons, so they leave the registry before the new
// buttons come in and are registered again after.
void ObjectManager::Activated() {
  qemSetActiveChart(nullptr);
  MvApplication* host = qemApp();
  if (!host) return;
  RECT screen = host->GetScreenRect();
  MvRibbon* ribbon = host->GetRibbon();
  DNDSetManager* registry = qemDNDSMGet();
  if (ribbon && registry) {
    // The zones are listed while the ribbon still has its old buttons; after UpdateRibbon the list
    // would describe the new ones. The list itself is deleted here once the registry has used it.
    DropZoneBuf* old = ribbon->EnumDropZones(&screen);
    registry->RemoveDropTargets(old);
    delete old;
  }
  RibbonGadgetInfoBuf* buttons = EnumRibbonGadgets();
  buttons->AddRef();  // the host keeps its own references
  host->UpdateRibbon(buttons);
  MenuItemInfoBuf* menu = EnumMenuItems();
  // This reference covers the hand-over; releasing it afterwards leaves the menu to whatever
  // references the host took.
  menu->AddRef();
  host->UpdateMenu(menu);
  menu->Release();
  if (ribbon && registry) {
    DropZoneBuf* now = ribbon->EnumDropZones(&screen);
    registry->AddDropTargets(now);
    delete now;
  }
  buttons->Release();
}

// A missing panel beeps too, since it cannot select anything.
void ObjectManager::Select(const FindPack& pack) {
  if (!panel_ || !panel_->DoSelectionRequest(pack)) MessageBeep(0);
}

void ObjectManager::Find(const FindPack& pack) {
  if (panel_) panel_->DoSearchRequest(pack);
}

void ObjectManager::Find() {
  g_pObjMan = this;
  FindPack& pack = findSettings();
  pack.Reset();
  // The target gets the address of the shared settings, not a copy, so what the dialog leaves in
  // them is what FindAgain reads. Reset has cleared the previous search before the dialog opens.
  ObjFind target(&pack);
  FindDlg dialog(&target, GetTWindow(), resModule_ ? resModule_ : module_);
  dialog.Execute();
}

void ObjectManager::FindAgain() {
  // Empty text means that no search has been made yet, or that the last dialog left none.
  if (findSettings().findText.empty()) Find();
  else Find(findSettings());
}
