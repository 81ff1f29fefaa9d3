/*
 * Feeds key presses to a KeyStrokeListBox inside a real dialog and checks which lines end up
 * selected. open() creates the dialog with its lines and gives the list the focus; press() and
 * control() then inject keys and pump the messages, so their effect is complete when they return.
 * Ctrl+A and Ctrl+U act on the whole selection, while letters without Ctrl go to type-ahead.
 */
#include "solvarine/dialogs/key_stroke_list_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/owl/t_dialog.h"
#include "platform/user/dialog_template.h"
#include "platform/user/input.h"
#include "platform/user/message.h"

namespace {

constexpr HINSTANCE kInstance = 0x5180;
constexpr const char* kName = "KeyStrokeTestDlg";
constexpr int kList = 201;

// The list object is made in the constructor, before the dialog has a window. Its lines wait in
// lines_ until SetupWindow(), because AddString needs the control to exist.
class ListDialog : public TDialog {
 public:
  ListDialog(TWindow* parent, TModule* module, std::vector<std::string> lines)
      : TDialog(parent, kName, module), list(std::make_unique<KeyStrokeListBox>(this, kList, module)),
        lines_(std::move(lines)) {}
  void SetupWindow() override {
    for (const std::string& line : lines_) list->AddString(line.c_str());
  }
  std::unique_ptr<KeyStrokeListBox> list;

 private:
  std::vector<std::string> lines_;
};

class KeyStrokeListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DialogTemplate t{WS_POPUP | DS_MODALFRAME, 0, 10, 10, 120, 90, "Keys", "", "", 8, {}};
    // LBS_EXTENDEDSEL lets several lines be selected at once, without which Ctrl+A could not reach
    // a count of 4.
    t.items = {{kList, "LISTBOX", WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_EXTENDEDSEL, 0,
                5, 5, 100, 60, ""},
               {IDOK, "BUTTON", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 5, 70, 40, 14, "OK"}};
    RegisterDialogTemplate(kInstance, kName, t);
    owner.Attr.Style = WS_VISIBLE;
    owner.Attr.W = 400;
    owner.Attr.H = 300;
    ASSERT_TRUE(owner.Create());
  }
  // The dialog is closed and freed before its owner window goes. The Ctrl key is released as well,
  // so that a test which stopped while holding it does not pass that state on.
  void TearDown() override {
    if (dialog) dialog->CmCancel();
    dialog.reset();
    platform::SetKeyDown(VK_CONTROL, false);
    owner.Destroy();
  }
  KeyStrokeListBox& open(std::vector<std::string> lines) {
    dialog = std::make_unique<ListDialog>(&owner, &module, std::move(lines));
    EXPECT_TRUE(dialog->Create());
    dialog->ShowWindow(SW_SHOW);
    // Injected keys go to the window with the focus, so this must come before the first press().
    dialog->list->SetFocus();
    return *dialog->list;
  }
  // The owner's loop: the dialog sees its messages first.
  void pump() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(dialog->GetHandle(), &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
  }
  // The text is the character that comes with the key going down. Each call sends both down and
  // up, whereas control() sends one of them so that Ctrl can stay held across several presses.
  void press(int key, const std::string& text = std::string()) {
    platform::InjectKey(key, true, text);
    platform::InjectKey(key, false);
    pump();
  }
  void control(bool down) {
    platform::InjectKey(VK_CONTROL, down);
    pump();
  }

  TWindow owner{nullptr, "Keys owner"};
  TModule module{"keys", kInstance};
  std::unique_ptr<ListDialog> dialog;
};

TEST_F(KeyStrokeListBoxTest, ControlASelectsEveryLineAndControlUNone) {
  KeyStrokeListBox& list = open({"alpha", "beta", "apple", "gamma"});
  // One line is selected beforehand, so the count must rise from 1 to 4 and then drop to 0.
  list.SetSel(1, true);
  control(true);
  EXPECT_TRUE(list.ControlDown());
  press('A', "a");
  // The character typed with Ctrl must not reach type-ahead, which would keep one line only.
  EXPECT_EQ(list.GetSelCount(), 4);
  press('U', "u");
  EXPECT_EQ(list.GetSelCount(), 0);
  control(false);
  EXPECT_FALSE(list.ControlDown());
}

TEST_F(KeyStrokeListBoxTest, ControlAInAnEmptyListChangesNothing) {
  KeyStrokeListBox& list = open({});
  control(true);
  press('A', "a");
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetSelCount(), 0);
  EXPECT_TRUE(list.GetSelIndexes().empty());
}

TEST_F(KeyStrokeListBoxTest, LettersWithoutControlTypeAheadAndReleasedControlSelectsNoMore) {
  KeyStrokeListBox& list = open({"alpha", "beta", "apple", "gamma"});
  press('B', "b");
  EXPECT_EQ(list.GetSelIndexes(), std::vector<int>{1});
  control(true);
  control(false);
  press('A', "a");
  // Type-ahead goes on from the caret to the next line starting with a.
  EXPECT_EQ(list.GetSelIndexes(), std::vector<int>{2});
  // No line starts with u, so type-ahead leaves "apple" selected. Had Ctrl still counted as held,
  // the selection would now be empty.
  press('U', "u");
  EXPECT_EQ(list.GetSelIndexes(), std::vector<int>{2});
}

}  // namespace
