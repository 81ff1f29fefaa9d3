// The data table view's menus, ribbon buttons and command states.
#include <cstring>

#include "qem/charts/charts_functions.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/mv_application.h"
#include "qem/frame/mv_ribbon.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/table/data_edit_view.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/workspace_functions.h"

namespace {

// Both the menu and the ribbon builder pass this id to the view selection helpers, so the two
// lists are built for the same view.
constexpr ULONG kViewId = 6;
// Shortcut flags for Row: kCtrl accompanies the letter keys and kPlain the keys of kKeys. Rows
// without a shortcut leave both flags and key at 0.
constexpr unsigned char kCtrl = 9, kPlain = 1;

// One row of a popup: text 0 makes a separator; the hint is the next text.
struct Row {
  unsigned text;
  // RuleState compares this string exactly. A verb renamed here but not there loses its rule and
  // falls back to -1.
  const char* verb;
  unsigned order;
  // The state the item is created with. RuleState does not look at it; it works the state out
  // again from the verb and the grid.
  int enabled;
  unsigned char flags;
  unsigned short key;
};

// Texts come in pairs: the row with 10405 shows text 10405 and hint 10406, so a new row needs an
// id whose successor is its hint. The item is created with kMenuDynamicId, for which enabled()
// answers 0, so a lookup by id can succeed only after the item has been given another one.
MenuItemInfo* command(const Row& r) {
  MenuItemInfo* item = new MenuItemInfo(r.text, r.verb, r.order, kMenuDynamicId, r.enabled, r.flags, r.key);
  item->SetHintTextID(r.text + 1);
  return item;
}

// Keeps the order of the table. A row with text 0 takes the one-argument constructor with just its
// order, so its null verb never reaches command().
MenuItemInfoBuf* itemsOf(const Row* rows, size_t n) {
  MenuItemInfoBuf* items = new MenuItemInfoBuf(0, 0, 1);
  for (size_t k = 0; k < n; ++k) AppendMenuItem(items, rows[k].text ? command(rows[k]) : new MenuItemInfo(rows[k].order));
  return items;
}

// Taking the array by reference lets N come from the table itself, so adding a row needs no count
// changed elsewhere. The hint is passed in here, whereas command() derives it from the text.
template <size_t N>
MenuItemInfo* popup(unsigned text, unsigned hint, unsigned order, const Row (&rows)[N]) {
  MenuItemInfo* made = new MenuItemInfo(text, order, 1);
  made->SetHintTextID(hint);
  made->SetPopupMenu(itemsOf(rows, N));
  return made;
}

constexpr Row kColumnTypes[] = {{10441, "ColumnClassVar", 100, 0, 0, 0},
                                {10443, "ColumnIndependentVar", 101, 0, 0, 0},
                                {10445, "ColumnDependentVar", 102, 0, 0, 0}};
// RuleState lists these verbs as well. A fill added only here would have no rule, and enabledItem
// would ask the application for its state instead.
constexpr Row kFills[] = {{10451, "FillZero", 100, 0, 0, 0},        {10453, "FillMean", 101, 0, 0, 0},
                          {10455, "FillInterpolated", 102, 0, 0, 0}, {10459, "FillMedian", 103, 0, 0, 0},
                          {10463, "FillSVD", 104, 0, 0, 0},          {0, nullptr, 105, 0, 0, 0},
                          {10461, "FillValueDlg", 106, 0, 0, 0},     {10457, "FillAsMask", 107, 0, 0, 0}};
// RuleState has no rule for the point label, axis label and scaling verbs, so their state comes
// from the application.
constexpr Row kPointLabels[] = {{10503, "NoPtLabel", 100, 0, 0, 0},
                                {10505, "NumPtLabel", 101, 0, 0, 0},
                                {10507, "NamePtLabel", 102, 0, 0, 0},
                                {10556, "ClassPtLabel", 103, 0, 0, 0}};
constexpr Row kAxisLabels[] = {{10511, "NumLabel", 100, 0, 0, 0}, {10513, "NameLabel", 101, 0, 0, 0}};
constexpr Row kScaling[] = {{10517, "RangeScaling", 100, 0, 0, 0},
                            {10519, "DataScaling", 101, 0, 0, 0},
                            {0, nullptr, 102, 0, 0, 0},
                            {10521, "ScaleAllPts", 103, 0, 0, 0},
                            {10523, "ScaleIncPts", 104, 0, 0, 0}};
constexpr Row kKeys[] = {{10527, "", 100, 0, kPlain, 0x70},
                         {10529, "", 101, 0, kPlain, 0x71},
                         {10531, "", 102, 0, kPlain, 0x72},
                         {10533, "", 103, 0, kPlain, 0x73}};

// The edit popup: its commands, then the two popups in their places.
MenuItemInfo* editPopup() {
  static constexpr Row rows[] = {{10401, "", 100, 0, kCtrl, 'Z'},
                                 {0, nullptr, 120, 0, 0, 0},
                                 {10405, "EditCut", 140, 1, kCtrl, 'X'},
                                 {10407, "EditCopy", 160, 1, kCtrl, 'C'},
                                 {10415, "EditPaste", 180, 1, kCtrl, 'V'},
                                 {10417, "EditClear", 200, 1, 0, 0},
                                 {0, nullptr, 220, 0, 0, 0},
                                 {10419, "EditInsert", 240, 1, 0, 0},
                                 {10421, "DeleteSel", 260, 1, 0, 0},
                                 {0, nullptr, 280, 0, 0, 0},
                                 {10423, "ActivateClass", 300, 1, kCtrl, 'K'},
                                 {10425, "NoClass", 320, 0, 0, 0},
                                 {0, nullptr, 340, 0, 0, 0},
                                 {10429, "Exclude", 360, 0, 0, 0},
                                 {10431, "Include", 380, 0, 0, 0},
                                 {10433, "CreateExclude", 400, 0, kCtrl, 'E'},
                                 {10435, "CreateInclude", 420, 0, kCtrl, 'I'},
                                 {0, nullptr, 440, 0, 0, 0},
                                 {10465, "FindMissingValsDlg", 450, 0, 0, 0},
                                 {10437, "GotoDlg", 460, 1, 0, 0}};
  MenuItemInfo* edit = new MenuItemInfo(10400u, 300u, 1);
  // A Row cannot carry children, so the table covers only the plain commands and separators; the
  // column type and fill popups are appended afterwards.
  MenuItemInfoBuf* items = itemsOf(rows, sizeof rows / sizeof rows[0]);
  AppendMenuItem(items, popup(10439, 10440, 480, kColumnTypes));
  AppendMenuItem(items, new MenuItemInfo(540u));
  AppendMenuItem(items, command(Row{10447, "SortDlg", 560, 0, 0, 0}));
  AppendMenuItem(items, popup(10449, 10450, 540, kFills));
  edit->SetPopupMenu(items);
  return edit;
}

// Holds a reference of its own across Add. After the Release only what the buffer keeps can hold
// the gadget alive, so callers must finish setting it up before passing it in.
void addGadget(RibbonGadgetInfoBuf* buffer, RibbonGadgetInfo* gadget, ULONG precedence) {
  gadget->AddRef();
  buffer->Add(gadget, precedence);
  gadget->Release();
}

// Exact, case-sensitive match. Neither string may be null, which is why RuleState and
// enableRibbonItem test the verb first.
bool is(const char* verb, const char* name) { return std::strcmp(verb, name) == 0; }

bool isAnyOf(const char* verb, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (is(verb, name)) return true;
  return false;
}

}  // namespace

// Builds a new tree on each call: the edit popup, then the view popup with labels, scaling, expand
// and shrink, keys and the view switches. It takes no reference on the buffer it returns.
MenuItemInfoBuf* DataEditView::EnumMenuItems() {
  MenuItemInfoBuf* menu = new MenuItemInfoBuf(0, 0, 1);
  AppendMenuItem(menu, editPopup());
  MenuItemInfo* view = new MenuItemInfo(10500u, 900u, 1);
  MenuItemInfoBuf* items = new MenuItemInfoBuf(0, 0, 1);
  AppendMenuItem(items, popup(10501, 10502, 100, kPointLabels));
  AppendMenuItem(items, popup(10509, 10510, 120, kAxisLabels));
  AppendMenuItem(items, popup(10515, 10516, 140, kScaling));
  AppendMenuItem(items, new MenuItemInfo(160u));
  // Either creator may return null, in which case that entry is simply left out.
  if (MenuItemInfo* expand = CreateExpandMenuItem()) AppendMenuItem(items, expand);
  if (MenuItemInfo* shrink = CreateShrinkMenuItem()) AppendMenuItem(items, shrink);
  AppendMenuItem(items, new MenuItemInfo(220u));
  AppendMenuItem(items, popup(10525, 10526, 240, kKeys));
  MenuItemInfo* views = new MenuItemInfo(10537u, 260u, 1);
  views->SetHintTextID(10538);
  MenuItemInfoBuf* switches = new MenuItemInfoBuf(0, 0, 1);
  ViewInfo* settings = ViewInfoRef();
  // The condition groups as (settings && CompSData()) ? 4 : 2, so a view without settings gets 2.
  // The ribbon code below uses the same expression and must change along with this one.
  qemVSMAddViewSelectionMenuItems(GetHEXCLUDE(), settings, switches, settings && settings->CompSData() ? 4 : 2, kViewId);
  views->SetPopupMenu(switches);
  AppendMenuItem(items, views);
  view->SetPopupMenu(items);
  AppendMenuItem(menu, view);
  return menu;
}

// Adds to the buffer it is given, or to a new one when that is null, and returns the one used. The
// last argument of addGadget is the gadget's precedence; the gap between 40800 and 70000 separates
// the clipboard buttons from the goto buttons.
RibbonGadgetInfoBuf* DataEditView::EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) {
  if (!buffer) buffer = new RibbonGadgetInfoBuf;
  HINSTANCE module = qemHInstance();
  const int separation = static_cast<int>(qemRibbonSeparation());
  addGadget(buffer, new RibbonGadgetInfo(separation), 40000);
  addGadget(buffer, new RibbonGadgetInfo(module, "SHARED_BMP_CUT", "EditCut", 1, 0, 100), 40600);
  addGadget(buffer, new RibbonGadgetInfo(module, "SHARED_BMP_COPY", "EditCopy", 1, 0, 100), 40700);
  addGadget(buffer, new RibbonGadgetInfo(module, "SHARED_BMP_PASTE", "EditPaste", 1, 0, 100), 40800);
  ViewInfo* settings = ViewInfoRef();
  qemVSMAddViewSelectionGadgets(GetHEXCLUDE(), settings, buffer, settings && settings->CompSData() ? 4 : 2, kViewId);
  addGadget(buffer, new RibbonGadgetInfo(separation), 70000);
  // The count goes where the clipboard buttons pass 1, so a table with no class variables creates
  // GotoClass with 0. Later updates come from enableRibbonItem, which tests the same counts.
  struct Goto {
    const char* bitmap;
    const char* verb;
    ULONG count;
    ULONG hint;
    ULONG precedence;
  } gotos[] = {{"DTBL_BMP_GOTO_X", "GotoIndependent", qemGetNumIndepVars(), 10700, 70100},
               {"DTBL_BMP_GOTO_C", "GotoClass", qemGetNumClassVars(), 10702, 70200},
               {"DTBL_BMP_GOTO_Y", "GotoDependent", qemGetNumDepVars(), 10701, 70300}};
  for (const Goto& g : gotos) {
    auto* button = new RibbonGadgetInfo(module, g.bitmap, g.verb, static_cast<int>(g.count), 0, 100);
    button->SetHintText(qemLangStr(g.hint));
    addGadget(buffer, button, g.precedence);
  }
  return buffer;
}

// Answers 1 or 0 when the grid or workspace decides the verb's state, and -1 when there is no rule
// here. Callers must keep -1 apart from 0: it sends enabledItem on to the popup's children or the
// application, and enableRibbonItem on to the goto verbs.
int DataEditView::RuleState(const char* verb) {
  if (!verb) return -1;
  DataTable* g = grid_.get();
  // Arguments are evaluated before the lambda runs, so each call repeats the g test before using
  // the grid; the test inside alone would come too late.
  auto gridRule = [&](bool on) { return g && on ? 1 : 0; };
  if (is(verb, "EditCopy")) return 1;
  if (is(verb, "EditCut")) return gridRule(g && g->CanCut());
  if (is(verb, "EditPaste")) return gridRule(g && g->CanPaste());
  if (isAnyOf(verb, {"EditClear", "EditInsert", "DeleteSel", "SortDlg", "ColumnClassVar", "ColumnIndependentVar",
                     "ColumnDependentVar"}))
    return gridRule(g && g->EditEnabled(verb));
  if (isAnyOf(verb, {"FillZero", "FillMean", "FillMedian", "FillInterpolated", "FillSVD", "FillValueDlg", "FillAsMask"}))
    return gridRule(g && g->FillEnabled(verb));
  if (is(verb, "ActivateClass")) return gridRule(g && g->CanActivateClass());
  // Depends on the workspace's qemACGet() value and not on the grid, so it can be 1 while no grid
  // exists.
  if (is(verb, "NoClass")) return qemACGet() != 0 ? 1 : 0;
  if (is(verb, "FindMissingValsDlg")) return gridRule(g && g->IsOriginalData());
  if (isAnyOf(verb, {"CreateExclude", "CreateInclude"})) return gridRule(g && g->HasWholeLineRange());
  // Changing an exclusion set needs one that exists for this view's handle and a grid that can be
  // edited. The Create verbs above need only a range of whole lines.
  if (isAnyOf(verb, {"Exclude", "Include"}))
    return gridRule(g && qemXSMGet(GetHEXCLUDE()) && g->HasWholeLineRange() && g->CanEdit());
  return -1;
}

// Pushes the current state onto one ribbon button. A button whose verb has neither a rule nor a
// goto case keeps the state it had.
void DataEditView::enableRibbonItem(ULONG menuId) {
  if (menuId == 0 || menuId == kMenuDynamicId) return;
  MvApplication* app = qemApp();
  MvRibbon* ribbon = app ? app->GetRibbon() : nullptr;
  RibbonGadgetInfo* button = ribbon ? ribbon->GetInfo(static_cast<int>(menuId)) : nullptr;
  const char* verb = button ? button->GetVerb() : nullptr;
  if (!verb) return;
  int state = RuleState(verb);
  if (state < 0) {
    // The goto counts describe the workspace's main data, so they apply only while this view shows
    // that very matrix; the test compares pointers, not contents.
    const bool mainData = data_ && data_ == qemGetMainDataMatrix();
    if (is(verb, "GotoIndependent")) state = mainData && qemGetNumIndepVars() > 0;
    else if (is(verb, "GotoClass")) state = mainData && qemGetNumClassVars() > 0;
    else if (is(verb, "GotoDependent")) state = mainData && qemGetNumDepVars() > 0;
    else return;
  }
  button->SetEnabled(state);
}

// Looks the item up by id and hands it to enabledItem. An unknown id, 0 or kMenuDynamicId gives 0.
int DataEditView::enabled(ULONG menuId) {
  if (menuId == 0 || menuId == kMenuDynamicId) return 0;
  MvApplication* app = qemApp();
  MenuItemInfo* item = app ? app->GetMenuItem(static_cast<unsigned>(menuId)) : nullptr;
  return item ? enabledItem(item) : 0;
}

// Tries the verb's rule first, then the children for a popup, then the application. The item must
// not be null.
int DataEditView::enabledItem(MenuItemInfo* item) {
  const int rule = RuleState(item->GetVerb());
  if (rule >= 0) return rule;
  if (MenuItemInfoBuf* children = item->GetPopupMenu()) {
    // A popup is enabled as soon as one child is. Children go back through enabled() by id, so
    // nested popups recurse, separators do not count, and a popup without usable children ends at
    // 0.
    for (UINT i = 0; i < MenuItemCount(children); ++i) {
      MenuItemInfo* child = MenuItemAt(children, i);
      if (child && child->GetKind() != MIK_Sep && enabled(static_cast<ULONG>(child->GetMenuID()))) return 1;
    }
    return 0;
  }
  MvApplication* app = qemApp();
  return app ? app->GetMenuItemEnableState(static_cast<unsigned>(item->GetMenuID())) : 0;
}
