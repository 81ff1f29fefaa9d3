/*
 * Drives the object manager inside a live MDI frame, with a host that records what the manager
 * installs and feeds topics back to it. A test typically fills the workspace, opens a manager over
 * it, sends keys, verbs or scripted dialogs, and reads the outcome from tree nodes, host counters
 * or qem itself. Answers and dialog scripts are queued before the action that shows the box,
 * because the action does not return until the box has closed. The library state and the host
 * pointer belong to the whole process, so tests that change them put them back for the tests that
 * follow.
 */
#include "solvarine/objman/object_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/owl/decorated_frame.h"
#include "platform/owl/mdi.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/message_beep.h"
#include "platform/user/message_box.h"
#include "qem/charts/chart_set_manager.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/csm_receptor.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/workspace/object_ident.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_factory.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "velmar/numerics/vector.h"
#include "qem/frame/dnd_set_manager.h"
#include "qem/frame/mv_accelerator.h"
#include "qem/frame/mv_ribbon.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/main_table_functions.h"
#include "platform/kernel/ini_file.h"
#include "platform/owl/button_gadget.h"
#include "platform/user/icon_resource.h"
#include "grafon/drawing/font.h"
#include "velmar/numerics/matrix.h"
#include "qem/views/view_set_manager.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/objman/find_pack.h"
#include "solvarine/objman/tests/tree_fixture.h"
#include "testing/scratch_folder.h"

namespace {

// A frame with an MDI client and a ribbon, and a host that records what the manager installs,
// hands the selection clearing back to the manager as the callback object does, and matches
// keys against a table of Ctrl+F (command 100) and F5 (command 200).
class MdiHost : public MvApplication {
 public:
  // The ribbon passed in goes to the base class only. The member of the same name holds gadget
  // info, not the bar, and starts null.
  MdiHost(TApplication* app, TDecoratedFrame* frame, MvRibbon* ribbon, HWND client)
      : MvApplication(app, frame, ribbon, client) {}
  // Gives back the references that UpdateRibbon and UpdateMenu took on the last buffers installed.
  ~MdiHost() override {
    if (ribbon) ribbon->Release();
    if (menu) ReleaseMenuList(menu);
  }
  // Takes the new reference before dropping the old one, so installing the same buffer twice
  // cannot free it in between. The base call still runs, which lets a test compare the info on the
  // real bar with the one recorded here.
  void UpdateRibbon(RibbonGadgetInfoBuf* info) override {
    ++ribbons;
    if (info) info->AddRef();
    if (ribbon) ribbon->Release();
    ribbon = info;
    MvApplication::UpdateRibbon(info);
  }
  // Only records the menu; unlike the ribbon call it does not go on to the base. Tests that query
  // menu items through the host therefore install a list themselves with SetAppMenuInfo.
  void UpdateMenu(MenuItemInfoBuf* items) override {
    ++menus;
    if (items) items->AddRef();
    if (menu) ReleaseMenuList(menu);
    menu = items;
  }
  // Accelerator checks are answered here, with the key object carried in the record. Other topics
  // go to the manager's DoAction, which closes the loop: what the manager sends to the host comes
  // back to it as an action. Before a manager is set, those topics are dropped.
  void Update(char* topic, AppUpdateInfo* info) override {
    if (!topic) return;
    if (std::strcmp(topic, "CheckForAccelerator") == 0) return matchKey(static_cast<MvAccelerator*>(info->object));
    if (manager) manager->DoAction(topic, info);
  }
  // Marking the key as translated is how the manager learns that it must consume it. The command
  // is recorded either way, so a key that was offered without a match leaves a 0, while a key
  // never offered leaves no entry.
  void matchKey(MvAccelerator* key) {
    Buffer<ACCEL> table(0, 0, 1);
    table.Resize(2);
    table[0] = ACCEL{FVIRTKEY | FCONTROL, 'F', 100};
    table[1] = ACCEL{FVIRTKEY, VK_F5, 200};
    unsigned command = 0;
    if (key->FindKeyMatch(&table, command)) key->MarkAsTranslated();
    commands.push_back(command);
  }
  // Not owned; open() sets it once the manager's constructor has returned.
  ObjectManager* manager = nullptr;
  int ribbons = 0;
  int menus = 0;
  RibbonGadgetInfoBuf* ribbon = nullptr;  // the last installed, held
  MenuItemInfoBuf* menu = nullptr;
  std::vector<unsigned> commands;  // of each key the manager offered, 0 for no match
};

// Surrounds the tree fixture's workspace with a frame, an MDI client, a ribbon and the recording
// host. A test that closes its manager must set manager_ to null or open another one, or TearDown
// would reach for the closed one.
class ObjectManagerTest : public omtest::TreeFixture {
 protected:
  // The host comes last because it needs the frame, the ribbon and the client's handle. It is
  // registered with qem before any manager is made, since a manager built without a host
  // application gets no window.
  void SetUp() override {
    TreeFixture::SetUp();
    frame_ = new TDecoratedFrame(nullptr, "frame", nullptr, false, &tapp_);
    ASSERT_TRUE(frame_->Create());
    client_ = new TMDIClient(frame_);
    ASSERT_TRUE(client_->Create());
    frame_->SetClientWindow(client_);
    tapp_.SetMainWindow(frame_);
    ribbon_ = new MvRibbon(frame_, MvRibbonHorizontal, &tapp_);
    // The fixture keeps its own reference, so ribbon_ stays valid while the frame is destroyed and
    // can be released afterwards.
    ribbon_->AddRef();
    mdi_ = new MdiHost(&tapp_, frame_, ribbon_, client_->GetHandle());
    qemSetApplication(mdi_);
  }
  // The manager's window closes while its host, client and frame still exist. The application
  // pointer is cleared before the host is deleted, so qem never holds a dead one. Clearing the
  // queued answers keeps one that was not used from answering a box in a later test.
  void TearDown() override {
    if (manager_ && manager_->GetTWindow()) manager_->WindowClosing();
    qemSetApplication(nullptr);
    delete mdi_;
    delete client_;
    delete frame_;  // the ribbon's bar goes with the frame
    ribbon_->Release();
    platform::ClearMessageBoxAnswers();
    TreeFixture::TearDown();
  }
  // The activation is posted, not sent, so it arrives during the drain, when the host already
  // knows the manager. On return the manager is the active child and its ribbon and menu are
  // installed.
  ObjectManager& open() {
    manager_ = new ObjectManager(nullptr, module_, 0, 0, 360, 300);
    mdi_->manager = manager_;
    drain();
    return *manager_;
  }
  // Follows the next links from the root and returns the first node of that name, or null when the
  // walk meets none. Tests look a node up again after a rename or delete instead of keeping the
  // old pointer.
  OmObject* node(const char* name) {
    for (OmObject* n = manager_->GetPanel()->GetRoot(); n; n = n->GetNext())
      if (std::strcmp(n->GetDisplayName(), name) == 0) return n;
    return nullptr;
  }
  // A table with one class variable, activated.
  void activateClass() {
    // The test's own reference spans the broadcast, so a receiver that takes and drops one cannot
    // free the record early.
    DataInfo* info = new DataInfo(2, 1, 0, 3);
    info->AddRef();
    ASSERT_EQ(qemCBFBroadcast(BCV_DATA_CREATED, info), 1u);
    info->Release();
    Matrix* m = table()->GetMatrix();
    // Cells count from 1 and Set takes the column before the row. The values alternate by row: row
    // 1 gets 2, row 2 gets 1, row 3 gets 2, which makes two classes.
    for (ULONG col = 1; col <= m->GetCols(); ++col)
      for (ULONG r = 1; r <= m->GetRows(); ++r) m->Set(col, r, static_cast<float>(r % 2 + 1));
    ASSERT_TRUE(qemACActivate(1));
  }
  // Folds the two answers into one number: the state when the verb is known, -1 when it is not. A
  // verb that is merely disabled gives 0, so the two cases stay apart.
  int enabled(const char* verb) {
    int state = -1;
    return manager_->GetEnableState(verb, state) ? state : -1;
  }
  TApplication tapp_{"host", 0x6001};
  TDecoratedFrame* frame_ = nullptr;
  TMDIClient* client_ = nullptr;
  MvRibbon* ribbon_ = nullptr;
  MdiHost* mdi_ = nullptr;
  ObjectManager* manager_ = nullptr;
};

// A missing string becomes an empty one, because building a std::string from a null pointer is
// undefined.
std::string lang(unsigned number) { return SlvGetStr(number) ? SlvGetStr(number) : ""; }

// The manager's popup as the bridge's menu report prints it: kind and text of each line after
// the popup's own, up to the blank line that closes the popup.
std::vector<std::string> reportedPopup(MdiHost& host, MenuItemInfoBuf* items) {
  testkit::ScratchFolder folder("ommenu");
  const std::string path = folder.File("menu.txt");
  items->AddRef();  // the caller's reference outlives the host's
  host.SetAppMenuInfo(items);
  EXPECT_TRUE(host.ReportAppMenu(nullptr, path.c_str()));
  host.DestroyAppMenuInfo();
  std::ifstream in(path);
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // A carriage return left on the line would keep the closing blank line from ever being empty,
    // and the reader would run on past the popup.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t end = line.find_last_not_of(' ');
    line = end == std::string::npos ? "" : line.substr(0, end + 1);
    if (!inside) {
      // The popup's own line carries other fields before its title, so the title is matched as a
      // suffix. The length test must come first: the subtraction is unsigned and would wrap on a
      // line shorter than the title.
      inside = line.size() > lang(10600).size() && line.compare(line.size() - lang(10600).size(), std::string::npos, lang(10600)) == 0;
      continue;
    }
    if (line.empty()) break;
    std::istringstream fields(line);
    std::string id, order, position, kind, text;
    // The first three fields are read only to step over them. The text is the rest of the line,
    // because it may contain blanks; a separator has none and yields its kind alone.
    fields >> id >> order >> position >> kind;
    std::getline(fields, text);
    size_t start = text.find_first_not_of(' ');
    lines.push_back(kind + (start == std::string::npos ? "" : " " + text.substr(start)));
  }
  return lines;
}

TEST_F(ObjectManagerTest, MenuModelIsTheCommonItemsThenTheObjectsPopup) {
  ObjectManager& m = open();
  MenuItemInfoBuf* items = m.EnumMenuItems();
  MenuItemInfoBuf* common = qemGenCommonMenuItems();
  ASSERT_EQ(MenuItemCount(items), MenuItemCount(common) + 1);
  // The common items are generated a second time for comparison, so the test follows changes to
  // that list and pins only the popup after it.
  for (unsigned k = 0; k < MenuItemCount(common); ++k)
    EXPECT_EQ(MenuItemAt(items, k)->GetOrder(), MenuItemAt(common, k)->GetOrder()) << k;
  ReleaseMenuList(common);
  MenuItemInfo* popup = MenuItemAt(items, MenuItemCount(items) - 1);
  EXPECT_EQ(popup->GetKind(), MIK_Popup);
  EXPECT_EQ(popup->GetOrder(), 700u);
  EXPECT_EQ(popup->GetState(), 1);
  EXPECT_EQ(std::string(popup->GetItemText(nullptr)), lang(10600));
  MenuItemInfoBuf* sub = popup->GetPopupMenu();
  struct Row {
    MenuItemKind kind;
    const char* verb;
    unsigned order;
    unsigned text, hint;
    BYTE flags;
    WORD key;
  };
  // The expected popup, line by line. Separators have no verb and text number 0, which the loop
  // below uses to leave out their verb, key and string checks.
  const Row rows[] = {{MIK_Entry, "Find", 100, 10601, 10602, 9, 70},
                      {MIK_Entry, "Rename", 102, 10603, 10604, 9, 78},
                      {MIK_Sep, nullptr, 103, 0, 0, 0, 0},
                      {MIK_Entry, "ExpandTree", 104, 10605, 10606, 0, 0},
                      {MIK_Entry, "ContractTree", 105, 10607, 10608, 0, 0},
                      {MIK_Sep, nullptr, 106, 0, 0, 0, 0},
                      {MIK_Entry, "CreateCharts", 107, 10609, 10610, 0, 0}};
  ASSERT_EQ(MenuItemCount(sub), 7u);
  std::vector<std::string> report;
  for (unsigned k = 0; k < 7; ++k) {
    const Row& r = rows[k];
    MenuItemInfo* item = MenuItemAt(sub, k);
    EXPECT_EQ(item->GetKind(), r.kind) << k;
    EXPECT_EQ(item->GetOrder(), r.order) << k;
    // Builds the line in the form reportedPopup returns, so the model and the host's printed
    // report can be compared as a whole.
    report.push_back(MenuItemInfo::KindName(r.kind) + (r.text ? " " + lang(r.text) : std::string()));
    if (!r.verb) continue;
    EXPECT_STREQ(item->GetVerb(), r.verb);
    EXPECT_EQ(item->GetState(), -1) << k;
    EXPECT_EQ(item->GetAccelFlags(), r.flags);
    EXPECT_EQ(item->GetAccelKey(), r.key);
    EXPECT_FALSE(lang(r.text).empty()) << r.text;
    EXPECT_EQ(std::string(item->GetItemText(nullptr)), lang(r.text)) << k;
    EXPECT_EQ(std::string(item->GetItemHintText(nullptr)), lang(r.hint)) << k;
  }
  EXPECT_EQ(reportedPopup(*mdi_, items), report);
  ReleaseMenuList(items);
  EXPECT_STREQ(m.GetAppMenuName(), "OBJECT_MGR_MENU");
}

TEST_F(ObjectManagerTest, RibbonHoldsDragTreeButtonsAndHelpByPrecedence) {
  ObjectManager& m = open();
  LibraryState& library = qemLibraryState();
  // The test ends by setting this pointer back to null, which is only right if it was null at the
  // start.
  ASSERT_EQ(library.views, nullptr);
  library.views = new ViewSetManager;  // it supplies the drag and help buttons
  library.views->AddRef();
  RibbonGadgetInfoBuf* r = m.EnumRibbonGadgets();
  library.views->Release();
  library.views = nullptr;
  ASSERT_EQ(r->Size(), 7u);
  std::vector<ULONG> precedences;
  // The gadgets come out in rising precedence. The four at 20000, 20100, 90000 and 90100 exist
  // only with a view manager; without one, 7 - 4 = 3 remain, the separator and the two tree
  // buttons, as the activation test expects.
  for (unsigned k = 0; k < r->Size(); ++k) precedences.push_back(r->GetPrecedence(k));
  EXPECT_EQ(precedences, (std::vector<ULONG>{20000, 20100, 50000, 50600, 50650, 90000, 90100}));
  EXPECT_EQ(r->Get(2)->GetSeparatorWidth(), 6);
  EXPECT_STREQ(r->Get(3)->GetBitmapName(), "SLVM_LEFT");
  EXPECT_STREQ(r->Get(3)->GetVerb(), "ContractTree");
  EXPECT_STREQ(r->Get(4)->GetBitmapName(), "SLVM_RIGHT");
  EXPECT_STREQ(r->Get(4)->GetVerb(), "ExpandTree");
  // The list was never given a reference, so it is deleted outright and not released.
  delete r;
}

// CloseWindow is a request that the manager turns down. Tests that need the window gone call
// WindowClosing instead.
TEST_F(ObjectManagerTest, StaysOpenOnCloseRequests) {
  ObjectManager& m = open();
  m.CloseWindow();
  EXPECT_NE(m.GetTWindow(), nullptr);
  EXPECT_STREQ(m.GetCaption(), "Object Manager");
}

TEST_F(ObjectManagerTest, DeleteAsksAndNoKeepsEverything) {
  makeFile();
  ObjectManager& m = open();
  m.DeleteSelectedObjects();  // nothing selected: no box
  m.GetPanel()->SetCurrent(node("B"));
  // Making a node current does not select it; the space key does, and deletion works on the
  // selection.
  m.KeyDown(VK_SPACE);
  platform::QueueMessageBoxAnswer(IDNO);
  m.DoAction("DeleteSel", nullptr);
  EXPECT_NE(node("B"), nullptr);
  // The flag must be as it was before the call, also when the answer is No.
  EXPECT_FALSE(qemSilentDelete());
}

TEST_F(ObjectManagerTest, KeysMoveTheCurrentNodeAndSpaceToggles) {
  makeFile();  // visible: root, A, a1, a2, B, C
  ObjectManager& m = open();
  TreePanel* p = m.GetPanel();
  struct Case {
    const char* from;
    unsigned key;
    const char* to;
  };
  // The cases follow the visible order above: down and up step one line, right goes to the first
  // child, left to the parent, End to the last visible line and Home to the root.
  const Case cases[] = {{"a1", VK_DOWN, "a2"}, {"a1", VK_UP, "A"},   {"A", VK_RIGHT, "a1"},
                        {"a1", VK_LEFT, "A"},  {"A", VK_END, "C"},   {"C", VK_HOME, p->GetRoot()->GetDisplayName()}};
  for (const Case& c : cases) {
    p->SetCurrent(node(c.from));
    EXPECT_EQ(m.KeyDown(c.key), 1);
    ASSERT_NE(p->GetCurrentObject(), nullptr);
    EXPECT_STREQ(p->GetCurrentObject()->GetDisplayName(), c.to) << c.from << " key " << c.key;
  }
  // A result of 1 means the key was used; one the manager has no use for gives 0.
  EXPECT_EQ(m.KeyDown('Q'), 0);
  // Without Ctrl the host's selection clearing comes back to the manager, which clears the tree.
  p->SetCurrent(node("A"));
  m.KeyDown(VK_SPACE);
  p->SetCurrent(node("B"));
  m.KeyDown(VK_SPACE);
  EXPECT_FALSE(node("A")->isSelected());
  EXPECT_TRUE(node("B")->isSelected());
  // With Ctrl held the key only toggles the current node, so B, selected a moment ago, goes off.
  // The key is let up at once so that later input is not read as Ctrl input.
  platform::SetKeyDown(VK_CONTROL, true);
  m.KeyDown(VK_SPACE);
  platform::SetKeyDown(VK_CONTROL, false);
  EXPECT_FALSE(node("B")->isSelected());
}

TEST_F(ObjectManagerTest, DeleteOnYesAndSilentlyRestoresTheFlag) {
  makeFile();
  ObjectManager& m = open();
  m.GetPanel()->SetCurrent(node("C"));
  m.KeyDown(VK_SPACE);
  platform::QueueMessageBoxAnswer(IDYES);
  m.KeyDown(VK_DELETE);
  EXPECT_FALSE(qemSilentDelete());
  m.DoAction("COMMAND", nullptr);  // no record: nothing
  // The tree is examined only after a COMMAND that carries a record, since the same topic without
  // one does nothing.
  AppUpdateInfo keep{2, nullptr};
  m.DoAction("COMMAND", &keep);
  EXPECT_EQ(node("C"), nullptr);
  // The flag is now set beforehand and must still be set after the deletion. Together with the
  // first half this shows that the earlier value is restored, whichever it was, and not simply
  // cleared.
  qemSilentDeleteSet(true);
  m.GetPanel()->SetCurrent(node("B"));
  m.KeyDown(VK_SPACE);
  m.DoAction("DeleteSel", nullptr);  // no box queued: none is shown
  EXPECT_TRUE(qemSilentDelete());
  m.DoAction("COMMAND", &keep);
  EXPECT_EQ(node("B"), nullptr);
  qemSilentDeleteSet(false);
}

TEST_F(ObjectManagerTest, FindWalksTheVisibleTreeAndSelectTakesMatches) {
  makeFile();  // visible: root, A, a1, a2, B, C; a21 and b1 lie under closed branches
  ObjectManager& m = open();
  TreePanel* p = m.GetPanel();
  FindPack pack;
  pack.findText = "2";
  m.Find(pack);  // a first search starts at the top
  EXPECT_STREQ(p->GetCurrentObject()->GetDisplayName(), "a2");
  // With searched set, the search goes on after the current node instead of from the top. No
  // further visible name contains a 2, so the current node stays where it is.
  pack.searched = true;
  m.Find(pack);  // a21 is hidden
  EXPECT_STREQ(p->GetCurrentObject()->GetDisplayName(), "a2");
  pack.findText = "a";
  pack.forward = false;
  p->SetCurrent(node("a1"));
  EXPECT_FALSE(p->DoSearchRequest(pack));  // backward from a1 only A and the root, neither with "a"

  // A fresh forward search for every occurrence selects both a1 and a2 and leaves the last match
  // current.
  pack.forward = true;
  pack.searched = false;
  pack.allOccurrences = true;
  p->SetCurrent(node("A"));
  m.Select(pack);
  EXPECT_TRUE(node("a1")->isSelected());
  EXPECT_TRUE(node("a2")->isSelected());
  EXPECT_STREQ(p->GetCurrentObject()->GetDisplayName(), "a2");
  // A single selection that continues from A takes the next match, a1, and drops the earlier
  // selection, which is why a2 goes off.
  pack.allOccurrences = false;
  pack.searched = true;
  p->SetCurrent(node("A"));
  m.Select(pack);
  EXPECT_TRUE(node("a1")->isSelected());
  EXPECT_FALSE(node("a2")->isSelected());
  // A failed selection beeps once and leaves the existing selection alone.
  pack.findText = "zz";
  ULONG beeps = platform::MessageBeepCalls();
  m.Select(pack);
  EXPECT_EQ(platform::MessageBeepCalls(), beeps + 1);
  EXPECT_TRUE(node("a1")->isSelected());
}

// The step keeps the pointer, not a copy, so the text must live until the script has run. The
// callers pass literals.
platform::DialogStep typeName(const char* text) {
  return platform::DialogStep::Inspect([text](HWND dialog) { SetDlgItemText(dialog, 202, text); });
}

// Scripted through the dialog: Find twice, then Select with All Occurrences; a closed dialog
// leaves the text for FindAgain, which before any search opens the dialog.
TEST_F(ObjectManagerTest, FindDialogFindsThenSelectsAndFindAgainRepeats) {
  makeFile();
  ObjectManager& m = open();
  m.SetResModule(module_);
  TreePanel* p = m.GetPanel();
  using platform::DialogStep;
  // Emptied so that indexes 0 and 1 below mean the dialogs of this test.
  platform::ClearDialogRuns();
  platform::QueueDialogScript("FIND_DLG", {DialogStep::Click(208)});
  m.DoAction("FindAgain", nullptr);  // no search yet: the dialog opens
  ASSERT_EQ(platform::DialogRuns().size(), 1u);
  EXPECT_EQ(platform::DialogRuns()[0].templateName, "FIND_DLG");
  EXPECT_FALSE(platform::DialogRuns()[0].Control(9)->shown);
  EXPECT_FALSE(platform::DialogRuns()[0].Control(209)->enabled);

  std::vector<std::string> seen;
  // Captures the locals by reference, which holds because the dialog runs to its end inside
  // DoAction, before they go out of scope.
  auto current = [&](HWND) { seen.push_back(p->GetCurrentObject()->GetDisplayName()); };
  platform::QueueDialogScript("FIND_DLG", {DialogStep::Inspect([](HWND d) { SetDlgItemText(d, 201, "a"); }), DialogStep::Click(206), DialogStep::Inspect(current),
                                           DialogStep::Click(206), DialogStep::Inspect(current),
                                           DialogStep::Click(205), DialogStep::Click(207), DialogStep::Click(208)});
  // C is the last visible line. That the first Find still lands on a1 shows that a new search
  // starts at the top and not at the current node.
  p->SetCurrent(node("C"));
  m.DoAction("Find", nullptr);
  ASSERT_EQ(platform::DialogRuns().size(), 2u);
  // An empty list means that each scripted step could be carried out, so the names seen come from
  // real clicks.
  EXPECT_EQ(platform::DialogRuns()[1].failedSteps, std::vector<size_t>{});
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "a2"}));
  EXPECT_FALSE(node("a1")->isSelected());  // Select continued after a2: nothing more, so a beep
  // FindAgain has no dialog to pass through now. It repeats the kept text from the current node,
  // so from A it reaches a1.
  p->SetCurrent(node("A"));
  m.DoAction("FindAgain", nullptr);
  EXPECT_STREQ(p->GetCurrentObject()->GetDisplayName(), "a1");
}

TEST_F(ObjectManagerTest, RenameRefusesAColonThenRenamesThroughQem) {
  makeFile();
  ObjectManager& m = open();
  m.SetResModule(module_);
  m.GetPanel()->SetCurrent(node("A"));
  EXPECT_EQ(enabled("Rename"), 1);
  platform::ClearDialogRuns();
  // Answers the warning that the colon raises. The dialog stays open behind it, which is why one
  // script can press OK and then Cancel, and why a single run ending in IDCANCEL is expected.
  platform::QueueMessageBoxAnswer(IDOK);
  platform::QueueDialogScript("RENAMEOBJ_DLG", {typeName("a:b"), platform::DialogStep::Click(IDOK),
                                                platform::DialogStep::Click(IDCANCEL)});
  EXPECT_EQ(m.Rename(), 1);
  platform::MessageBoxRequest box = platform::LastMessageBoxRequest();
  EXPECT_EQ(box.caption, SlvGetStr(10009));
  EXPECT_EQ(box.text, SlvGetStr(10023));
  ASSERT_EQ(platform::DialogRuns().size(), 1u);
  EXPECT_EQ(platform::DialogRuns()[0].closingId, IDCANCEL);
  EXPECT_NE(node("A"), nullptr);

  platform::QueueDialogScript("RENAMEOBJ_DLG", {typeName("New"), platform::DialogStep::Click(IDOK)});
  EXPECT_EQ(m.Rename(), 1);
  EXPECT_EQ(node("A"), nullptr);
  EXPECT_NE(node("New"), nullptr);

  m.GetPanel()->SetCurrent(node("New"));
  // Nothing is typed, so the dialog hands back the name it opened with. That must pass, and not
  // count as a name already taken.
  platform::QueueDialogScript("RENAMEOBJ_DLG", {platform::DialogStep::Click(IDOK)});
  EXPECT_EQ(m.Rename(), 1);  // the same name
  EXPECT_NE(node("New"), nullptr);
}

// The zone list counts from 1. A null list gives no ids, because the loop tests the pointer before
// asking for a size.
std::vector<DropID> idsOf(DropZoneBuf* zones) {
  std::vector<DropID> ids;
  for (UINT k = 1; zones && k <= zones->Size(); ++k) ids.push_back((*zones)[k]->GetDropID());
  return ids;
}

// Keeps the registry's order, so comparing the result with idsOf checks the sequence as well as
// the contents.
std::vector<DropID> registered(DNDSetManager& registry) {
  std::vector<DropID> ids;
  for (DropZone* z = registry.TrueBegin(); z; z = registry.TrueNext()) ids.push_back(z->GetDropID());
  return ids;
}

// The posted mouse activation makes the manager the client's active child, whose activation
// installs its buttons and menu; the zones of the buttons before leave the registry.
TEST_F(ObjectManagerTest, ActivationInstallsRibbonAndMenuAndTheRibbonsDropZones) {
  makeFile();
  // Lives on this test's stack while the library state points at it, so the pointer is cleared
  // again at the end of the test.
  DNDSetManager registry;
  qemLibraryState().dropTargets = &registry;
  ribbon_->SetDropClass(100);
  RECT screen = mdi_->GetScreenRect();
  // Stands for the buttons of a window that was active earlier: one button whose drop class fits
  // the bar, so there is a zone that activation has to remove.
  auto* before = new RibbonGadgetInfoBuf;
  before->Add(new RibbonGadgetInfo(qemAppHInstance(), kContractGlyph, "Gone", 1, 0, 101), 1);
  ribbon_->SetInfo(before);
  DropZoneBuf* old = ribbon_->EnumDropZones(&screen);
  registry.AddDropTargets(old);
  // The ids are copied before the list is deleted, since they are needed once the zones themselves
  // have left the registry.
  std::vector<DropID> oldIds = idsOf(old);
  delete old;
  ASSERT_EQ(oldIds.size(), 2u);  // the class-101 button and the whole bar

  ObjectManager& m = open();
  EXPECT_EQ(client_->GetActiveMDIChild(), m.GetTWindow());
  ASSERT_EQ(mdi_->ribbons, 1);
  EXPECT_EQ(mdi_->menus, 1);
  EXPECT_EQ(qemGetActiveChart(), nullptr);
  ASSERT_NE(mdi_->ribbon, nullptr);
  EXPECT_EQ(ribbon_->GetInfo(), mdi_->ribbon);
  ASSERT_EQ(mdi_->ribbon->Size(), 3u);  // no views: the drag and help buttons come from them
  EXPECT_STREQ(mdi_->ribbon->Get(1)->GetVerb(), "ContractTree");
  EXPECT_STREQ(mdi_->ribbon->Get(2)->GetVerb(), "ExpandTree");
  ASSERT_NE(mdi_->menu, nullptr);
  MenuItemInfo* popup = MenuItemAt(mdi_->menu, MenuItemCount(mdi_->menu) - 1);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetOrder(), 700u);
  EXPECT_EQ(MenuItemCount(popup->GetPopupMenu()), 7u);

  // Enumerates the new bar afresh; the registry must hold just these zones. The count below then
  // makes sure that the old button's id did not simply turn up again among the new ones.
  DropZoneBuf* now = ribbon_->EnumDropZones(&screen);
  std::vector<DropID> want = idsOf(now);
  delete now;
  EXPECT_EQ(registered(registry), want);
  EXPECT_EQ(std::count(want.begin(), want.end(), oldIds[0]), 0);
  // The buttons carry their glyphs from the program's module.
  auto* left = dynamic_cast<TButtonGadget*>(mdi_->ribbon->Get(1)->GetGadget());
  ASSERT_NE(left, nullptr);
  EXPECT_NE(left->GetGlyph(), nullptr);

  m.Activated();
  EXPECT_EQ(mdi_->ribbons, 2);
  EXPECT_EQ(registered(registry), want) << "a second activation registers each zone once";
  qemLibraryState().dropTargets = nullptr;
}

// Each column of an arrow glyph: the rows of ink, read back from the registered bitmap.
std::vector<int> inkPerColumn(const char* name) {
  // Loads by resource name from the program's module, so this covers the registration of the glyph
  // as well as its pixels.
  HBITMAP bitmap = LoadBitmapA(qemHInstance(), name);
  EXPECT_NE(bitmap, HBITMAP(0)) << name;
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ was = SelectObject(dc, bitmap);
  std::vector<int> ink(kGlyphWidth, 0);
  for (int x = 0; x < kGlyphWidth; ++x)
    for (int y = 0; y < kGlyphHeight; ++y) {
      // Black counts as ink and light grey is the background; any other colour fails and reports
      // its position.
      COLORREF c = GetPixel(dc, x, y);
      if (c == RGB(0, 0, 0)) ++ink[x];
      else EXPECT_EQ(c, RGB(0xC0, 0xC0, 0xC0)) << name << " " << x << "," << y;
    }
  // GDI will not delete a bitmap that is still selected into a device context, so the original one
  // goes back first.
  SelectObject(dc, was);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return ink;
}

TEST_F(ObjectManagerTest, RibbonGlyphsPointTheirWayAndTheWindowCarriesItsIcons) {
  // From the tip the arrow widens by two rows a column, up to the glyph's full height.
  std::vector<int> left(kGlyphWidth, 0);
  // The tip is in column 4: k = 0 puts 1 row of ink there, k = 1 puts 3 in column 5, k = 2 puts 5
  // in column 6. With a height of 15 the last step would be k = 7, 15 rows in column 11.
  for (int k = 0; 2 * k + 1 <= kGlyphHeight; ++k) left[4 + k] = 2 * k + 1;
  // The right arrow is the mirror image, so the same counts are read from the other end.
  std::vector<int> right(left.rbegin(), left.rend());
  EXPECT_EQ(inkPerColumn("SLVM_LEFT"), left);
  EXPECT_EQ(inkPerColumn("SLVM_RIGHT"), right);

  EXPECT_TRUE(IsIconResourceRegistered(qemHInstance(), "IDI_OBJMAN"));
  EXPECT_TRUE(IsIconResourceRegistered(qemHInstance(), "IDI_OBJMAN_SM"));
  // The two names must lead to different icons, or the check of the drag icon below could not tell
  // the large one from the small one.
  EXPECT_NE(platform::FindIconResource(qemHInstance(), "IDI_OBJMAN"),
            platform::FindIconResource(qemHInstance(), "IDI_OBJMAN_SM"));
  ObjectManager& m = open();
  // A minimised window shows its large icon, which is also what a drag shows.
  EXPECT_EQ(static_cast<HICON>(SendMessage(m.GetWindowHandle(), WM_QUERYDRAGICON, 0, 0)),
            platform::FindIconResource(qemHInstance(), "IDI_OBJMAN"));
}

// The enable rules over states of the workspace and tree: each row is made on a fresh manager.
TEST_F(ObjectManagerTest, EnableStatesByVerbAndTree) {
  // The order of these verbs is the order of the columns in each row of states below.
  const char* const verbs[] = {"EditCopy", "Rename",     "Find",        "FindAgain",    "DeleteSel",
                               "CreateCharts", "NoClass", "ExpandTree", "ContractTree", "NewFullDataSet"};
  // A becomes the current node with the flags given, and is selected when deletable or displayable.
  auto onA = [this](bool rename, bool del, bool display) {
    // All three flags are set every time. The object belongs to the workspace and outlives the
    // managers, so a flag left alone would carry over from an earlier row.
    OmObject* a = node("A");
    a->GetSrcObject()->SetCanRename(rename);
    a->GetSrcObject()->SetCanDelete(del);
    a->GetSrcObject()->SetCanDisplay(display);
    manager_->GetPanel()->SetCurrent(a);
    if (del || display) a->SetSelect();
  };
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::vector<int> states;
  };
  // Each row lists the answers in verb order. For the deletable selection, {1, 0, 1, 1, 1, 0, 0,
  // 1, 1, 0}, the fifth entry turns DeleteSel on while the second keeps Rename off. The row with
  // an active class stands last because nothing in the loop deactivates the class, and later rows
  // would show NoClass enabled.
  const Case cases[] = {
      {"a tree, current not renamable", [&] { onA(false, false, false); }, {1, 0, 1, 1, 0, 0, 0, 1, 1, 0}},
      {"renamable current", [&] { onA(true, false, false); }, {1, 1, 1, 1, 0, 0, 0, 1, 1, 0}},
      {"deletable selection", [&] { onA(false, true, false); }, {1, 0, 1, 1, 1, 0, 0, 1, 1, 0}},
      {"displayable selection", [&] { onA(false, false, true); }, {1, 0, 1, 1, 0, 1, 0, 1, 1, 0}},
      {"new sets permitted", [&] { qemLibraryState().newXclPermitted = true; }, {1, 0, 1, 1, 0, 0, 0, 1, 1, 1}},
      {"fully open", [&] { manager_->OpenToLevel(manager_->GetMaxDepth()); }, {1, 0, 1, 1, 0, 0, 0, 0, 1, 0}},
      // The root is always open, so its children count as open levels and contracting stays on.
      {"only the root open", [&] { manager_->OpenToLevel(1); }, {1, 0, 1, 1, 0, 0, 0, 1, 1, 0}},
      {"an active class", [&] { activateClass(); }, {1, 0, 1, 1, 0, 0, 1, 1, 1, 0}},
  };
  // Collects the ten answers before comparing, so a failure prints the whole row with the name of
  // its case.
  auto check = [&](const char* what, const std::vector<int>& want) {
    std::vector<int> got;
    for (const char* v : verbs) got.push_back(enabled(v));
    EXPECT_EQ(got, want) << what;
  };
  qemLibraryState().newXclPermitted = false;  // earlier tests of the process may have left it set
  {
    // Without a host application the manager makes no window, so it has no tree.
    qemSetApplication(nullptr);
    ObjectManager windowless(nullptr, module_, 0, 0, 100, 100);
    qemSetApplication(mdi_);
    // enabled() asks through manager_, so the local manager is lent to it for this one check. The
    // pointer is cleared before the block ends, so TearDown never sees an object that is gone.
    manager_ = &windowless;
    check("no tree", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    manager_ = nullptr;
  }
  // The workspace is still empty here, so the root has no branches and neither expanding nor
  // contracting is possible.
  open();
  check("the root alone", {1, 0, 1, 1, 0, 0, 0, 0, 0, 0});
  manager_->WindowClosing();
  makeFile();
  for (const Case& c : cases) {
    // Reset for each row, or the permission granted by one would enable NewFullDataSet in those
    // after it.
    qemLibraryState().newXclPermitted = false;
    open();
    c.prepare();
    check(c.what, c.states);
    manager_->WindowClosing();
    manager_ = nullptr;
  }
  open();
  EXPECT_EQ(enabled("NoSuchVerb"), -1);
  EXPECT_EQ(enabled("rename"), -1) << "verbs match case and all";
  EXPECT_EQ(enabled(nullptr), -1);
  qemLibraryState().newXclPermitted = false;
}

// The menu and ribbon queries of the enable layer go quiet while the manager is minimised.
TEST_F(ObjectManagerTest, AMinimisedManagerAnswersNoMenuOrRibbonQuery) {
  makeFile();
  ObjectManager& m = open();
  MenuItemInfoBuf* items = m.EnumMenuItems();
  mdi_->SetAppMenuInfo(items);  // the host's now
  MenuItemInfo* find = mdi_->GetMenuItem("Find");
  ASSERT_NE(find, nullptr);
  // The manager's menu query takes an id, so the item gets a known one by hand for the query to
  // lead back to Find.
  find->SetMenuID(4242);
  // Ribbon commands count up from the first by position in the gadget list: the separator takes 0,
  // contract 1 and expand 2. The assertion below guards this against a change in the list.
  const int contract = kRibbonFirstCommand + 1, expand = kRibbonFirstCommand + 2;
  ASSERT_STREQ(ribbon_->GetVerb(contract), "ContractTree");
  EXPECT_EQ(m.GetMenuEnabled(4242), 1);
  // Ids that belong to no item are answered with 0.
  EXPECT_EQ(m.GetMenuEnabled(0), 0);
  EXPECT_EQ(m.GetMenuEnabled(0xFFFFFFFFu), 0);
  m.EnableRibbonItem(contract);
  EXPECT_TRUE(ribbon_->isButtonEnabled(contract));

  ShowWindow(m.GetWindowHandle(), SW_SHOWMINIMIZED);
  ASSERT_TRUE(IsIconic(m.GetWindowHandle()));
  EXPECT_EQ(m.GetMenuEnabled(4242), 0);
  // Uses expand because that button has not been enabled yet. Contract already is, and would look
  // the same whether the query was ignored or answered.
  m.EnableRibbonItem(expand);
  EXPECT_FALSE(ribbon_->isButtonEnabled(expand));
  ShowWindow(m.GetWindowHandle(), SW_RESTORE);
  m.EnableRibbonItem(expand);
  EXPECT_TRUE(ribbon_->isButtonEnabled(expand));
  mdi_->DestroyAppMenuInfo();
}

// Characters and function keys go to the host's accelerators first; what it translates is
// consumed and moves nothing.
TEST_F(ObjectManagerTest, KeysReachTheHostsAcceleratorsFirst) {
  makeFile();
  ObjectManager& m = open();
  TreePanel* p = m.GetPanel();
  p->SetCurrent(node("A"));
  // Sends one text event straight to the manager, passing over the window's messages, and returns
  // whether it was consumed.
  auto send = [&](ULONG kind, ULONG key) {
    MvTextEvent e;
    e.kind = kind;
    e.key = key;
    return m.TextEvt(e);
  };
  platform::SetKeyDown(VK_CONTROL, true);
  // The table lists the key as the letter F with Ctrl, so a match also shows that the control
  // character is turned back into its letter: 6 + 64 = 70, which is F.
  EXPECT_EQ(send(kTextChar, 'F' - 64), 1);  // Ctrl+F arrives as character 6
  platform::SetKeyDown(VK_CONTROL, false);
  EXPECT_EQ(send(kTextKeyDown, VK_F5), 1);
  EXPECT_EQ(mdi_->commands, (std::vector<unsigned>{100, 200}));
  EXPECT_EQ(send(kTextChar, 'x'), 0);  // not an accelerator
  EXPECT_EQ(send(kTextKeyDown, VK_F4), 0);
  EXPECT_EQ(mdi_->commands, (std::vector<unsigned>{100, 200, 0, 0}));
  EXPECT_STREQ(p->GetCurrentObject()->GetDisplayName(), "A");
  EXPECT_EQ(send(kTextKeyDown, VK_DOWN), 1);  // a plain key down is the manager's own
  // The count is still 4, so the arrow key was never offered to the host.
  EXPECT_EQ(mdi_->commands.size(), 4u);
  EXPECT_STREQ(p->GetCurrentObject()->GetDisplayName(), "a1");
  EXPECT_EQ(send(kTextKeyUp, VK_DOWN), 0);
}

// A page is the panel's client height over the line pitch, plus one line.
TEST_F(ObjectManagerTest, PageKeysMoveByThePanelsPage) {
  makeFile();
  ObjectManager& m = open();
  TreePanel* p = m.GetPanel();
  // The visible lines by index, so that a page can be added to or taken from a position.
  const std::vector<std::string> lines = {p->GetRoot()->GetDisplayName(), "A", "a1", "a2", "B", "C"};
  // Measured between two neighbouring lines, so the test does not depend on the font in use.
  const int pitch = p->LineRect(node("a1")).top - p->LineRect(node("A")).top;
  ASSERT_GT(pitch, 0);
  RECT frame{}, client{};
  GetWindowRect(m.GetWindowHandle(), &frame);
  GetClientRect(m.GetWindowHandle(), &client);
  // The height of the window's borders and caption, which has to be added to get a wanted client
  // height.
  const int extra = (frame.bottom - frame.top) - client.bottom;
  // Leaves two and a half lines of client area. With a pitch of 16 that is 40 pixels, and 40 / 16
  // + 1 gives a page of 3: page down from A, index 1, reaches B at index 4, and page up from C,
  // index 5, reaches a1 at index 2.
  MoveWindow(m.GetWindowHandle(), 0, 0, 300, extra + 2 * pitch + pitch / 2, TRUE);
  drain();
  RECT panel{};
  GetClientRect(p->GetHandle(), &panel);
  const int page = panel.bottom / pitch + 1;
  // The page is computed from the panel's real height, so it is bounded here: above 4, the move
  // down from A would index past the end of the six lines.
  ASSERT_GE(page, 2);
  ASSERT_LE(page, 4);
  p->SetCurrent(node("A"));
  EXPECT_EQ(m.KeyDown(VK_NEXT), 1);
  EXPECT_EQ(p->GetCurrentObject()->GetDisplayName(), lines[1 + page]) << "page " << page;
  p->SetCurrent(node("C"));
  EXPECT_EQ(m.KeyDown(VK_PRIOR), 1);
  EXPECT_EQ(p->GetCurrentObject()->GetDisplayName(), lines[5 - page]) << "page " << page;
}

TEST_F(ObjectManagerTest, ASelectionWithNothingDeletableShowsTheStopBoxAndDeletesNothing) {
  makeFile();
  ObjectManager& m = open();
  OmObject* b = node("B");
  m.GetPanel()->SetCurrent(b);
  m.KeyDown(VK_SPACE);
  // Cleared only after the node has been selected, so the selection is not empty. That is what
  // sets this case apart from deleting with nothing selected, which shows no box at all.
  b->GetSrcObject()->SetCanDelete(false);
  platform::QueueMessageBoxAnswer(IDOK);
  m.DoAction("DeleteSel", nullptr);
  platform::MessageBoxRequest box = platform::LastMessageBoxRequest();
  EXPECT_EQ(box.caption, lang(10009));
  EXPECT_EQ(box.text, lang(10015));
  EXPECT_NE(qemXSMGet(B), nullptr);
  EXPECT_FALSE(qemSilentDelete());
}

TEST_F(ObjectManagerTest, ANameQemRefusesShowsTheWarningAndRenameAnswersZero) {
  makeFile();
  ObjectManager& m = open();
  m.SetResModule(module_);
  m.GetPanel()->SetCurrent(node("A"));
  platform::QueueMessageBoxAnswer(IDOK);
  platform::QueueDialogScript("RENAMEOBJ_DLG", {typeName("B"), platform::DialogStep::Click(IDOK)});
  // The colon is refused while the dialog is open, but a taken name only after OK has closed it,
  // so the script needs no Cancel. This refusal gives 0, whereas a cancelled dialog gives 1.
  EXPECT_EQ(m.Rename(), 0);  // B is taken
  platform::MessageBoxRequest box = platform::LastMessageBoxRequest();
  EXPECT_EQ(box.caption, lang(10008));
  EXPECT_EQ(box.text, lang(10124));
  EXPECT_NE(node("A"), nullptr);
}

TEST_F(ObjectManagerTest, AResizeStoresThePlacementTheNextManagerOpensAt) {
  // Keeps the preference store of this test in a folder of its own.
  testkit::ScratchFolder prefs("omprefs");
  WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", prefs.Path().c_str(), "Morvenhale.ini");
  UserPref* store = new UserPref;
  store->AddRef();
  qemLibraryState().prefs = store;
  ObjectManager& m = open();
  MoveWindow(m.GetWindowHandle(), 40, 10, 250, 200, TRUE);
  drain();
  // The panel follows the window: it covers the new client area.
  RECT client{}, panel{};
  GetClientRect(m.GetWindowHandle(), &client);
  GetWindowRect(m.GetPanel()->GetHandle(), &panel);
  EXPECT_EQ(panel.right - panel.left, client.right - client.left);
  EXPECT_EQ(panel.bottom - panel.top, client.bottom - client.top);
  // Windows requires the structure's length to be filled in before a placement is asked for.
  WINDOWPLACEMENT stored{};
  stored.length = sizeof stored;
  ASSERT_TRUE(qemUserPrefWindPlaceGet("Solvarine", "Object Manager", &stored));
  // A placement stores edges and not a size: 40 + 250 = 290 on the right and 10 + 200 = 210 at the
  // bottom.
  const RECT want{40, 10, 290, 210};
  EXPECT_EQ((std::vector<LONG>{stored.rcNormalPosition.left, stored.rcNormalPosition.top,
                               stored.rcNormalPosition.right, stored.rcNormalPosition.bottom}),
            (std::vector<LONG>{want.left, want.top, want.right, want.bottom}));
  m.WindowClosing();
  ObjectManager& again = open();
  WINDOWPLACEMENT now{};
  now.length = sizeof now;
  ASSERT_TRUE(GetWindowPlacement(again.GetWindowHandle(), &now));
  EXPECT_EQ((std::vector<LONG>{now.rcNormalPosition.left, now.rcNormalPosition.top, now.rcNormalPosition.right,
                               now.rcNormalPosition.bottom}),
            (std::vector<LONG>{want.left, want.top, want.right, want.bottom}));
  // Closed here and not in TearDown, so that the manager is gone before the store it works with is
  // released.
  again.WindowClosing();
  manager_ = nullptr;
  store->Release();
  qemLibraryState().prefs = nullptr;
}

TEST_F(ObjectManagerTest, NoClassDeactivatesTheClassAndDisablesItsItem) {
  activateClass();
  ObjectManager& m = open();
  // The manager's own popup has no such entry, so a list with just this item is handed to the
  // host.
  auto* items = new MenuItemInfoBuf(0, 0, 1);
  AppendMenuItem(items, new MenuItemInfo("No class", "NoClass", 10, kMenuDynamicId, 1, 0, 0));
  mdi_->SetAppMenuInfo(items);
  // Establishes that the item starts enabled, so the 0 further down can only come from the action.
  ASSERT_EQ(mdi_->GetMenuItemEnableState("NoClass"), 1);
  m.DoAction("NoClass", nullptr);
  EXPECT_EQ(qemACGet(), 0u);
  EXPECT_EQ(mdi_->GetMenuItemEnableState("NoClass"), 0);
  mdi_->DestroyAppMenuInfo();
}

TEST_F(ObjectManagerTest, WindowClosingTakesTheWindowAndThePanelWithIt) {
  makeFile();
  ObjectManager& m = open();
  m.SetInfoFont(new Font(0, 0, 0, 11, 0, 1));
  // The handles are copied first, because nothing may be asked of the manager once it has closed.
  HWND window = m.GetWindowHandle(), panel = m.GetPanel()->GetHandle();
  ASSERT_TRUE(IsWindow(window) && IsWindow(panel));
  m.WindowClosing();  // the font, the panel and its nodes go too, which the leak check sees
  manager_ = nullptr;
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(IsWindow(panel));
  EXPECT_EQ(client_->GetActiveMDIChild(), nullptr);
}

// Charts open as MDI children of the test's client, through the chart set and its receptor.
NewViewServer noViews(ULONG, MvPlot*) { return NewViewServer{}; }

// Adds a chart set and its receptor, subscribed to the library's hub, so that a drop can open real
// charts. Plots are built with a view factory that supplies no views.
class ObjectManagerChartsTest : public ObjectManagerTest {
 protected:
  // The factory in place before the test, put back by TearDown because the setting is shared by
  // the process.
  ViewFactory keptFactory = nullptr;
  void SetUp() override {
    ObjectManagerTest::SetUp();
    keptFactory = qemVSMSetViewFactory(noViews);  // plots without views always build
    LibraryState& s = qemLibraryState();
    s.chartSet = new ChartSetManager(10, 10);
    s.chartSet->AddRef();
    s.chartReceptor = new CSMReceptor(s.chartSet);
    s.chartReceptor->AddRef();
    s.chartReceptor->Subscribe(s.hub);
  }
  // The charts are closed while the MDI client that is their parent still exists; the base
  // TearDown, which deletes it, therefore runs last.
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    s.activeChart = nullptr;
    s.chartSet->CloseAllCharts(kCloseAllCharts);
    s.chartSet->Release();
    qemVSMSetViewFactory(keptFactory);
    s.chartSet = nullptr;
    s.chartReceptor->Release();
    s.chartReceptor = nullptr;
    ObjectManagerTest::TearDown();
  }
  // A table, a set over it and a result of the set with a plot of its scores per title.
  ULONG makeResultWithPlots(const std::vector<std::string>& titles) {
    DataInfo* info = new DataInfo(2, 0, 1, 3);
    info->AddRef();
    // EXPECT and not ASSERT, because a fatal assertion can only return from a void function and
    // this one returns a handle.
    EXPECT_EQ(qemCBFBroadcast(BCV_DATA_CREATED, info), 1u);
    info->Release();
    Datum* main = new Datum(new Vector(1, 0), "MainData");  // where combined plots are filed
    MvName* mainName = new MvName("MainData", 0);
    mainName->AddRef();
    EXPECT_NE(qemDSMAdd(main, main->GetData(), mainName), kNoHandle);
    mainName->Release();
    ULONG set = makeSet("set", true);
    Datum* result = qemDSMGet(makeResult(set, "R", true));
    result->Add(new Vector(3, 0), "Scores");
    for (const std::string& title : titles) {
      ViewInfo* view = new ViewInfo(2);
      view->AddRef();
      PlotInfo* plot = new PlotInfo(4, 2, view, set);
      plot->AddRef();
      plot->SetOMDisplay(title.c_str(), kBitmapChart);
      // The naming, data and commit calls below take no plot, so they depend on the one added
      // here. The local references can be dropped at once because the stack holds the plot by
      // then.
      EXPECT_TRUE(qemPDStackAdd(plot));
      plot->Release();
      view->Release();
      EXPECT_TRUE(qemPDStackSetNameParts(title.c_str(), nullptr, nullptr));
      EXPECT_TRUE(qemPDStackSetDataDatum(result, "Scores", nullptr));
      EXPECT_NE(qemPDStackCommit(result), nullptr);
    }
    return set;
  }
  std::vector<MvChart*> charts() const { return qemLibraryState().chartSet->Charts(); }
};

// Two plots handed to the drop handler as a drop on the client open one chart of both, as a
// drop of them there does.
TEST_F(ObjectManagerChartsTest, CreateChartsOpensTheSelectedPlotsInAChartOnTheClient) {
  makeResultWithPlots({"first", "second"});
  ObjectManager& m = open();
  // Plots lie deep in the tree, so it is opened fully before node() looks for them by title.
  m.OpenToLevel(m.GetMaxDepth());
  m.DoAction("CreateCharts", nullptr);  // nothing selected
  EXPECT_TRUE(charts().empty());
  std::vector<ULONG> selected;
  for (const char* title : {"first", "second"}) {
    OmObject* plot = node(title);
    ASSERT_NE(plot, nullptr) << title;
    plot->SetSelect();
    // The handles are kept because the chart shows copies. The originals are fetched by handle
    // later, to compare titles.
    selected.push_back(plot->GetSrcObject()->GetObjectID()->GetDataHandle());
  }
  EXPECT_EQ(enabled("CreateCharts"), 1);
  m.DoAction("CreateCharts", nullptr);
  ASSERT_EQ(charts().size(), 1u);
  MvChart* chart = charts()[0];
  EXPECT_EQ(GetParent(chart->GetWindowHandle()), client_->GetHandle());
  // The chart shows its own copies of the selected descriptors, titled as they are.
  auto title = [](MvPlot& plot) {
    MvName* t = plot.GenPlotWindowTitle();
    std::string text = t && t->Text() ? t->Text() : "";
    if (t) t->Release();
    return text;
  };
  std::vector<std::string> shown, titles;
  for (ULONG k = 0; k < chart->GetRootPlot()->NumSubPlots(); ++k) shown.push_back(title(*chart->GetRootPlot()->GetSubPlot(k)));
  for (ULONG h : selected) {
    // Wraps the original descriptor in a temporary plot, so that both titles are produced by the
    // same code.
    MvPlot original(kPlotSingle, qemDSMGet(h));
    titles.push_back(title(original));
  }
  // The comparison is ordered, so the chart must hold the plots in the order they were selected.
  EXPECT_EQ(shown, titles);
  EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
