#include "solvarine/objman/object_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/owl/decorated_frame.h"
#include "platform/owl/mdi.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/message_beep.h"
#include "platform/user/message_box.h"
#include "qem/charts/charts_functions.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_state.h"
#include "qem/views/view_set_manager.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/objman/find_pack.h"
#include "solvarine/objman/tests/tree_fixture.h"

namespace {

// A frame with an MDI client and a host that records what the manager installs and hands the
// selection clearing back to the manager, as the callback object does.
class MdiHost : public MvApplication {
 public:
  MdiHost(TApplication* app, TDecoratedFrame* frame, HWND client) : MvApplication(app, frame, nullptr, client) {}
  void UpdateRibbon(RibbonGadgetInfoBuf* info) override {
    ++ribbons;
    (void)info;
  }
  void UpdateMenu(MenuItemInfoBuf* items) override {
    ++menus;
    (void)items;
  }
  void Update(char* topic, AppUpdateInfo* info) override {
    if (manager && topic) manager->DoAction(topic, info);
  }
  ObjectManager* manager = nullptr;
  int ribbons = 0;
  int menus = 0;
};

class ObjectManagerTest : public omtest::TreeFixture {
 protected:
  void SetUp() override {
    TreeFixture::SetUp();
    frame_ = new TDecoratedFrame(nullptr, "frame", nullptr, false, &tapp_);
    ASSERT_TRUE(frame_->Create());
    client_ = new TMDIClient(frame_);
    ASSERT_TRUE(client_->Create());
    frame_->SetClientWindow(client_);
    tapp_.SetMainWindow(frame_);
    mdi_ = new MdiHost(&tapp_, frame_, client_->GetHandle());
    qemSetApplication(mdi_);
  }
  void TearDown() override {
    if (manager_ && manager_->GetTWindow()) manager_->WindowClosing();
    qemSetApplication(nullptr);
    delete mdi_;
    delete client_;
    delete frame_;
    platform::ClearMessageBoxAnswers();
    TreeFixture::TearDown();
  }
  ObjectManager& open() {
    manager_ = new ObjectManager(nullptr, module_, 0, 0, 360, 300);
    mdi_->manager = manager_;
    drain();
    return *manager_;
  }
  OmObject* node(const char* name) {
    for (OmObject* n = manager_->GetPanel()->GetRoot(); n; n = n->GetNext())
      if (std::strcmp(n->GetDisplayName(), name) == 0) return n;
    return nullptr;
  }
  int enabled(const char* verb) {
    int state = -1;
    return manager_->GetEnableState(verb, state) ? state : -1;
  }
  TApplication tapp_{"host", 0x6001};
  TDecoratedFrame* frame_ = nullptr;
  TMDIClient* client_ = nullptr;
  MdiHost* mdi_ = nullptr;
  ObjectManager* manager_ = nullptr;
};

TEST_F(ObjectManagerTest, MenuModelIsTheCommonItemsThenTheObjectsPopup) {
  ObjectManager& m = open();
  MenuItemInfoBuf* items = m.EnumMenuItems();
  MenuItemInfoBuf* common = qemGenCommonMenuItems();
  ASSERT_EQ(MenuItemCount(items), MenuItemCount(common) + 1);
  ReleaseMenuList(common);
  MenuItemInfo* popup = MenuItemAt(items, MenuItemCount(items) - 1);
  EXPECT_EQ(popup->GetKind(), MIK_Popup);
  EXPECT_EQ(popup->GetOrder(), 700u);
  MenuItemInfoBuf* sub = popup->GetPopupMenu();
  struct Row {
    MenuItemKind kind;
    const char* verb;
    unsigned order;
    BYTE flags;
    WORD key;
  };
  const Row rows[] = {{MIK_Entry, "Find", 100, 9, 70},        {MIK_Entry, "Rename", 102, 9, 78},
                      {MIK_Sep, nullptr, 103, 0, 0},          {MIK_Entry, "ExpandTree", 104, 0, 0},
                      {MIK_Entry, "ContractTree", 105, 0, 0}, {MIK_Sep, nullptr, 106, 0, 0},
                      {MIK_Entry, "CreateCharts", 107, 0, 0}};
  ASSERT_EQ(MenuItemCount(sub), 7u);
  for (unsigned k = 0; k < 7; ++k) {
    MenuItemInfo* item = MenuItemAt(sub, k);
    EXPECT_EQ(item->GetKind(), rows[k].kind) << k;
    EXPECT_EQ(item->GetOrder(), rows[k].order) << k;
    if (rows[k].verb) {
      EXPECT_STREQ(item->GetVerb(), rows[k].verb);
      EXPECT_EQ(item->GetAccelFlags(), rows[k].flags);
      EXPECT_EQ(item->GetAccelKey(), rows[k].key);
    }
  }
  ReleaseMenuList(items);
  EXPECT_STREQ(m.GetAppMenuName(), "OBJECT_MGR_MENU");
}

TEST_F(ObjectManagerTest, RibbonHoldsDragTreeButtonsAndHelpByPrecedence) {
  ObjectManager& m = open();
  LibraryState& library = qemLibraryState();
  ASSERT_EQ(library.views, nullptr);
  library.views = new ViewSetManager;  // it supplies the drag and help buttons
  library.views->AddRef();
  RibbonGadgetInfoBuf* r = m.EnumRibbonGadgets();
  library.views->Release();
  library.views = nullptr;
  ASSERT_EQ(r->Size(), 7u);
  std::vector<ULONG> precedences;
  for (unsigned k = 0; k < r->Size(); ++k) precedences.push_back(r->GetPrecedence(k));
  EXPECT_EQ(precedences, (std::vector<ULONG>{20000, 20100, 50000, 50600, 50650, 90000, 90100}));
  EXPECT_EQ(r->Get(2)->GetSeparatorWidth(), 6);
  EXPECT_STREQ(r->Get(3)->GetBitmapName(), "SLVM_LEFT");
  EXPECT_STREQ(r->Get(3)->GetVerb(), "ContractTree");
  EXPECT_STREQ(r->Get(4)->GetBitmapName(), "SLVM_RIGHT");
  EXPECT_STREQ(r->Get(4)->GetVerb(), "ExpandTree");
  delete r;
}

TEST_F(ObjectManagerTest, ActivationInstallsRibbonAndMenu) {
  makeFile();
  ObjectManager& m = open();
  ASSERT_NE(m.GetWindowHandle(), 0u);
  ASSERT_NE(m.GetPanel(), nullptr);
  int ribbons = mdi_->ribbons, menus = mdi_->menus;
  m.Activated();
  EXPECT_EQ(mdi_->ribbons, ribbons + 1);
  EXPECT_EQ(mdi_->menus, menus + 1);
  EXPECT_EQ(m.CanClose(), 0);
}

TEST_F(ObjectManagerTest, StaysOpenOnCloseRequests) {
  ObjectManager& m = open();
  m.CloseWindow();
  EXPECT_NE(m.GetTWindow(), nullptr);
  EXPECT_STREQ(m.GetCaption(), "Object Manager");
}

TEST_F(ObjectManagerTest, EnableStatesFollowTheTree) {
  makeFile();
  ObjectManager& m = open();
  EXPECT_EQ(enabled("EditCopy"), 1);
  EXPECT_EQ(enabled("Find"), 1);
  EXPECT_EQ(enabled("NoSuchVerb"), -1);
  EXPECT_EQ(enabled(nullptr), -1);
  EXPECT_EQ(enabled("DeleteSel"), 0);
  m.GetPanel()->SetCurrent(node("A"));
  m.KeyDown(VK_SPACE);
  EXPECT_EQ(enabled("DeleteSel"), 1);
  m.DoAction("ClearAllSelections", nullptr);
  EXPECT_EQ(enabled("DeleteSel"), 0);
}

TEST_F(ObjectManagerTest, DeleteAsksAndNoKeepsEverything) {
  makeFile();
  ObjectManager& m = open();
  m.DeleteSelectedObjects();  // nothing selected: no box
  m.GetPanel()->SetCurrent(node("B"));
  m.KeyDown(VK_SPACE);
  platform::QueueMessageBoxAnswer(IDNO);
  m.DoAction("DeleteSel", nullptr);
  EXPECT_NE(node("B"), nullptr);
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
  const Case cases[] = {{"a1", VK_DOWN, "a2"}, {"a1", VK_UP, "A"},   {"A", VK_RIGHT, "a1"},
                        {"a1", VK_LEFT, "A"},  {"A", VK_END, "C"},   {"C", VK_HOME, p->GetRoot()->GetDisplayName()}};
  for (const Case& c : cases) {
    p->SetCurrent(node(c.from));
    EXPECT_EQ(m.KeyDown(c.key), 1);
    ASSERT_NE(p->GetCurrentObject(), nullptr);
    EXPECT_STREQ(p->GetCurrentObject()->GetDisplayName(), c.to) << c.from << " key " << c.key;
  }
  EXPECT_EQ(m.KeyDown('Q'), 0);
  // Without Ctrl the host's selection clearing comes back to the manager, which clears the tree.
  p->SetCurrent(node("A"));
  m.KeyDown(VK_SPACE);
  p->SetCurrent(node("B"));
  m.KeyDown(VK_SPACE);
  EXPECT_FALSE(node("A")->isSelected());
  EXPECT_TRUE(node("B")->isSelected());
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
  AppUpdateInfo keep{2, nullptr};
  m.DoAction("COMMAND", &keep);
  EXPECT_EQ(node("C"), nullptr);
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
  pack.searched = true;
  m.Find(pack);  // a21 is hidden
  EXPECT_STREQ(p->GetCurrentObject()->GetDisplayName(), "a2");
  pack.findText = "a";
  pack.forward = false;
  p->SetCurrent(node("a1"));
  EXPECT_FALSE(p->DoSearchRequest(pack));  // backward from a1 only A and the root, neither with "a"

  pack.forward = true;
  pack.searched = false;
  pack.allOccurrences = true;
  p->SetCurrent(node("A"));
  m.Select(pack);
  EXPECT_TRUE(node("a1")->isSelected());
  EXPECT_TRUE(node("a2")->isSelected());
  EXPECT_STREQ(p->GetCurrentObject()->GetDisplayName(), "a2");
  pack.allOccurrences = false;
  pack.searched = true;
  p->SetCurrent(node("A"));
  m.Select(pack);
  EXPECT_TRUE(node("a1")->isSelected());
  EXPECT_FALSE(node("a2")->isSelected());
  pack.findText = "zz";
  ULONG beeps = platform::MessageBeepCalls();
  m.Select(pack);
  EXPECT_EQ(platform::MessageBeepCalls(), beeps + 1);
  EXPECT_TRUE(node("a1")->isSelected());
}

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
  platform::ClearDialogRuns();
  platform::QueueDialogScript("FIND_DLG", {DialogStep::Click(208)});
  m.DoAction("FindAgain", nullptr);  // no search yet: the dialog opens
  ASSERT_EQ(platform::DialogRuns().size(), 1u);
  EXPECT_EQ(platform::DialogRuns()[0].templateName, "FIND_DLG");
  EXPECT_FALSE(platform::DialogRuns()[0].Control(9)->shown);
  EXPECT_FALSE(platform::DialogRuns()[0].Control(209)->enabled);

  std::vector<std::string> seen;
  auto current = [&](HWND) { seen.push_back(p->GetCurrentObject()->GetDisplayName()); };
  platform::QueueDialogScript("FIND_DLG", {DialogStep::Inspect([](HWND d) { SetDlgItemText(d, 201, "a"); }), DialogStep::Click(206), DialogStep::Inspect(current),
                                           DialogStep::Click(206), DialogStep::Inspect(current),
                                           DialogStep::Click(205), DialogStep::Click(207), DialogStep::Click(208)});
  p->SetCurrent(node("C"));
  m.DoAction("Find", nullptr);
  ASSERT_EQ(platform::DialogRuns().size(), 2u);
  EXPECT_EQ(platform::DialogRuns()[1].failedSteps, std::vector<size_t>{});
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "a2"}));
  EXPECT_FALSE(node("a1")->isSelected());  // Select continued after a2: nothing more, so a beep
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
  platform::QueueDialogScript("RENAMEOBJ_DLG", {platform::DialogStep::Click(IDOK)});
  EXPECT_EQ(m.Rename(), 1);  // the same name
  EXPECT_NE(node("New"), nullptr);
}

}  // namespace
