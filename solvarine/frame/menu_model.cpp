/*
 * Builds the application's menu as a tree of item lists and keeps the enabled state of its
 * commands in step with the workspace. Tables of rows become menu items, sub-popups are finished
 * before their parent list takes them, and four popups make up the model that is returned. The
 * state in a row is only the one a command starts with. After that the states are worked out
 * afresh from the data, the models and the active chart and pushed through the application object.
 * Questions about variable-model commands go to the active chart if there is one, otherwise to the
 * object manager.
 */
#include "solvarine/frame/menu_model.h"

#include <initializer_list>

#include "platform/user/accelerator.h"
#include "qem/charts/charts_functions.h"
#include "qem/frame/mv_application.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/result_functions.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/chart_verb.h"
#include "solvarine/objman/object_manager.h"
#include "velmar/data/ulong.h"

namespace {

// FVIRTKEY makes the key a virtual-key code, so letters in the tables must be capitals: 'D' is the
// D key, while 'd' (100) would be a numeric keypad key.
constexpr BYTE kCtrl = FCONTROL | FVIRTKEY;
constexpr BYTE kAlt = FALT | FVIRTKEY;
constexpr BYTE kShift = FSHIFT | FVIRTKEY;
constexpr WORD kKeyF4 = 115;
constexpr WORD kKeyF5 = 116;

// One line of a popup: a command (text > 0, command > 0), a separator (text 0) or a sub-popup
// (command 0, its items in the popup's own table).
struct Row {
  unsigned text;
  unsigned order;
  unsigned command;
  int state;
  BYTE accelFlags;
  WORD accelKey;
  unsigned hint;
};

Row command(unsigned text, unsigned order, unsigned id, int state, unsigned hint, BYTE flags = 0, WORD key = 0) {
  return {text, order, id, state, flags, key, hint};
}
Row separator(unsigned order) { return {0, order, 0, 0, 0, 0, 0}; }

MenuItemInfo* makeItem(const Row& row) {
  // Text 0 picks the constructor that takes only the order, so the other fields of a separator are
  // never read.
  if (!row.text) return new MenuItemInfo(row.order);
  MenuItemInfo* item =
      new MenuItemInfo(row.text, nullptr, row.order, row.command, row.state, row.accelFlags, row.accelKey);
  if (item && row.hint) item->SetHintTextID(row.hint);
  return item;
}

// Takes the item over on both paths, so a caller must not use it afterwards. A null item is
// ignored.
void append(MenuItemInfoBuf* list, MenuItemInfo* item) {
  if (list && item) AppendMenuItem(list, item);
  // A list that could not be made takes nothing; the item goes.
  else if (item) item->Shake();
}

void appendRows(MenuItemInfoBuf* list, std::initializer_list<Row> rows) {
  for (const Row& row : rows) append(list, makeItem(row));
}

MenuItemInfoBuf* newList() { return new MenuItemInfoBuf(0, 0, 1); }

// A popup whose items the filler appends.
template <class Fill>
MenuItemInfo* popup(unsigned text, unsigned order, Fill fill) {
  MenuItemInfo* item = new MenuItemInfo(text, order, 1);
  MenuItemInfoBuf* items = newList();
  // The filler runs at once, so nested popups are complete before this one is attached. Without a
  // list the item is still returned, but with no popup set.
  if (item && items) {
    fill(items);
    item->SetPopupMenu(items);
  } else {
    ReleaseMenuList(items);
  }
  return item;
}

MenuItemInfo* recentFiles() {
  return popup(10313, 305, [](MenuItemInfoBuf* items) { appendRows(items, {command(10314, 100, 25150, 1, 0)}); });
}

// Every row here and in the analysis popup that starts with state 0 is one that
// SlvUpdateMenuStates sets later. A new row with state 0 needs an entry there too, or nothing in
// this model turns it on.
MenuItemInfo* filePopup() {
  return popup(10300, 100, [](MenuItemInfoBuf* items) {
    appendRows(items, {command(10301, 100, 25101, 1, 10317), command(10302, 120, 25102, 1, 10318, kCtrl, 'D'),
                       command(10303, 140, 25103, 0, 10319, kCtrl, 'S'), command(10304, 160, 25104, 0, 10320),
                       command(10394, 170, 25105, 0, 10396), command(10397, 180, 25116, 0, 10398),
                       command(10306, 190, 25106, 0, 10322), separator(200), command(10307, 210, 25107, 0, 10323),
                       separator(210), command(10308, 230, 25109, 0, 10324, kCtrl, 'M'),
                       command(10309, 240, 25110, 0, 10325), separator(260),
                       command(10310, 270, 25113, 1, 10326, kCtrl, 'P'), command(10312, 280, 25112, 1, 10328),
                       separator(300)});
    // A sub-popup is not a Row, so the table is split around it. Its order 305 falls between the
    // separators 300 and 310.
    append(items, recentFiles());
    appendRows(items, {separator(310), command(10315, 320, 25114, 1, 10331, kAlt, kKeyF4)});
  });
}

MenuItemInfo* analysisPopup() {
  return popup(10332, 500, [](MenuItemInfoBuf* items) {
    appendRows(items, {command(10333, 120, 25297, 0, 10335, kCtrl, 'R'),
                       command(10334, 140, 25298, 0, 10336, kCtrl, 'Y'), separator(160),
                       command(10390, 180, 25231, 0, 10391), command(10392, 190, 25230, 0, 10393)});
  });
}

MenuItemInfo* preferencesPopup() {
  return popup(10346, 100, [](MenuItemInfoBuf* items) {
    appendRows(items, {command(10347, 100, 25511, 1, 10348)});
    // The chart popup has order 110 and so belongs between the rows 100 and 130.
    AddChartPreferences(items);
    appendRows(items, {command(10351, 130, 25521, 1, 10352), command(10353, 135, 25522, 1, 10354), separator(140),
                       command(10355, 150, 25513, 1, 10356), command(10357, 160, 25514, 1, 10358),
                       command(10359, 170, 25515, 1, 10360)});
  });
}

MenuItemInfo* windowPopup() {
  return popup(10337, 1100, [](MenuItemInfoBuf* items) {
    append(items, preferencesPopup());
    appendRows(items, {command(10338, 120, 24361, 1, 10339, kShift, kKeyF5),
                       command(10340, 140, 24362, 1, 10341, kShift, kKeyF4), separator(160),
                       command(10342, 180, 25518, 1, 10343, kCtrl, 'W'), command(10344, 200, 25519, 1, 10345)});
  });
}

MenuItemInfo* helpPopup() {
  return popup(10368, 1300, [](MenuItemInfoBuf* items) {
    appendRows(items, {command(10369, 100, 25601, 1, 10370, kCtrl, 'H'), command(10371, 110, 25605, 1, 10372),
                       command(10373, 120, 25602, 1, 10374), command(10375, 140, 25603, 1, 10376), separator(160),
                       command(10380, 180, 25604, 1, 10381)});
  });
}

// The first value of a chart's answer: an unsigned value, else nothing.
int firstValue(DataType* answer) {
  // Reduces the answer to a flag: 7 gives 1, while 0, a null answer or another type gives 0. The
  // value is read before the release, after which the answer may be gone.
  int value = answer && answer->IsType(DT_Ulong) && static_cast<Ulong*>(answer)->Get() != 0 ? 1 : 0;
  if (answer) answer->Release();
  return value;
}

}  // namespace

MenuItemInfoBuf* SlvBuildMenuInfo() {
  MenuItemInfoBuf* menu = newList();
  if (!menu) return nullptr;
  // A braced list is evaluated from left to right, so the popups are both built and appended in
  // this order.
  for (MenuItemInfo* item : {filePopup(), analysisPopup(), windowPopup(), helpPopup()}) append(menu, item);
  return menu;
}

void AddChartPreferences(MenuItemInfoBuf* preferences) {
  if (!preferences) return;
  append(preferences, popup(10361, 110, [](MenuItemInfoBuf* items) {
           appendRows(items, {command(10362, 106, 25506, 1, 10363), command(10364, 112, 25505, 1, 10365),
                              command(10366, 115, 25520, 1, 10367)});
         }));
}

void SlvEnableMenuItem(unsigned commandId, int state) {
  if (MvApplication* app = SlvGetApp()) app->EnableMenuItem(commandId, state);
}

void SlvUpdateMenuStates() {
  // Nothing is remembered between calls, so this may run after any change. With data but no model
  // and no chart, 25230 gets 1 while 25298, 25110 and 25113 get 0. Commands that appear in no set
  // below keep their state from the tables. The test for 25297 asks qemCanRunAlg only when there
  // is data.
  const int data = qemGetMainDataMatrix() ? 1 : 0;
  const int models = qemMSMModelCount() > 0 ? 1 : 0;
  const int chart = qemGetActiveChart() ? 1 : 0;
  auto set = [](std::initializer_list<unsigned> ids, int state) {
    for (unsigned id : ids) SlvEnableMenuItem(id, state);
  };
  set({25230, 25231, 25103, 25104, 25107}, data);
  set({25297}, data && qemCanRunAlg(nullptr));
  set({25298}, data && models);
  set({25113, 25115, 25112}, data && chart);
  set({25106}, data && chart && qemCanSaveObjects());
  set({25110}, models);
  set({25520, 25522}, 1);
  set({25105, 25116, 25109, 25511, 25521}, data);
}

int SlvGetEnableState(unsigned menuId) {
  // With an active chart its answer is final, and the object manager is not asked even if the
  // chart gives none.
  if (qemGetActiveChart())
    return firstValue(SendChartVerb("GetEnabled", [menuId](ViewVerbInfo& r) { r.SetMenuID(menuId); }, true));
  ObjectManager* manager = GetObjectManager();
  return manager && manager->GetMenuEnabled(menuId) ? 1 : 0;
}

void SlvEnableRibbonItem(unsigned commandId) {
  // Same choice of target as SlvGetEnableState, so that the state is set by the one that would be
  // asked for it. No answer is used here.
  if (qemGetActiveChart()) {
    SendChartVerb("EnableRibbonItem", [commandId](ViewVerbInfo& r) { r.SetMenuID(commandId); }, false);
  } else if (ObjectManager* manager = GetObjectManager()) {
    manager->EnableRibbonItem(commandId);
  }
}
