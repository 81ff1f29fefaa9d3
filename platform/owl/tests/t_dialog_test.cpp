/*
 * Runs framework dialogs from a registered template, modal and modeless, and checks what their
 * controls and response table did. A modal run blocks inside Execute, so its input is queued
 * beforehand as a script and its outcome is read afterwards from the recorded run. Modeless
 * dialogs are driven directly through their controls and messages. Scripts, recorded runs and
 * message box answers are shared by all tests, so the fixture clears them before each one, and the
 * template has to be registered before a dialog is made from it.
 */
#include "platform/owl/t_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/owl/buttons.h"
#include "platform/owl/combo_box.h"
#include "platform/owl/edit.h"
#include "platform/owl/list_box.h"
#include "platform/user/dialog_script.h"
#include "platform/user/message_box.h"
#include "platform/user/tests/dialog_test_template.h"

namespace {

using platform::DialogStep;
constexpr HINSTANCE kInstance = 0x4321;

// The test template with framework controls bound to its items and one made at a rectangle.
class TestDialog : public TDialog {
 public:
  // The controls are made while the dialog has no window yet; they register with their parent here
  // and get their handles once the dialog is created.
  TestDialog(TWindow* parent, TModule* module)
      : TDialog(parent, dialog_test::kName, module),
        edit(std::make_unique<TEdit>(this, 101)),
        beta(std::make_unique<TRadioButton>(this, 103)),
        check(std::make_unique<TCheckBox>(this, 104)),
        list(std::make_unique<TListBox>(this, 105)),
        combo(std::make_unique<TComboBox>(this, 106)),
        extra(std::make_unique<TButton>(this, 300, "Extra", 160, 150, 50, 20)) {
    // The edit control notifies after each typed character, so typing 12 records first 1 and then
    // 12.
    Responses.Command(101, EN_CHANGE, [this] {
      char text[16];
      edit->GetText(text, sizeof text);
      changes.push_back(text);
    });
    Responses.Command(300, BN_CLICKED, [this] { ++extraClicks; });
  }
  const char* GetClassName() override { return "Test Framework Dlg"; }
  void SetupWindow() override {
    // Noted during setup, as this is the moment at which both the template's items and the control
    // made at a rectangle must already have windows.
    setupSawControls = IsWindow(edit->GetHandle()) && IsWindow(extra->GetHandle());
    for (const char* line : {"one", "two", "three"}) list->AddString(line);
    combo->AddString("first");
    combo->AddString("second");
    combo->SetSelIndex(1);
    edit->LimitText(8);
  }
  // Returning without the base call refuses to close: the dialog keeps running and a later OK is
  // asked anew. Once refusals reaches 0, the base closes with IDOK.
  void CmOk() override {
    if (refusals > 0) {
      --refusals;
      refusedAnswer = MessageBox(GetHandle(), "Not yet", "Error", MB_OKCANCEL | MB_TASKMODAL);
      return;
    }
    TDialog::CmOk();
  }

  // Members of the derived class are destroyed before the TDialog part, so RemoveControl can still
  // be reached while the controls go away.
  std::unique_ptr<TEdit> edit;
  std::unique_ptr<TRadioButton> beta;
  std::unique_ptr<TCheckBox> check;
  std::unique_ptr<TListBox> list;
  std::unique_ptr<TComboBox> combo;
  std::unique_ptr<TButton> extra;
  std::vector<std::string> changes;
  bool setupSawControls = false;
  int refusals = 0;
  int refusedAnswer = 0;
  int extraClicks = 0;
};

// Registers the template and makes a visible owner window for the dialogs. The test font is an
// override for the whole process, so TearDown takes it back.
class TDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_test::UseTestFace();
    RegisterDialogTemplate(kInstance, dialog_test::kName, dialog_test::Template());
    // The attributes are used when the window is made, so they must be set before Create.
    owner.Attr.Style = WS_VISIBLE;
    owner.Attr.W = 500;
    owner.Attr.H = 400;
    ASSERT_TRUE(owner.Create());
    platform::ClearDialogScripts();
    platform::ClearDialogRuns();
    platform::ClearMessageBoxAnswers();
  }
  void TearDown() override { platform::SetDialogTemplateFontOverride(nullptr); }
  TModule module{"tests", kInstance};
  TWindow owner{nullptr, "Owner"};
};

TEST_F(TDialogTest, ExecuteRunsTheScriptAndAnswersTheClosingId) {
  TestDialog dialog(&owner, &module);
  dialog.refusals = 1;
  bool ownerDisabled = false;
  std::string className;
  // The box opens in the middle of Execute, so its answer has to be waiting before the run starts.
  platform::QueueMessageBoxAnswer(IDCANCEL);
  // Typing gives two changes and the click on 300 counts once. The first OK is refused, so the
  // inspection still finds an open dialog; then item 2 is selected, the box 104 is ticked and the
  // second OK closes with IDOK.
  platform::QueueDialogScript(dialog_test::kName,
                              {DialogStep::Type(101, "12"), DialogStep::Click(300), DialogStep::Click(IDOK),
                               DialogStep::Inspect([&](HWND hwnd) {
                                 // This can be seen during the run alone: when Execute returns,
                                 // the owner is enabled again.
                                 ownerDisabled = !IsWindowEnabled(owner.GetHandle());
                                 char name[64];
                                 GetClassName(hwnd, name, sizeof name);
                                 className = name;
                               }),
                               DialogStep::SelectItems(105, {2}), DialogStep::Click(104), DialogStep::Click(IDOK)});
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_TRUE(dialog.setupSawControls);
  EXPECT_EQ(dialog.changes, (std::vector<std::string>{"1", "12"}));
  EXPECT_EQ(dialog.extraClicks, 1);
  EXPECT_EQ(dialog.refusedAnswer, IDCANCEL);
  EXPECT_EQ(platform::LastMessageBoxRequest().text, "Not yet");
  EXPECT_TRUE(ownerDisabled);
  EXPECT_EQ(className, "Test Framework Dlg");
  EXPECT_TRUE(IsWindowEnabled(owner.GetHandle()));
  // The window is gone but the dialog object stays, and the handles of the dialog and its controls
  // are back to 0.
  EXPECT_EQ(dialog.GetHandle(), 0u);
  EXPECT_EQ(dialog.edit->GetHandle(), 0u);
  // The control windows no longer exist, so texts, checks and selections are read from the record
  // of the run.
  std::vector<platform::DialogRun> runs = platform::DialogRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].templateName, dialog_test::kName);
  EXPECT_EQ(runs[0].caption, "Test Dialog");
  EXPECT_EQ(runs[0].closingId, IDOK);
  EXPECT_TRUE(runs[0].failedSteps.empty());
  EXPECT_EQ(runs[0].Control(101)->text, "12");
  EXPECT_EQ(runs[0].Control(104)->check, static_cast<int>(BST_CHECKED));
  EXPECT_EQ(runs[0].Control(105)->items, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(runs[0].Control(105)->selection, std::vector<int>{2});
  EXPECT_EQ(runs[0].Control(106)->selection, std::vector<int>{1});
  // Control 300 is not an item of the template, yet it is recorded like the others.
  EXPECT_NE(runs[0].Control(300), nullptr);
}

TEST_F(TDialogTest, WithNoScriptExecuteAnswersCancelRightAfterSetup) {
  TestDialog dialog(&owner, &module);
  // An empty script does not leave Execute waiting: setup runs and the dialog ends with IDCANCEL.
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(dialog.setupSawControls);
  EXPECT_TRUE(IsWindowEnabled(owner.GetHandle()));
  TDialog missing(&owner, "NoSuchDlg", &module);
  // No template has this name, so no window is made, and -1 stays distinct from a closing id.
  EXPECT_EQ(missing.Execute(), -1);
}

TEST_F(TDialogTest, AModelessDialogIsMadeShownHiddenAndDestroyed) {
  // The dialog lives in the inner block, so its controls and window are gone before the count is
  // compared.
  size_t before = platform::WindowCount();
  {
    TestDialog dialog(&owner, &module);
    ASSERT_TRUE(dialog.Create());
    HWND hwnd = dialog.GetHandle();
    // Unlike Execute, Create leaves the owner enabled.
    EXPECT_TRUE(IsWindowEnabled(owner.GetHandle()));
    dialog.ShowWindow(SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // The owner's loop passes the messages through the dialog.
    platform::InjectKey(VK_TAB, true);
    platform::InjectKey(VK_TAB, false);
    MSG msg;
    // IsDialogMessage uses up the Tab key to move the focus; a message it has handled must not be
    // dispatched again, so just the rest goes through the usual pair of calls.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(hwnd, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    EXPECT_EQ(GetFocus(), GetDlgItem(hwnd, 102));
    dialog.ShowWindow(SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    // CmCancel goes straight to Destroy, which for a modeless dialog destroys the window and
    // leaves the object.
    dialog.CmCancel();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(dialog.GetHandle(), 0u);
  }
  EXPECT_EQ(platform::WindowCount(), before);
}

TEST_F(TDialogTest, ControlsWrapTheirMessages) {
  TestDialog dialog(&owner, &module);
  ASSERT_TRUE(dialog.Create());
  dialog.edit->SetText("abcdef");
  dialog.edit->SetSelection(1, 3);
  // EM_GETSEL packs the start into the low word and the end into the high word, here 1 and 3.
  LRESULT sel = SendMessage(dialog.edit->GetHandle(), EM_GETSEL, 0, 0);
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(sel)), 1);
  EXPECT_EQ(HIWORD(static_cast<uintptr_t>(sel)), 3);
  char text[16];
  EXPECT_EQ(dialog.edit->GetText(text, sizeof text), 6);
  dialog.beta->Check();
  EXPECT_EQ(dialog.beta->GetCheck(), BST_CHECKED);
  dialog.beta->Uncheck();
  EXPECT_EQ(dialog.beta->GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(dialog.list->GetSelCount(), 0);
  dialog.list->SetSelIndexes({1, 2});
  EXPECT_EQ(dialog.list->GetSelCount(), 1);  // a single-selection list keeps one
  EXPECT_EQ(dialog.list->GetSelIndexes(), std::vector<int>{1});
  EXPECT_EQ(dialog.list->GetString(2), "three");
  EXPECT_EQ(dialog.combo->GetString(dialog.combo->GetSelIndex()), "second");
  int stops[] = {40, 80};
  EXPECT_TRUE(dialog.list->SetTabStops(2, stops));

  // This list belongs to a plain window and no template, so it has to be created by hand. Its
  // extended selection style allows several selected items.
  TListBox multi(&owner, 400, 0, 0, 100, 100, LBS_EXTENDEDSEL);
  ASSERT_TRUE(multi.Create());
  for (const char* line : {"a", "b", "c", "d"}) multi.AddString(line);
  // Both ends of the range are included, so 1 to 3 selects three items.
  multi.SetSelItemRange(true, 1, 3);
  EXPECT_EQ(multi.GetSelIndexes(), (std::vector<int>{1, 2, 3}));
  // The new set replaces the old one: 1 and 3 are dropped, 0 is added and 2 stays.
  multi.SetSelIndexes({0, 2});
  EXPECT_EQ(multi.GetSelCount(), 2);
  EXPECT_EQ(multi.GetSelIndexes(), (std::vector<int>{0, 2}));
  dialog.CmCancel();
}

// Owner drawing of the list reaches the response table, the measure even before setup.
class DrawingDialog : public TDialog {
 public:
  DrawingDialog(TWindow* parent, TModule* module) : TDialog(parent, "DrawDlg", module) {
    // Registered in the constructor because the list asks for its item height while the dialog is
    // still being made. The height goes back through the structure.
    Responses.MeasureItem(105, [this](MEASUREITEMSTRUCT& m) {
      m.itemHeight = 15;
      ++measured;
    });
    Responses.DrawItem(105, [this](DRAWITEMSTRUCT& d) { drawn.push_back(static_cast<int>(d.itemID)); });
    Responses.Message(WM_USER + 5, [](WPARAM w, LPARAM) -> LRESULT { return static_cast<LRESULT>(w * 2); });
  }
  int measured = 0;
  std::vector<int> drawn;
};

TEST_F(TDialogTest, OwnerDrawingAndMessagesGoThroughTheResponseTable) {
  DialogTemplate t = dialog_test::Template();
  // Works on a copy of the template and turns list 105 into an owner drawn one, leaving the shared
  // template unchanged.
  for (DialogItem& item : t.items)
    if (item.id == 105) item.style = WS_VISIBLE | WS_BORDER | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
  // The dialog has to be visible for its list to be painted by UpdateWindow.
  t.style |= WS_VISIBLE;
  RegisterDialogTemplate(kInstance, "DrawDlg", t);
  DrawingDialog dialog(&owner, &module);
  ASSERT_TRUE(dialog.Create());
  HWND list = GetDlgItem(dialog.GetHandle(), 105);
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b"));
  // Paints at once instead of waiting for the queue, so the draw entries have run for items 0 and
  // 1 when the next lines check them.
  UpdateWindow(list);
  // With LBS_OWNERDRAWFIXED one height serves the whole list, so two strings still lead to a
  // single measure.
  EXPECT_EQ(dialog.measured, 1);
  EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), 15);
  EXPECT_EQ(dialog.drawn, (std::vector<int>{0, 1}));
  // The table's answer comes back as the result of the message: 21 * 2 = 42.
  EXPECT_EQ(dialog.SendMessage(WM_USER + 5, 21, 0), 42);
  EXPECT_FALSE(dialog.EnableWindow(false));  // as the system answers: it was not disabled
  EXPECT_FALSE(IsWindowEnabled(dialog.GetHandle()));
  dialog.EnableWindow(true);
  HWND edit = GetDlgItem(dialog.GetHandle(), 101);
  ::SetFocus(edit);
  dialog.SetFocus();  // a dialog given the focus passes it to its last focused control
  EXPECT_EQ(GetFocus(), edit);
}

}  // namespace
