// The flat functions over the view catalogue, the host's status bar and accelerators, the
// printer, and the edit menu every view shares.
#include "grafon/printing/mv_printer.h"
#include "qem/charts/charts_functions.h"
#include "qem/frame/mv_accelerator.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/views/mv_view.h"
#include "qem/views/view_server.h"
#include "qem/views/view_server_ms.h"
#include "qem/views/view_set_manager.h"
#include "shared/n_vector_integer.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/system/sys_layer.h"

namespace {

constexpr ULONG kLinePlotView = 1;
constexpr ULONG kRibbonGap = 6;
constexpr unsigned kPaintMessage = 15;  // WM_PAINT
constexpr BYTE kCtrlVirtual = 9;         // FCONTROL | FVIRTKEY

// Fetched from the library state on each call and may be null, so the functions below test it
// before using it.
ViewSetManager* views() { return qemLibraryState().views; }

// The topic goes through a writable local buffer that holds 31 characters and the terminator; a
// longer one would be cut. Both topics sent here fit, the longer being CheckForAccelerator with
// 19. The info record lives on this stack frame, so it is valid only until Update returns. Without
// an application nothing is sent.
void sendHost(const char* topic, RefClass* object) {
  MvApplication* app = qemApp();
  if (!app) return;
  AppUpdateInfo info{0, object};
  char text[32];
  std::snprintf(text, sizeof text, "%s", topic);
  app->Update(text, &info);
}

}  // namespace

ViewSetManager* qemVSMGetSetManager() { return views(); }

// Id 0 stands for no view and is not looked up. The second parameter is ignored.
MvView* qemVSMView(ULONG viewID, ULONG) { return viewID && views() ? views()->Get(viewID) : nullptr; }

bool qemVSM_isViewID(const char* text) { return views() && views()->isViewID(text); }

// Fills two parallel lists: position k in the names and position k in the ids describe the same
// view. Once the arguments and the catalogue pass the first test, both outputs are nulled, so a
// later failure leaves the caller no half-made pair.
bool qemVSMInfoForViewPrefs(MvNames** names, NVectorUInt** ids) {
  if (!names || !ids || !views()) return false;
  *names = nullptr;
  *ids = nullptr;
  // The views are gathered first because the id vector needs their number when it is built.
  std::vector<MvView*> entries;
  for (MvView* view = views()->Begin(); view; view = views()->Next()) entries.push_back(view);
  MvNames* list = new MvNames(0u, 0u);
  NVectorUInt* numbers = new NVectorUInt(1, static_cast<ULONG>(entries.size()));
  // Either allocation may be the one that failed; deleting a null pointer does nothing, so both
  // can be deleted.
  if (NoMemoryFor(list, "qemVSMInfoForViewPrefs") || NoMemoryFor(numbers, "qemVSMInfoForViewPrefs")) {
    delete list;
    delete numbers;
    return false;
  }
  for (ULONG k = 0; k < entries.size(); ++k) {
    // A view without a name still gets an entry, otherwise the later names would slip against
    // their ids.
    list->Add(entries[k]->GetViewName() ? entries[k]->GetViewName() : "");
    numbers->Set(entries[k]->GetViewID(), k);
  }
  *names = list;
  *ids = numbers;
  return true;
}

void qemViewPrefsRestoreDefaults(ULONG viewID) {
  if (!views()) return;
  for (MvView* view = views()->Begin(); view; view = views()->Next())
    if (viewID == 0 || view->GetViewID() == viewID) view->RestoreDefaultViewPrefs();
}

// The line plot is reached through a different server interface from the other views, hence the
// two branches. True means that a server was there to be asked, not that its drawing succeeded.
bool qemShowOptionPlot(ULONG viewID, MvDC* dc) {
  MvView* view = qemVSMView(viewID, 0);
  if (!view || !dc) return false;
  if (viewID == kLinePlotView) {
    ViewServerMS* server = view->GetViewObjectPtrMS();
    if (server) server->ShowOptionPlot(*dc);
    return server != nullptr;
  }
  ViewServer* server = view->GetViewObjectPtr();
  if (server) server->ShowOptionPlot(*dc);
  return server != nullptr;
}

void qemVSMAddViewSelectionGadgets(ULONG xclHandle, ViewInfo* view, RibbonGadgetInfoBuf* buffer, ULONG viewClass,
                                   ULONG currentView) {
  if (views()) views()->AddViewSelectionGadgets(xclHandle, view, buffer, viewClass, currentView);
}

void qemVSMAddViewSelectionMenuItems(ULONG xclHandle, ViewInfo* view, MenuItemInfoBuf* menu, ULONG viewClass,
                                     ULONG currentView) {
  if (views()) views()->AddViewSelectionMenuItems(xclHandle, view, menu, viewClass, currentView);
}

void qemGADAddDrag(RibbonGadgetInfoBuf* buffer, ULONG separatorPrecedence, ULONG buttonPrecedence) {
  if (views()) views()->AddDragGadget(buffer, separatorPrecedence, buttonPrecedence);
}

void qemGADAddHelp(RibbonGadgetInfoBuf* buffer, ULONG separatorPrecedence, ULONG buttonPrecedence) {
  if (views()) views()->AddHelpGadget(buffer, separatorPrecedence, buttonPrecedence);
}

void qemUpdateStatusBar(const char* text) {
  // A null text is sent as an empty message. The reference taken below keeps the name alive while
  // the host handles it, and Release then gives up this function's share.
  MvName* name = new MvName(text ? text : "", 0);
  if (NoMemoryFor(name, "qemUpdateStatusBar")) return;
  name->AddRef();
  sendHost("StatusMessage", name);
  name->Release();
  SysReleaseControl(kPaintMessage);
}

void qemCheckAccelerator(MvAccelerator* accelerator) { sendHost("CheckForAccelerator", accelerator); }

ULONG qemRibbonSeparation() { return kRibbonGap; }

MvPrinter* qemPrinter() { return qemLibraryState().Printer(); }

bool qemPrinterColorOk() { return qemPrinter() && qemPrinter()->ColorOk(); }

// Gives the size both as the result and through the pointer, which may be null. Without a printer
// both are 0 by 0, so callers must check before dividing by a side.
SIZE qemPrinterPageSz(SIZE* size) {
  SIZE page{0, 0};
  if (qemPrinter()) page = qemPrinter()->GetPageSz();
  if (size) *size = page;
  return page;
}

namespace {

// One row of the menu tables. A zero text makes a separator, which uses only the order; a null
// verb beside a real text marks the row that opens the picture popup.
struct CommonItem {
  unsigned text;  // 0: a separator
  const char* verb;
  unsigned order;
  unsigned hint;
  WORD key;  // with Ctrl; 0 for none
};

// Orders rise down the table with gaps between them, and each hint id is its text id plus one:
// 10405 goes with 10406. Ids 10411 to 10414 are absent because the popup's own table uses them.
constexpr CommonItem kCommonItems[] = {
    {10401, "", 100, 10402, 'Z'},
    {0, nullptr, 120, 0, 0},
    {10405, "EditCut", 140, 10406, 'X'},
    {10407, "EditCopy", 160, 10408, 'C'},
    {10409, nullptr, 165, 10410, 0},  // the picture popup
    {10415, "EditPaste", 180, 10416, 'V'},
    {10417, "EditClear", 200, 10418, 0},
    {0, nullptr, 220, 0, 0},
    {10419, "EditInsert", 240, 10420, 0},
    {10421, "DeleteSel", 260, 10422, 0},
    {0, nullptr, 280, 0, 0},
    {10423, "ActivateClass", 300, 10424, 'K'},
    {10425, "NoClass", 320, 10426, 0},
    {0, nullptr, 340, 0, 0},
    {10427, "NewFullDataSet", 350, 10428, 0},
    {10429, "Exclude", 360, 10430, 0},
    {10431, "Include", 380, 10432, 0},
    {10433, "CreateExclude", 400, 10434, 'E'},
    {10435, "CreateInclude", 420, 10436, 'I'},
};

constexpr CommonItem kPictureItems[] = {
    {10411, "EditCopyEMFFile", 105, 10412, 0},
    {10413, "EditCopyEMF", 110, 10414, 0},
};

// The modifier flags are passed only with a key, so a row without one gets no accelerator. Keys
// are virtual-key codes, which for letters equal the capital's character code: 'X' with the flags
// means Ctrl+X, and a small letter would name another key.
MenuItemInfo* entry(const CommonItem& c) {
  MenuItemInfo* item = new MenuItemInfo(c.text, c.verb, c.order, kMenuDynamicId, 1, c.key ? kCtrlVirtual : 0, c.key);
  if (item) item->SetHintTextID(c.hint);
  return item;
}

// A failure is reported here, but the null is still returned, so callers must test for it.
MenuItemInfoBuf* newList() {
  MenuItemInfoBuf* list = new MenuItemInfoBuf(0, 0, 1);
  NoMemoryFor(list, "qemGenCommonMenuItems");
  return list;
}

// A null item is reported and left out, and the list stays usable; one failed entry costs only
// itself.
bool append(MenuItemInfoBuf* list, MenuItemInfo* item) {
  if (NoMemoryFor(item, "qemGenCommonMenuItems")) return false;
  AppendMenuItem(list, item);
  return true;
}

// Returns null when the popup or its list could not be made, after freeing whichever was. The
// caller hands that null to append, which reports it and drops the row.
MenuItemInfo* picturePopup(const CommonItem& c) {
  MenuItemInfo* popup = new MenuItemInfo(c.text, c.order, 1);
  MenuItemInfoBuf* items = newList();
  if (!popup || !items) {
    delete popup;
    ReleaseMenuList(items);
    return nullptr;
  }
  popup->SetHintTextID(c.hint);
  for (const CommonItem& p : kPictureItems) append(items, entry(p));
  popup->SetPopupMenu(items);
  return popup;
}

}  // namespace

// Builds a list with a single item, the edit entry, whose popup holds the rows of kCommonItems.
// Null comes back only when one of these three outer pieces fails; a row that fails is skipped.
MenuItemInfoBuf* qemGenCommonMenuItems() {
  MenuItemInfoBuf* menu = newList();
  MenuItemInfoBuf* items = newList();
  MenuItemInfo* edit = new MenuItemInfo(10400u, 300u, 1);
  if (!menu || !items || NoMemoryFor(edit, "qemGenCommonMenuItems")) {
    ReleaseMenuList(menu);
    ReleaseMenuList(items);
    delete edit;
    return nullptr;
  }
  for (const CommonItem& c : kCommonItems) {
    // The text must be tested before the verb. Separators have a null verb too, so with the tests
    // swapped each of them would become a picture popup.
    if (!c.text) append(items, new MenuItemInfo(c.order));
    else if (!c.verb) append(items, picturePopup(c));
    else append(items, entry(c));
  }
  edit->SetPopupMenu(items);
  AppendMenuItem(menu, edit);
  return menu;
}
