/*
 * Runs the main window: window messages, menu and ribbon commands and keys are routed to the
 * frame's own methods, the active chart or the object manager. BuildResponseTable ties each
 * message and command to its handler, and the enablers answer from the menu model just before a
 * popup shows. UpdateMenu rebuilds the bar from that model, while the accelerator and recent-file
 * lists are counted references held until the frame ends. Hints are noted when a menu item is
 * selected and loaded only once the menu is idle.
 */
#include "solvarine/frame/locale_frame.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/owl/command_enabler.h"
#include "platform/user/menu.h"
#include "qem/charts/charts_functions.h"
#include "qem/frame/drag_drop_functions.h"
#include "qem/frame/dnd_set_manager.h"
#include "qem/frame/frame_functions.h"
#include "qem/frame/mv_accelerator.h"
#include "qem/frame/mv_application.h"
#include "qem/frame/mv_mru.h"
#include "qem/frame/mv_ribbon.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/file_functions.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/chart_verb.h"
#include "solvarine/frame/menu_model.h"
#include "solvarine/frame/qem_callback.h"
#include "solvarine/frame/recent_files.h"
#include "solvarine/frame/solvarine_app.h"
#include "solvarine/objman/object_manager.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/text_string.h"
#include "velmar/system/sys_layer.h"

namespace {

constexpr unsigned kMenuRuleWaitMs = 20;
constexpr UINT kFirstFunctionKey = 112, kLastFunctionKey = 123;
constexpr int kWindowListFirst = 32001, kWindowListEnd = 32010, kSystemCommands = 61440;
// Windows sends these flags with a null menu handle when a menu has closed; EvMenuSelect tests for
// both.
constexpr UINT kMenuClosed = 0xFFFF;
constexpr unsigned kRecentPopupText = 10313, kTitleFormat = 1122;
constexpr ULONG kCloseAllMode = 3, kFrameDropTarget = 10;
constexpr int kHintBytes = 128;

void DefaultSleep(unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
// Every menu rule waits through this pointer, so SetMenuRuleSleep can swap the real pause for
// another function.
void (*menuRuleSleep)(unsigned) = DefaultSleep;

// The menu enabler of one menu item: the answer greys or enables the item.
class MenuItemEnabler : public TCommandEnabler {
 public:
  MenuItemEnabler(HMENU menu, UINT position, UINT id, HWND receiver)
      : TCommandEnabler(id, receiver), menu_(menu), position_(position) {}
  // The item is addressed by its position in the popup, so the answer changes just the slot this
  // enabler was made for.
  void Enable(bool enable) override {
    TCommandEnabler::Enable(enable);
    EnableMenuItem(menu_, position_, MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
  }

 private:
  HMENU menu_;
  UINT position_;
};

MenuItemInfo* FindMenuId(MenuItemInfoBuf* list, UINT id) {
  for (UINT i = 0; i < MenuItemCount(list); ++i)
    if (MenuItemInfo* item = MenuItemAt(list, i))
      if (MenuItemInfo* found = item->FindMenuID(id)) return found;
  return nullptr;
}

MenuItemInfo* FindVerb(MenuItemInfoBuf* list, const char* verb) {
  for (UINT i = 0; i < MenuItemCount(list); ++i)
    if (MenuItemInfo* item = MenuItemAt(list, i))
      if (MenuItemInfo* found = item->FindCmdID(verb)) return found;
  return nullptr;
}

// The item of that menu id in the variable model, then in the application model.
MenuItemInfo* FindAnyMenuId(UINT id) {
  MvApplication* bridge = SlvGetApp();
  if (!bridge) return nullptr;
  MenuItemInfo* item = FindMenuId(bridge->GetVarMenuInfo(), id);
  return item ? item : FindMenuId(bridge->GetAppMenuInfo(), id);
}

MenuItemInfo* FindAnyVerb(const char* verb) {
  MvApplication* bridge = SlvGetApp();
  if (!bridge || !verb) return nullptr;
  MenuItemInfo* item = FindVerb(bridge->GetVarMenuInfo(), verb);
  return item ? item : FindVerb(bridge->GetAppMenuInfo(), verb);
}

// Copies at most size - 1 characters and ends them with a zero: "Open file" into 5 bytes becomes
// "Open". Empty text gives false with the buffer untouched, which lets callers go on to their next
// source.
bool CopyHint(const char* text, char* buffer, int size) {
  if (!text || !*text || !buffer || size <= 0) return false;
  std::size_t n = std::min(std::strlen(text), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return n > 0;
}

// A menu text as a tooltip: up to the first tab or backspace, no trailing dots, no first '&'.
std::string TooltipText(const char* menuText) {
  std::string text = menuText ? menuText : "";
  // The cut comes before the dots are removed, because the dots stand in front of the shortcut:
  // "&Save As...\tCtrl+S" becomes "&Save As...", then "&Save As", then "Save As".
  text = text.substr(0, text.find_first_of("\t\b"));
  while (!text.empty() && text.back() == '.') text.pop_back();
  std::string::size_type amp = text.find('&');
  if (amp != std::string::npos) text.erase(amp, 1);
  return text;
}

// Bit i set when item i of the bar is neither greyed nor disabled.
unsigned long long EnabledMask(HMENU bar) {
  unsigned long long mask = 0;
  int count = GetMenuItemCount(bar);
  // The mask has 64 bits, so items beyond the 64th are left out. Three items with the middle one
  // greyed give binary 101, which is 5.
  for (int i = 0; i < count && i < 64; ++i)
    if (!(GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED))) mask |= 1ull << i;
  return mask;
}

bool IsSubmenuOf(HMENU bar, HMENU popup) {
  for (int i = 0; bar && i < GetMenuItemCount(bar); ++i)
    if (GetSubMenu(bar, i) == popup) return true;
  return false;
}

// Null when there is no application bridge or it is of another class, so callers test the result
// before use.
SolvarineQEMCallBack* CallBack() { return dynamic_cast<SolvarineQEMCallBack*>(SlvGetApp()); }

// Set while CanClose is working. A second close request that arrives meanwhile, for instance while
// the save prompt is up, is refused instead of starting the shutdown again.
bool closeUnderWay = false;

}  // namespace

void SetMenuRuleSleep(void (*sleep)(unsigned)) { menuRuleSleep = sleep ? sleep : DefaultSleep; }

SlvClient::SlvClient(Solvarine* app) : TMDIClient(nullptr), app_(app) {}

LRESULT SlvClient::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Keys that reach the client area are offered to the frame's handlers first, so accelerators
  // work there too. A key the frame does not use gets default processing.
  if (message == WM_CHAR || message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
    auto* frame = app_ ? dynamic_cast<TLocaleFrame*>(app_->GetMainWindow()) : nullptr;
    UINT key = static_cast<UINT>(wParam), repeat = LOWORD(static_cast<uintptr_t>(lParam));
    UINT flags = HIWORD(static_cast<uintptr_t>(lParam));
    bool used = false;
    if (frame && message == WM_CHAR) used = frame->EvChar(key, repeat, flags);
    if (frame && message == WM_KEYDOWN) used = frame->EvKeyDown(key, repeat, flags);
    if (frame && message == WM_SYSKEYDOWN) used = frame->EvSysKeyDown(key, repeat, flags);
    return used ? 0 : DefaultProcessing();
  }
  return TMDIClient::WindowProc(message, wParam, lParam);
}

// The client is dereferenced for the base class, so it must not be null.
TLocaleFrame::TLocaleFrame(TWindow*, const char* title, TMDIClient* client, Solvarine* app)
    : TDecoratedMDIFrame(title, nullptr, *client, true, app), app_(app), resModule_(app) {
  BuildResponseTable();
}

TLocaleFrame::~TLocaleFrame() {
  // The callback is cleared only if it still points at this frame; another frame registered since
  // then keeps its place.
  if (SolvarineQEMCallBack* callback = CallBack())
    if (callback->GetFrame() == this) callback->SetFrame(nullptr);
  if (accelerators_) accelerators_->Release();
  if (mru_) mru_->Release();
}

void TLocaleFrame::BuildResponseTable() {
  TResponseTable& t = Responses;
  // Key messages pack the repeat count in the low word of lParam and the key flags in the high
  // word.
  auto keyData = [](LPARAM lParam, UINT& repeat, UINT& flags) {
    repeat = LOWORD(static_cast<uintptr_t>(lParam));
    flags = HIWORD(static_cast<uintptr_t>(lParam));
  };
  t.Message(WM_ENTERIDLE, [this](WPARAM w, LPARAM l) {
    EvEnterIdle(static_cast<UINT>(w), static_cast<HWND>(l));
    return LRESULT{0};
  });
  t.Message(WM_MENUSELECT, [this](WPARAM w, LPARAM l) {
    EvMenuSelect(LOWORD(w), HIWORD(w), static_cast<HMENU>(l));
    return LRESULT{0};
  });
  t.Message(WM_SIZE, [this](WPARAM w, LPARAM l) {
    EvSize(static_cast<UINT>(w), SIZE{LOWORD(static_cast<uintptr_t>(l)), HIWORD(static_cast<uintptr_t>(l))});
    return LRESULT{0};
  });
  t.Message(WM_DROPFILES, [this](WPARAM w, LPARAM) {
    EvDropFiles(static_cast<HDROP>(w));
    return LRESULT{0};
  });
  t.Message(WM_INITMENUPOPUP, [this](WPARAM w, LPARAM l) {
    EvInitMenuPopup(static_cast<HMENU>(w), LOWORD(static_cast<uintptr_t>(l)),
                    HIWORD(static_cast<uintptr_t>(l)) != 0);
    return LRESULT{0};
  });
  // The three key handlers answer true when an accelerator took the key. The message then ends
  // with 0; otherwise it goes on to default processing.
  t.Message(WM_CHAR, [this, keyData](WPARAM w, LPARAM l) {
    UINT repeat, flags;
    keyData(l, repeat, flags);
    return EvChar(static_cast<UINT>(w), repeat, flags) ? LRESULT{0} : DefaultProcessing();
  });
  t.Message(WM_SYSKEYDOWN, [this, keyData](WPARAM w, LPARAM l) {
    UINT repeat, flags;
    keyData(l, repeat, flags);
    return EvSysKeyDown(static_cast<UINT>(w), repeat, flags) ? LRESULT{0} : DefaultProcessing();
  });
  t.Message(WM_KEYDOWN, [this, keyData](WPARAM w, LPARAM l) {
    UINT repeat, flags;
    keyData(l, repeat, flags);
    return EvKeyDown(static_cast<UINT>(w), repeat, flags) ? LRESULT{0} : DefaultProcessing();
  });

  const struct {
    int id;
    void (TLocaleFrame::*handler)();
  } commands[] = {
      {cm::kFileNew, &TLocaleFrame::FileNew},
      {cm::kFileOpen, &TLocaleFrame::FileOpen},
      {cm::kFileSave, &TLocaleFrame::FileSave},
      {cm::kFileSaveAs, &TLocaleFrame::FileSaveAs},
      {cm::kFileMergeSamples, &TLocaleFrame::FileMergeSamples},
      {cm::kFileMergeVariables, &TLocaleFrame::FileMergeVariables},
      {cm::kObjectSave, &TLocaleFrame::ObjectSave},
      {cm::kFileTranspose, &TLocaleFrame::FileTranspose},
      {cm::kFileOpenModels, &TLocaleFrame::FileOpenModels},
      {cm::kFileSaveModels, &TLocaleFrame::FileSaveModels},
      {cm::kFilePrintSetup, &TLocaleFrame::FilePrintSetup},
      {cm::kFilePrint, &TLocaleFrame::FilePrint},
      {cm::kFilePrintPreview, &TLocaleFrame::FilePrintPreview},
      {cm::kExit, &TLocaleFrame::Exit},
      {cm::kOpsRun, &TLocaleFrame::OpsRun},
      {cm::kOpsPredict, &TLocaleFrame::OpsPredict},
      {cm::kOpsSelectVars, &TLocaleFrame::OpsSelectVars},
      {cm::kOpsSelectSmps, &TLocaleFrame::OpsSelectSmps},
      {cm::kOpsNoClass, &TLocaleFrame::OpsNoClass},
      {cm::kShowCVarList, &TLocaleFrame::ShowCVarList},
      {cm::kObjectsDuplicate, &TLocaleFrame::ObjectsDuplicate},
      {cm::kPreferences, &TLocaleFrame::Preferences},
      {cm::kPredictPrefs, &TLocaleFrame::PredictPrefs},
      {cm::kCreatePrefs, &TLocaleFrame::CreatePrefs},
      {cm::kDeletePrefs, &TLocaleFrame::DeletePrefs},
      {cm::kLoadPrefs, &TLocaleFrame::LoadPrefs},
      {cm::kColorSequence, &TLocaleFrame::ColorSequence},
      {cm::kSetInfoFont, &TLocaleFrame::SetInfoFont},
      {cm::kSetChartWinAttrib, &TLocaleFrame::SetChartWinAttrib},
      {cm::kSetChartLblAttrib, &TLocaleFrame::SetChartLblAttrib},
      {cm::kWindowCascade, &TLocaleFrame::WindowCascade},
      {cm::kWindowTile, &TLocaleFrame::WindowTile},
      {cm::kWindowClose, &TLocaleFrame::WindowClose},
      {cm::kWindowCloseAll, &TLocaleFrame::WindowCloseAll},
      {cm::kHelpContents, &TLocaleFrame::HelpContents},
      {cm::kHelpIndex, &TLocaleFrame::HelpIndex},
      {cm::kHelpRelNotes, &TLocaleFrame::HelpRelNotes},
      {cm::kHelpSetup, &TLocaleFrame::HelpSetup},
      {cm::kAbout, &TLocaleFrame::About},
  };
  // The handler is captured by value because the table is local and gone by the time a command
  // arrives.
  for (const auto& c : commands) t.Command(c.id, 0, [this, h = c.handler] { (this->*h)(); });
  // Ribbon buttons, variable menu items and recent files have no methods of their own. Their id
  // ranges go to shared handlers, which look up the verb or the file from the id.
  t.CommandRange(cm::kRibbonFirst, cm::kRibbonLast, [this](int id) { DynamicCommand(id); });
  t.CommandRange(cm::kMenuFirst, cm::kMenuLast, [this](int id) { DynamicMenuCommand(id); });
  t.CommandRange(cm::kRecentFirst, cm::kRecentLast, [this](int id) { DynamicMenuCommand(id); });

  t.CommandEnableRange(cm::kRibbonFirst, cm::kRibbonLast,
                       [this](TCommandEnabler& e) { DynamicCommandEnabler(e, static_cast<int>(e.GetId())); });
  t.CommandEnableRange(cm::kMenuFirst, cm::kMenuLast,
                       [this](TCommandEnabler& e) { DynamicMenuCommandEnabler(e, static_cast<int>(e.GetId())); });
  // Each recent-file id is passed as the first one, since the rule for them asks only whether the
  // list has entries.
  t.CommandEnableRange(cm::kRecentFirst, cm::kRecentLast,
                       [this](TCommandEnabler& e) { DynamicMenuCommandEnabler(e, cm::kRecentFirst); });
  // The static commands whose state follows the menu model; the others are always enabled.
  const int ruled[] = {cm::kFileSave,       cm::kFileSaveAs,    cm::kFileMergeSamples, cm::kFileMergeVariables,
                       cm::kFileSaveModels, cm::kFileOpenModels, cm::kFilePrint,      cm::kFilePrintPreview,
                       cm::kFilePrintSetup, cm::kObjectSave,    cm::kFileTranspose,    cm::kOpsRun,
                       cm::kOpsPredict,     cm::kOpsNoClass,    cm::kOpsSelectVars,    cm::kOpsSelectSmps,
                       cm::kPreferences,    cm::kPredictPrefs,  cm::kCreatePrefs,      cm::kDeletePrefs,
                       cm::kLoadPrefs};
  for (int id : ruled) t.CommandEnable(id, [this, id](TCommandEnabler& e) { DynamicMenuCommandEnabler(e, id); });
  t.CommandEnable(cm::kSetChartLblAttrib, [this](TCommandEnabler& e) { SetChartLblAttribCmdEnabler(e); });
  t.CommandEnable(cm::kSetChartWinAttrib, [this](TCommandEnabler& e) { SetChartWinAttribCmdEnabler(e); });
}

void TLocaleFrame::SetupWindow() {
  TDecoratedMDIFrame::SetupWindow();
  if (MvApplication* bridge = SlvGetApp())
    bridge->SetClientWindowHandle(GetClientWindow() ? GetClientWindow()->GetHandle() : 0);
  SetCaption(qemAppName());
  WINDOWPLACEMENT place{};
  // GetWindowPlacement requires the length to be set beforehand. The stored preference is then
  // read over the window's present placement.
  place.length = sizeof place;
  GetWindowPlacement(GetHandle(), &place);
  qemUserPrefWindPlaceGet("Solvarine", "Main Window", &place);
  // The main window never starts maximised or minimised from the stored state.
  if (place.showCmd != SW_HIDE && place.showCmd != SW_SHOWMINNOACTIVE) place.showCmd = SW_SHOWNORMAL;
  SetWindowPlacement(GetHandle(), &place);
}

bool TLocaleFrame::CanClose() {
  if (closeUnderWay) return false;
  closeUnderWay = true;
  bool agreed = false;
  // A non-zero answer means the user cancelled or the save failed, so nothing is torn down and the
  // window stays open.
  if (!ShouldSaveFile()) {
    SolvarineQEMCallBack* callback = CallBack();
    ObjectManager* manager = callback ? callback->GetObjectManager() : nullptr;
    qemActivateObjMan();
    qemCloseAllCharts(kCloseAllMode);
    if (manager) {
      // The close is posted, not sent, so the object manager's window handles it after this method
      // has moved on. The callback forgets the manager at once, so later lookups through it no
      // longer find the manager.
      if (HWND window = manager->GetWindowHandle()) PostMessage(window, WM_CLOSE, 0, 0);
      callback->SetObjectManager(nullptr);
    }
    MvRibbon* ribbon = app_ ? app_->GetRibbon() : nullptr;
    DNDSetManager* zones = qemDNDSMGet();
    if (ribbon && zones) {
      // The list of zones belongs to the caller: the drop manager reads it, then it is deleted
      // here.
      DropZoneBuf* ribbonZones = ribbon->EnumDropZones(nullptr);
      zones->RemoveDropTargets(ribbonZones);
      delete ribbonZones;
    }
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    // The placement has to be stored now, while the window still exists and can report it.
    if (GetWindowPlacement(GetHandle(), &place)) qemUserPrefWindPlaceSet("Solvarine", "Main Window", place);
    agreed = true;
  }
  closeUnderWay = false;
  return agreed;
}

bool TLocaleFrame::PreProcessMsg(MSG& msg) { return TDecoratedMDIFrame::PreProcessMsg(msg); }

int TLocaleFrame::GetHintText(UINT id, char* buffer, int size, THintKind kind) {
  if (kind != HintTooltip) return TDecoratedMDIFrame::GetHintText(id, buffer, size, kind);
  return LoadDynamicHintText(id, buffer, size, kind) ? static_cast<int>(std::strlen(buffer)) : 0;
}

void TLocaleFrame::UpdateTitle() {
  MvName* file = qemFSMDataFileName();
  // The title is built while the file name is still referenced; its text must not be used after
  // the release that follows.
  std::string title = FrameTitle(qemAppName(), file ? file->Text() : nullptr, SlvGetStr(kTitleFormat));
  if (file) file->Release();
  SetCaption(title.c_str());
}

void TLocaleFrame::UpdateMenu() {
  // The recent-file list is made on the first menu update and kept with one reference until the
  // destructor. Before that, recent files cannot be loaded and their items stay disabled.
  if (!mru_) {
    mru_ = new MvMRU;
    mru_->AddRef();
  }
  SolvarineQEMCallBack* bridge = CallBack();
  if (!bridge) return;
  // The variable items come out of the old bar while their positions still hold, and go into
  // the new one with the accelerators and the recent files.
  MenuItemInfoBuf* variable = bridge->GetVarMenuInfo();
  // This extra reference keeps the variable items alive through RemoveMenuInfo and the building of
  // the new bar. ReleaseMenuList gives it back at the end.
  if (variable) variable->AddRef();
  bridge->RemoveMenuInfo();
  HMENU previous = GetMenu();
  HMENU bar = bridge->BuildAppMenu();
  SetMenu(bar);
  // SetMenu does not destroy the bar it replaces, so the old one is destroyed here, after the new
  // one is in place. The comparison protects a bar that was handed back unchanged.
  if (previous && previous != bar) DestroyMenu(previous);
  bridge->UpdateMenu(variable);
  ReleaseMenuList(variable);
}

bool TLocaleFrame::SubstituteMRU(MenuItemInfoBuf* appMenu) {
  MvApplication* bridge = SlvGetApp();
  if (!appMenu || !mru_ || !bridge) return false;
  // A temporary list takes the recent files as menu items and is handed to the popup found by its
  // text. The reference taken here is released once the popup has been updated.
  auto* items = new MenuItemInfoBuf(0, 0, 1);
  items->AddRef();
  ::SubstituteMRU(items, mru_);
  bridge->UpdatePopupMenu(SlvGetStr(kRecentPopupText), appMenu, items);
  ReleaseMenuList(items);
  return true;
}

void TLocaleFrame::LoadMRUFile(int id) {
  if (!mru_) return;
  // Entry 0 stands for no entry, so the files are counted from 1 and a command without a file ends
  // here.
  ULONG entry = RecentEntryForCommand(mru_->GetTotalEntries(), static_cast<unsigned>(id));
  TextString* name = nullptr;
  ULONG type = 0, format = 0;
  if (!entry || !mru_->GetNthFile(entry, name, type, format)) return;
  // The name is copied because its reference is released before the save prompt and the load, both
  // of which come later.
  std::string copy = name && name->Text() ? name->Text() : "";
  if (name) name->Release();
  if (!ShouldSaveFile()) FileLoad(copy.c_str(), type, format, 1);
}

void TLocaleFrame::SetAcceleratorTable(AccelBuf* table) {
  // The new table is counted up before the old one is released. If both are the same table, the
  // other order could destroy it in between.
  if (table) table->AddRef();
  if (accelerators_) accelerators_->Release();
  accelerators_ = table;
}

void TLocaleFrame::TranslateAccelerator(MvAccelerator* key) {
  if (!key || !accelerators_) return;
  unsigned command = 0;
  if (!key->FindKeyMatch(accelerators_, command)) return;
  // A matched accelerator of a disabled command is swallowed.
  if (MenuEnabler(static_cast<int>(command))) PostMessage(GetHandle(), WM_COMMAND, command, 0);
  key->MarkAsTranslated();
}

// An item of the variable model gets its state from SlvGetEnableState, one of the application
// model from its own flag, and an id in neither is disabled.
bool TLocaleFrame::MenuEnabler(int id) {
  MvApplication* bridge = SlvGetApp();
  if (!bridge) return false;
  UINT menuId = static_cast<UINT>(id);
  bool enabled = false;
  MenuItemInfo* item = FindMenuId(bridge->GetVarMenuInfo(), menuId);
  if (item) {
    enabled = SlvGetEnableState(static_cast<unsigned>(item->GetMenuID())) != 0;
  } else if ((item = FindMenuId(bridge->GetAppMenuInfo(), menuId))) {
    enabled = item->isEnabled();
  }
  // The answer is written back to the item because DynamicMenuCommand later reads this flag before
  // it sends the verb.
  if (item) item->SetEnabled(enabled ? 1 : 0);
  return enabled;
}

const char* TLocaleFrame::GetStr(unsigned number) { return SlvGetStr(number); }

// Posting lets the menu command finish before the close begins.
void TLocaleFrame::Exit() { PostMessage(GetHandle(), WM_CLOSE, 0, 0); }

bool TLocaleFrame::TranslateKey(UINT key, UINT flags, bool isVirtualKey) {
  auto* record = new MvAccelerator(static_cast<char>(key), flags, isVirtualKey ? 1 : 0);
  record->AddRef();
  TranslateAccelerator(record);
  // The outcome is read before the release, which may destroy the record.
  bool used = record->WasTranslated() != 0;
  record->Release();
  return used;
}

// Only the function keys reach the accelerator table; every other key goes its usual way.
bool TLocaleFrame::EvKeyDown(UINT key, UINT, UINT flags) {
  return key >= kFirstFunctionKey && key <= kLastFunctionKey && TranslateKey(key, flags, true);
}

// System keys follow the same rule as plain ones, so with Alt held too only F1 to F12 are looked
// up.
bool TLocaleFrame::EvSysKeyDown(UINT key, UINT repeatCount, UINT flags) { return EvKeyDown(key, repeatCount, flags); }

bool TLocaleFrame::EvChar(UINT key, UINT, UINT flags) { return TranslateKey(key, flags, false); }

// pendingHint_ carries the selection to EvEnterIdle: 0 means nothing to do, -1 clears the hint
// line, and another value is the id whose text is to be loaded.
void TLocaleFrame::EvMenuSelect(UINT item, UINT flags, HMENU menu) {
  if (!TracksMenuSelection()) return;
  if (flags == kMenuClosed && !menu) {
    SetHintText("");
    pendingHint_ = 0;
    return;
  }
  if (flags & MF_POPUP) {
    // For a popup the item word is a position, not an id, so the id is looked up. Popups that hang
    // directly on the bar leave the pending hint as it was.
    if (menu != GetMenu()) pendingHint_ = static_cast<int>(GetMenuItemID(menu, static_cast<int>(item)));
    return;
  }
  int id = static_cast<int>(item);
  // Separators, menu breaks and the window-list ids 32001 to 32009 have no text of their own, so
  // they blank the hint line.
  bool noHint = (flags & (MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK)) || (id > 32000 && id < kWindowListEnd);
  pendingHint_ = noHint ? -1 : id;
}

void TLocaleFrame::EvEnterIdle(UINT source, HWND window) {
  if (source == MSGF_MENU && pendingHint_) {
    // One byte more than the size passed on, and empty from the start, so a blank hint or a failed
    // load shows an empty line.
    char hint[kHintBytes + 1] = "";
    if (pendingHint_ != -1) LoadDynamicHintText(static_cast<UINT>(pendingHint_), hint, kHintBytes, HintStatus);
    SetHintText(hint);
    // Idle messages keep coming while the menu is open; clearing the id makes each selection load
    // its text just once.
    pendingHint_ = 0;
  }
  TDecoratedMDIFrame::EvEnterIdle(source, window);
}

bool TLocaleFrame::LoadDynamicHintText(UINT id, char* buffer, int size, THintKind kind) {
  if (!buffer || size <= 0) return false;
  *buffer = '\0';
  // Sources are tried from nearest to farthest: the menu item's text for a tooltip, its hint, the
  // ribbon's own hint, then the hint of a menu item that shares the button's verb. The first
  // non-empty text wins.
  if (MenuItemInfo* item = FindAnyMenuId(id)) {
    if (kind == HintTooltip && CopyHint(TooltipText(item->GetItemText(resModule_)).c_str(), buffer, size)) return true;
    if (CopyHint(item->GetItemHintText(resModule_), buffer, size)) return true;
  }
  MvRibbon* ribbon = app_ ? app_->GetRibbon() : nullptr;
  if (ribbon) {
    if (CopyHint(ribbon->GetHintText(static_cast<int>(id)), buffer, size)) return true;
    if (MenuItemInfo* item = FindAnyVerb(ribbon->GetVerb(static_cast<int>(id))))
      if (CopyHint(item->GetItemHintText(resModule_), buffer, size)) return true;
  }
  *buffer = '\0';
  return false;
}

void TLocaleFrame::EvInitMenuPopup(HMENU popup, UINT, bool sysMenu) {
  if (sysMenu) return;
  HMENU bar = GetMenu();
  bool onBar = IsSubmenuOf(bar, popup);
  // The bar's enabled items are recorded before the popup's rules run, and the bar is redrawn only
  // if they changed. A popup that is not directly on the bar skips the comparison.
  unsigned long long before = onBar ? EnabledMask(bar) : 0;
  InitMenuPopup(popup);
  if (onBar && EnabledMask(bar) != before) DrawMenuBar(GetHandle());
}

void TLocaleFrame::InitMenuPopup(HMENU popup) {
  int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i) {
    UINT id = GetMenuItemID(popup, i);
    // These values mark entries without a command, such as separators and submenus, so there is no
    // rule to ask.
    if (id == 0 || id == 0xFFFFFFFFu || id == 0xFFFFu) continue;
    // The window list and the system commands close the popup's own items, so the loop stops there
    // and leaves them as they are.
    if (static_cast<int>(id) == kWindowListFirst || static_cast<int>(id) > kSystemCommands) break;
    MenuItemEnabler enabler(popup, static_cast<UINT>(i), id, GetHandle());
    // The message is sent, not posted, because the enabler lives on the stack and must be answered
    // before this pass ends.
    SendMessage(WM_COMMAND_ENABLE, 0, reinterpret_cast<LPARAM>(&enabler));
  }
}

void TLocaleFrame::EvSize(UINT sizeType, const SIZE& size) {
  TDecoratedMDIFrame::EvSize(sizeType, size);
  MvApplication* bridge = SlvGetApp();
  DNDSetManager* zones = qemDNDSMGet();
  // A size message can arrive before the window handle, the bridge or the drop manager exists;
  // there is then nothing to register.
  if (!bridge || !zones || !GetHandle()) return;
  RECT screen = bridge->GetScreenRect(), rect{0, 0, 0, 0};
  GetWindowRect(GetHandle(), &rect);
  // Drop zones are measured from the screen rectangle's corner. With screen.left at 200, a window
  // from 300 to 900 is stored as 100 to 700.
  RECT relative{rect.left - screen.left, rect.top - screen.top, rect.right - screen.left, rect.bottom - screen.top};
  DropID frame{kSlvDropClass, static_cast<ULONG>(GetHandle()), kFrameDropTarget};
  zones->AddDropTarget(frame, relative);
  if (MvRibbon* ribbon = app_ ? app_->GetRibbon() : nullptr) {
    DropZoneBuf* ribbonZones = ribbon->EnumDropZones(&screen);
    zones->AddDropTargets(ribbonZones);
    delete ribbonZones;
  }
}

void TLocaleFrame::SendVerb(const char* verb) {
  if (!verb) return;
  // An active chart takes the verb; the object manager gets it only when no chart is active. With
  // neither, the verb is dropped.
  if (qemGetActiveChart()) {
    SendChartVerb(verb, [](ViewVerbInfo&) {}, false);
  } else if (ObjectManager* manager = GetObjectManager()) {
    manager->DoAction(verb, nullptr);
  }
}

void TLocaleFrame::DynamicCommand(int id) {
  // The wait begun here is ended on the single way out, so an early return added in between would
  // leave it running.
  SysBeginWait();
  MvRibbon* ribbon = app_ ? app_->GetRibbon() : nullptr;
  if (ribbon) SendVerb(ribbon->GetVerb(id));
  SysEndWait();
}

void TLocaleFrame::DynamicMenuCommand(int id) {
  SysBeginWait();
  if (id >= cm::kRecentFirst && id <= cm::kRecentLast) {
    LoadMRUFile(id);
  } else if (MvApplication* bridge = SlvGetApp()) {
    // Only the variable model is searched, since the fixed commands have handlers of their own.
    // The enabled flag tested below is the one MenuEnabler last stored, so a disabled item sends
    // nothing.
    MenuItemInfo* item = FindMenuId(bridge->GetVarMenuInfo(), static_cast<UINT>(id));
    if (item && item->isEnabled()) SendVerb(item->GetCmdID());
  }
  SysEndWait();
}

void TLocaleFrame::DynamicCommandEnabler(TCommandEnabler& enabler, int id) {
  // This call comes before the button's state is read, so the enabler reports what the ribbon
  // holds after it.
  SlvEnableRibbonItem(static_cast<unsigned>(id));
  MvRibbon* ribbon = app_ ? app_->GetRibbon() : nullptr;
  enabler.Enable(ribbon && ribbon->isButtonEnabled(id));
}

void TLocaleFrame::DynamicMenuCommandEnabler(TCommandEnabler& enabler, int id) {
  // The pause applies to each item asked about, not to the popup as a whole: 15 ruled items at 20
  // ms take at least 300 ms before the popup is ready.
  menuRuleSleep(kMenuRuleWaitMs);
  if (id >= cm::kRecentFirst && id <= cm::kRecentLast)
    enabler.Enable(mru_ && mru_->GetTotalEntries() > 0);
  else
    enabler.Enable(MenuEnabler(id));
}

void TLocaleFrame::WindowCascade() { qemMessageBeep(0, 1); }

void TLocaleFrame::WindowTile() { qemMessageBeep(0, 1); }

void TLocaleFrame::WindowClose() {
  // Only the active chart is closed. Without one there is nothing to close, and the user hears a
  // beep.
  if (MvChart* chart = qemGetActiveChart())
    qemCloseThisChart(chart);
  else
    qemMessageBeep(0, 1);
}

void TLocaleFrame::WindowCloseAll() {
  // The object manager is activated before the charts go, the same order as in CanClose and
  // SlvLoadFile.
  qemActivateObjMan();
  qemCloseAllCharts(kCloseAllMode);
}

void TLocaleFrame::HelpContents() { DoHelp(static_cast<MvHelpType>(1)); }

void TLocaleFrame::HelpIndex() { DoHelp(static_cast<MvHelpType>(2)); }

void TLocaleFrame::HelpRelNotes() { DoHelp(static_cast<MvHelpType>(3)); }
