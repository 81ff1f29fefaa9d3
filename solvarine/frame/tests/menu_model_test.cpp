/*
 * Compares the application's menu model with a table written out by hand, then checks the rules
 * that enable and disable its commands. The table lists the items depth first and walk flattens
 * the live model in the same order, so the model, its text report and its accelerators can be
 * compared row by row. The state tests build a library setting, turn the rule commands to the
 * opposite of what is expected and run the update once. The last tests follow a question about one
 * command to the active chart, else to the object manager, else to nobody, and count answer
 * objects to show that none is left behind.
 */
#include "solvarine/frame/menu_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qem/models/model_set_manager.h"
#include "qem/tests/test_model.h"
#include "qem/files/file_set_manager.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/file_functions.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/tests/app_fixture.h"
#include "solvarine/frame/tests/object_kind_file.h"
#include "testing/scratch_folder.h"

namespace {

using slvtest::AppFixture;
using slvtest::CountedUlong;

// One item of the application model as the menu table lists it; depth 0 is the menu bar.
struct Row {
  int depth;
  MenuItemKind kind;
  unsigned text;
  unsigned order;
  int command;  // -1: popups and separators have no command
  int state;
  // The fVirt bits of a Windows ACCEL: 1 for a virtual key, 4 for Shift, 8 for Control, 16 for
  // Alt. So 9 with key 68 is Ctrl+D and 17 with key 115 is Alt+F4; 0 means the item has no
  // accelerator.
  BYTE flags;
  WORD key;
  unsigned hint;
};

constexpr MenuItemKind P = MIK_Popup, C = MIK_Entry, S = MIK_Sep;

const std::vector<Row>& menuTable() {
  // A popup is followed directly by its children, one level deeper. Tests match by row, so a new
  // menu item needs its row at exactly its place in the model. Orders may repeat among siblings:
  // command 25107 and the separator after it both have 210, and the command comes first.
  static const std::vector<Row> rows = {
      {0, P, 10300, 100, -1, 1, 0, 0, 0},
      {1, C, 10301, 100, 25101, 1, 0, 0, 10317},
      {1, C, 10302, 120, 25102, 1, 9, 68, 10318},
      {1, C, 10303, 140, 25103, 0, 9, 83, 10319},
      {1, C, 10304, 160, 25104, 0, 0, 0, 10320},
      {1, C, 10394, 170, 25105, 0, 0, 0, 10396},
      {1, C, 10397, 180, 25116, 0, 0, 0, 10398},
      {1, C, 10306, 190, 25106, 0, 0, 0, 10322},
      {1, S, 0, 200, -1, 1, 0, 0, 0},
      {1, C, 10307, 210, 25107, 0, 0, 0, 10323},
      {1, S, 0, 210, -1, 1, 0, 0, 0},
      {1, C, 10308, 230, 25109, 0, 9, 77, 10324},
      {1, C, 10309, 240, 25110, 0, 0, 0, 10325},
      {1, S, 0, 260, -1, 1, 0, 0, 0},
      {1, C, 10310, 270, 25113, 1, 9, 80, 10326},
      {1, C, 10312, 280, 25112, 1, 0, 0, 10328},
      {1, S, 0, 300, -1, 1, 0, 0, 0},
      {1, P, 10313, 305, -1, 1, 0, 0, 0},
      {2, C, 10314, 100, 25150, 1, 0, 0, 0},
      {1, S, 0, 310, -1, 1, 0, 0, 0},
      {1, C, 10315, 320, 25114, 1, 17, 115, 10331},
      {0, P, 10332, 500, -1, 1, 0, 0, 0},
      {1, C, 10333, 120, 25297, 0, 9, 82, 10335},
      {1, C, 10334, 140, 25298, 0, 9, 89, 10336},
      {1, S, 0, 160, -1, 1, 0, 0, 0},
      {1, C, 10390, 180, 25231, 0, 0, 0, 10391},
      {1, C, 10392, 190, 25230, 0, 0, 0, 10393},
      {0, P, 10337, 1100, -1, 1, 0, 0, 0},
      {1, P, 10346, 100, -1, 1, 0, 0, 0},
      {2, C, 10347, 100, 25511, 1, 0, 0, 10348},
      {2, P, 10361, 110, -1, 1, 0, 0, 0},
      {3, C, 10362, 106, 25506, 1, 0, 0, 10363},
      {3, C, 10364, 112, 25505, 1, 0, 0, 10365},
      {3, C, 10366, 115, 25520, 1, 0, 0, 10367},
      {2, C, 10351, 130, 25521, 1, 0, 0, 10352},
      {2, C, 10353, 135, 25522, 1, 0, 0, 10354},
      {2, S, 0, 140, -1, 1, 0, 0, 0},
      {2, C, 10355, 150, 25513, 1, 0, 0, 10356},
      {2, C, 10357, 160, 25514, 1, 0, 0, 10358},
      {2, C, 10359, 170, 25515, 1, 0, 0, 10360},
      {1, C, 10338, 120, 24361, 1, 5, 116, 10339},
      {1, C, 10340, 140, 24362, 1, 5, 115, 10341},
      {1, S, 0, 160, -1, 1, 0, 0, 0},
      {1, C, 10342, 180, 25518, 1, 9, 87, 10343},
      {1, C, 10344, 200, 25519, 1, 0, 0, 10345},
      {0, P, 10368, 1300, -1, 1, 0, 0, 0},
      {1, C, 10369, 100, 25601, 1, 9, 72, 10370},
      {1, C, 10371, 110, 25605, 1, 0, 0, 10372},
      {1, C, 10373, 120, 25602, 1, 0, 0, 10374},
      {1, C, 10375, 140, 25603, 1, 0, 0, 10376},
      {1, S, 0, 160, -1, 1, 0, 0, 0},
      {1, C, 10380, 180, 25604, 1, 0, 0, 10381},
  };
  return rows;
}

// Number 0 stands for no text. A number the language server does not know gives the same empty
// string, so two missing texts would compare equal; the test of the texts themselves rules that
// out.
std::string text(unsigned number) {
  const char* t = number ? SlvGetStr(number) : nullptr;
  return t ? t : "";
}

// What the model holds, in the table's terms; texts are compared through the language server.
struct Item {
  int depth;
  MenuItemKind kind;
  std::string text;
  unsigned order;
  int command;
  int state;
  BYTE flags;
  WORD key;
  std::string hint;
  bool operator==(const Item& o) const {
    return depth == o.depth && kind == o.kind && text == o.text && order == o.order && command == o.command &&
           state == o.state && flags == o.flags && key == o.key && hint == o.hint;
  }
};

// Lets a failed comparison print the whole item. The flags are cast to int because a BYTE would be
// printed as a character.
std::ostream& operator<<(std::ostream& out, const Item& i) {
  return out << "{" << i.depth << " " << MenuItemInfo::KindName(i.kind) << " '" << i.text << "' " << i.order << " "
             << i.command << " " << i.state << " " << int(i.flags) << "," << i.key << " '" << i.hint << "'}";
}

void walk(MenuItemInfoBuf* list, int depth, std::vector<Item>& out) {
  for (UINT i = 0; i < MenuItemCount(list); ++i) {
    MenuItemInfo* m = MenuItemAt(list, i);
    std::string label = m->GetItemText(nullptr);
    std::string hint = m->GetItemHintText(nullptr);
    out.push_back({depth, m->GetKind(), label, m->GetOrder(), m->GetMenuID(), m->GetState(), m->GetAccelFlags(),
                   m->GetAccelKey(), hint});
    // The item is stored before its children, which gives the depth-first order of the table. The
    // recursion ends at items without a popup, whose list counts no items.
    walk(m->GetPopupMenu(), depth + 1, out);
  }
}

std::vector<Item> expectedItems() {
  std::vector<Item> out;
  for (const Row& r : menuTable())
    out.push_back({r.depth, r.kind, text(r.text), r.order, r.command, r.state, r.flags, r.key, text(r.hint)});
  return out;
}

class MenuModelTest : public AppFixture {};

TEST_F(MenuModelTest, EveryTextOfTheTableIsItsOwnInTheLanguageServer) {
  std::set<std::string> seen;
  for (const Row& r : menuTable())
    for (unsigned n : {r.text, r.hint}) {
      // Separators and popups without a hint have 0 here and are passed over.
      if (!n) continue;
      EXPECT_FALSE(text(n).empty()) << n;
      // The insertion reports false for a text already seen. Were two texts alike, the comparison
      // by text could not tell an item that uses the wrong number.
      EXPECT_TRUE(seen.insert(text(n)).second) << n << " repeats " << text(n);
    }
}

TEST_F(MenuModelTest, TheModelHoldsTheTableItemByItem) {
  std::vector<Item> got;
  walk(callback().GetAppMenuInfo(), 0, got);
  std::vector<Item> want = expectedItems();
  // The sizes must agree before the loop, which indexes both lists.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "row " << i;
}

// The report written by the bridge (in text mode, so lines end in CR LF): each item's id, order,
// position, kind and text, children indented two blanks a level.
TEST_F(MenuModelTest, TheMenuReportListsTheTableRowByRow) {
  testkit::ScratchFolder folder("menu");
  const std::string path = folder.File("menu.txt");
  ASSERT_TRUE(callback().ReportAppMenu(nullptr, path.c_str()));
  std::ifstream in(path);
  std::string line;
  size_t row = 0;
  const std::vector<Row>& table = menuTable();
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines and ruled lines belong to the layout and use up no row of the table.
    if (line.find_first_not_of(' ') == std::string::npos || line.find("---") != std::string::npos) continue;
    ASSERT_LT(row, table.size()) << line;
    const Row& r = table[row++];
    char idField[16];
    std::snprintf(idField, sizeof idField, "%6d", r.command);
    // Finding the prefix at position 0 means that the line starts with it: two blanks a level,
    // then the id right-aligned in six places. Command 25102 at depth 1 gives two blanks and "
    // 25102"; a separator shows -1 in the same field.
    EXPECT_EQ(line.rfind(std::string(size_t(2 * r.depth), ' ') + idField, 0), 0u) << line;
    std::istringstream fields(line);
    int id = 0;
    unsigned order = 0, position = 0;
    std::string kind;
    fields >> id >> order >> position >> kind;
    std::string rest;
    // Labels contain blanks, so the rest of the line is taken whole and trimmed. The position
    // column is read only to get past it.
    std::getline(fields, rest);
    size_t start = rest.find_first_not_of(' '), end = rest.find_last_not_of(' ');
    std::string label = start == std::string::npos ? "" : rest.substr(start, end - start + 1);
    EXPECT_EQ(id, r.command) << line;
    EXPECT_EQ(order, r.order) << line;
    EXPECT_EQ(kind, MenuItemInfo::KindName(r.kind)) << line;
    EXPECT_EQ(label, text(r.text)) << line;
  }
  // The loop alone would accept a report that stops early; this makes sure the last row was
  // reached.
  EXPECT_EQ(row, table.size());
}

TEST_F(MenuModelTest, TheAcceleratorTableHoldsExactlyTheElevenOfTheTable) {
  AccelBuf* table = callback().BuildAcceleratorTable();
  ASSERT_NE(table, nullptr);
  table->AddRef();
  struct Key {
    BYTE flags;
    WORD key;
    WORD command;
  };
  // In the order of the menu table, which the built list must keep.
  const std::vector<Key> want = {{9, 68, 25102},   {9, 83, 25103},   {9, 77, 25109},  {9, 80, 25113},
                                 {17, 115, 25114}, {9, 82, 25297},   {9, 89, 25298},  {5, 116, 24361},
                                 {5, 115, 24362},  {9, 87, 25518},   {9, 72, 25601}};
  ASSERT_EQ(table->Size(), want.size());
  for (UINT i = 0; i < table->Size(); ++i) {
    // Counted from Begin, so the test does not assume that the buffer's first index is zero.
    const ACCEL& a = (*table)[table->Begin() + static_cast<INT>(i)];
    EXPECT_EQ(a.fVirt, want[i].flags) << i;
    EXPECT_EQ(a.key, want[i].key) << i;
    EXPECT_EQ(a.cmd, want[i].command) << i;
  }
  table->Release();
}

TEST_F(MenuModelTest, ChartPreferencesAreAppendedAfterWhatThePopupHolds) {
  MenuItemInfoBuf* list = new MenuItemInfoBuf(0, 0, 1);
  list->AddRef();
  AppendMenuItem(list, new MenuItemInfo(100u));
  AddChartPreferences(list);
  ASSERT_EQ(MenuItemCount(list), 2u);
  MenuItemInfo* popup = MenuItemAt(list, 1);
  EXPECT_EQ(popup->GetKind(), MIK_Popup);
  // Ten past the order 100 of the item already in the list, so the popup sorts behind it.
  EXPECT_EQ(popup->GetOrder(), 110u);
  EXPECT_EQ(std::string(popup->GetItemText(nullptr)), text(10361));
  std::vector<int> ids;
  for (UINT i = 0; i < MenuItemCount(popup->GetPopupMenu()); ++i)
    ids.push_back(MenuItemAt(popup->GetPopupMenu(), i)->GetMenuID());
  EXPECT_EQ(ids, (std::vector<int>{25506, 25505, 25520}));
  AddChartPreferences(nullptr);  // nothing to append to
  ReleaseMenuList(list);
}

// The fixtures of the state rules.
enum Setting { kNoData, kData, kDataChart, kDataChartNoObjectKind, kDataUnsavableChart, kDataCannotRun, kModelsNoData };

// The commands of the rule table; print preview has no item of the application model (it is the
// chart's), so its state reads as that of a missing item.
const std::vector<unsigned> kRuleCommands = {25230, 25231, 25103, 25104, 25107, 25297, 25298, 25113, 25115, 25112,
                                             25106, 25110, 25520, 25522, 25105, 25116, 25109, 25511, 25521};
// Two of these, 25520 and 25522, are rule commands as well; their column in the cases below is 1
// in every setting.
const std::vector<unsigned> kStayEnabled = {25101, 25102, 25114, 25506, 25505, 25520, 25522, 25513, 25514, 25515,
                                            24361, 24362, 25518, 25519, 25601, 25605, 25602, 25603, 25604};

struct StateCase {
  const char* name;
  Setting setting;
  std::vector<int> states;  // in the order of kRuleCommands
};

// Names the case in failure messages, where the test library would otherwise print the raw bytes
// of the struct.
void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

class MenuStatesTest : public AppFixture, public ::testing::WithParamInterface<StateCase> {
 protected:
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    // Only some settings create these objects, hence the null checks. They go before the base
    // fixture is torn down, and the pointers are cleared so that the next case starts without
    // them.
    if (s.modelSet) s.modelSet->Release();
    s.modelSet = nullptr;
    if (s.fileSet) s.fileSet->Release();
    s.fileSet = nullptr;
    AppFixture::TearDown();
  }
  void build(Setting setting) {
    // Returns before any table is made: this setting is about models that exist while there are no
    // data.
    if (setting == kModelsNoData) {
      LibraryState& s = qemLibraryState();
      s.modelSet = new ModelSetManager;
      s.modelSet->AddRef();
      s.modelSet->Add(new qemtest::TestModel(2, 1, nullptr, {}));
      return;
    }
    if (setting == kNoData) return;
    makeTable(3, 0, 0, 5);
    // The set is all that separates data that can run from data that cannot. Without it, only the
    // state of 25297 changes from 1 to 0.
    if (setting != kDataCannotRun) makeSet("Full Data", {}, {});
    if (setting == kDataChart || setting == kDataChartNoObjectKind) activeChart(kPlotSingle);
    // Save Object needs a file kind that writes chart objects; without a data store there is none.
    if (setting == kDataChart) {
      LibraryState& s = qemLibraryState();
      s.fileSet = new FileSetManager(nullptr);
      s.fileSet->AddRef();
      ASSERT_TRUE(s.fileSet->Add(new ObjectKindFile));
    }
    if (setting == kDataUnsavableChart) activeChart(kPlotGroup);
  }
};

TEST_P(MenuStatesTest, EachCommandFollowsItsRule) {
  const StateCase& c = GetParam();
  build(c.setting);
  // Every rule command starts in the state it must leave.
  for (size_t i = 0; i < kRuleCommands.size(); ++i) callback().EnableMenuItem(kRuleCommands[i], !c.states[i]);
  // Since each command was first put in the opposite state, one that this call fails to touch
  // shows up as wrong.
  SlvUpdateMenuStates();
  for (size_t i = 0; i < kRuleCommands.size(); ++i)
    EXPECT_EQ(callback().GetMenuItemEnableState(kRuleCommands[i]), c.states[i]) << kRuleCommands[i];
  // With no item there is nothing to enable, so 25115 reads 0 whatever it was set to above.
  EXPECT_EQ(callback().GetMenuItem(25115u), nullptr);
  for (unsigned id : kStayEnabled) EXPECT_EQ(callback().GetMenuItemEnableState(id), 1) << id;
}

// States in the order of kRuleCommands: select variables, select samples, save, save as, transpose,
// run, predict, print, print preview, print setup, save object, save models, colour sequence,
// information font, merge samples, merge variables, open models, view and prediction preferences.
INSTANTIATE_TEST_SUITE_P(
    Settings, MenuStatesTest,
    ::testing::Values(
        StateCase{"NoData", kNoData, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
        StateCase{"DataOnly", kData, {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
        StateCase{"DataAndChart", kDataChart, {1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1}},
        StateCase{"ChartWithNoObjectFileKind", kDataChartNoObjectKind,
                  {1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
        StateCase{"ChartCannotSaveObjects", kDataUnsavableChart,
                  {1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
        StateCase{"DataCannotRun", kDataCannotRun, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
        StateCase{"ModelsWithoutData", kModelsNoData, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST_F(MenuModelTest, TheEnableStateOfAChartCommandIsTheChartsAnswer) {
  slvtest::RecordingChart& chart = activeChart();
  // Other objects of this kind may be alive already, so the count is compared with this starting
  // value and not with zero.
  const int start = CountedUlong::live();
  // Handed out in turn, one for each question: 1, then 0, then no answer at all, which must read
  // as disabled.
  chart.answers = {new CountedUlong(1), new CountedUlong(0), nullptr};
  EXPECT_EQ(SlvGetEnableState(25301), 1);
  EXPECT_EQ(SlvGetEnableState(25302), 0);
  EXPECT_EQ(SlvGetEnableState(25303), 0);
  // The chart gives its answers away, so the caller has to release them. A count above the start
  // would mean that one was kept.
  EXPECT_EQ(CountedUlong::live(), start);
  ASSERT_EQ(chart.received.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(chart.received[i].verb, "GetEnabled");
    ASSERT_NE(chart.received[i].record, nullptr);
    EXPECT_EQ(chart.received[i].record->GetMenuID(), 25301 + i);
  }
}

TEST_F(MenuModelTest, WithoutAChartTheObjectManagerAnswersElseNothingIsEnabled) {
  // Asked while there is neither a chart nor a manager.
  EXPECT_EQ(SlvGetEnableState(25301), 0);
  slvtest::RecordingObjectManager& manager = objectManager();
  EXPECT_EQ(SlvGetEnableState(25304), 0);
  EXPECT_EQ(manager.asked, std::vector<unsigned>{25304});
  // With the application gone there is no way to the callback or the manager either, and the
  // question must still come back as 0.
  qemSetApplication(nullptr);
  EXPECT_EQ(SlvGetEnableState(25304), 0);
  SlvEnableMenuItem(25103, 1);  // no callback object: nothing to set
}

TEST_F(MenuModelTest, ARibbonItemIsTheChartsElseTheObjectManagers) {
  SlvEnableRibbonItem(2101);  // neither: nothing happens
  slvtest::RecordingObjectManager& manager = objectManager();
  SlvEnableRibbonItem(2102);
  EXPECT_EQ(manager.ribbon, std::vector<unsigned>{2102});
  slvtest::RecordingChart& chart = activeChart();
  const int start = CountedUlong::live();
  chart.answers = {new CountedUlong(1)};
  SlvEnableRibbonItem(2103);
  EXPECT_EQ(CountedUlong::live(), start);
  // The count is still 1, from 2102: once a chart is active, 2103 goes to it and not to the
  // manager as well.
  EXPECT_EQ(manager.ribbon.size(), 1u);
  ASSERT_EQ(chart.received.size(), 1u);
  EXPECT_EQ(chart.received[0].verb, "EnableRibbonItem");
  EXPECT_EQ(chart.received[0].record->GetMenuID(), 2103u);
  EXPECT_TRUE(chart.received[0].record->GetFetchDCFlag());
}

}  // namespace
