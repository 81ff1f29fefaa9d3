/*
 * Runs dialogs built from a registered template, both modeless ones pumped by the test and modal
 * ones driven by queued scripts. Dialog procedures here are plain functions, so they report
 * through the shared commands and edits lists, which the fixture clears before each test. Injected
 * keys go through IsDialogMessage, which moves the focus and presses buttons, and the tests then
 * read the focus, the commands and the control states. A modal run leaves a record of its
 * controls, closing id and failed steps to check once the windows are gone.
 */
#include "platform/user/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/last_error.h"
#include "platform/user/dialog_script.h"
#include "platform/user/list_box.h"
#include "platform/user/sys_color.h"
#include "platform/user/tests/dialog_test_template.h"

namespace {

using platform::DialogStep;

// One WM_COMMAND as a dialog procedure saw it: the control's id and the notification code.
struct Command {
  int id;
  int code;
};
std::vector<Command>* commands = new std::vector<Command>;
std::vector<std::string>* edits = new std::vector<std::string>;

// Notes the commands; OK and Cancel end the dialog; the edit's changes are read as they come.
intptr_t recordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // TRUE leaves the initial focus to the dialog, which puts it on the first tab stop.
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam), code = HIWORD(wParam);
  commands->push_back(Command{id, code});
  // The text is read inside the notification, so edits keeps every intermediate state: typing "12"
  // leaves "1" and then "12".
  if (id == 101 && code == EN_CHANGE) {
    char text[32];
    GetDlgItemText(dialog, 101, text, sizeof text);
    edits->push_back(text);
  }
  if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED) EndDialog(dialog, id);
  return TRUE;
}

// Notes the button clicks without ending the dialog, for the keyboard table.
intptr_t keepingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  // Other codes are dropped, so the keyboard tests count presses and not focus or edit news.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) commands->push_back(Command{LOWORD(wParam), 0});
  return message == WM_INITDIALOG || message == WM_COMMAND;
}

// The dialog sees each message first. Only what it leaves is translated and dispatched, since
// handling a consumed message again would act on it twice.
void pump(HWND dialog) {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
    if (!IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_test::UseTestFace();
    RegisterDialogTemplate(0, dialog_test::kName, dialog_test::Template());
    WNDCLASS wc{0, DefWindowProc, 0, 0, 0, "DialogTestOwner"};
    RegisterClass(&wc);
    owner = CreateWindowEx(0, "DialogTestOwner", "Owner", WS_VISIBLE, 20, 30, 600, 400, 0, 0, 0, nullptr);
    commands->clear();
    edits->clear();
    // A script can be left in the queue by an earlier test, as the one for another template is
    // below. Clearing both scripts and runs keeps that out of this test.
    platform::ClearDialogScripts();
    platform::ClearDialogRuns();
  }
  void TearDown() override {
    DestroyWindow(owner);
    // The font override reaches beyond this fixture, so it is lifted after each test.
    platform::SetDialogTemplateFontOverride(nullptr);
  }
  HWND owner = 0;
};

// Turns dialog units into pixels: a quarter of the base width across, an eighth of the base height
// down. The far edge is scaled as a whole instead of adding a scaled width. With a base width of
// 6, x = 5 and cx = 5 give 7 and 15, where adding a scaled width would give 14.
RECT expectedRect(const DialogItem& item) {
  using dialog_test::kBaseX;
  using dialog_test::kBaseY;
  return RECT{item.x * kBaseX / 4, item.y * kBaseY / 8, (item.x + item.cx) * kBaseX / 4,
              (item.y + item.cy) * kBaseY / 8};
}

// GetWindowRect answers in screen coordinates; both corners are moved into the dialog's client
// area to match the template.
RECT rectInDialog(HWND dialog, HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  POINT tl{r.left, r.top}, br{r.right, r.bottom};
  ScreenToClient(dialog, &tl);
  ScreenToClient(dialog, &br);
  return RECT{tl.x, tl.y, br.x, br.y};
}

TEST_F(DialogTest, ControlsSitAtTheirTemplateRectanglesAndTheFocusStartsOnTheFirstTabStop) {
  HWND dialog = CreateDialogParam(0, dialog_test::kName, owner, recordingProc, 0);
  ASSERT_NE(dialog, 0u);
  EXPECT_EQ(LOWORD(GetDialogBaseUnits()) > 0, true);
  RECT client;
  GetClientRect(dialog, &client);
  // The template's size is the client area's, so caption and border come on top of it.
  EXPECT_EQ(client.right, 150 * dialog_test::kBaseX / 4);
  EXPECT_EQ(client.bottom, 120 * dialog_test::kBaseY / 8);
  char caption[32];
  GetWindowText(dialog, caption, sizeof caption);
  EXPECT_STREQ(caption, "Test Dialog");
  EXPECT_EQ(GetParent(dialog), owner);
  for (const DialogItem& item : dialog_test::Template().items) {
    SCOPED_TRACE(item.id);
    HWND c = GetDlgItem(dialog, item.id);
    ASSERT_NE(c, 0u);
    RECT want = expectedRect(item), got = rectInDialog(dialog, c);
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    // A combo box takes its face's height; the template's is the dropped list's.
    if (item.className != "COMBOBOX") {
      EXPECT_EQ(got.bottom, want.bottom);
    }
    // Controls measure and draw with the dialog's own font, the one the units were derived from.
    EXPECT_EQ(SendMessage(c, WM_GETFONT, 0, 0), SendMessage(dialog, WM_GETFONT, 0, 0));
  }
  RECT units{5, 25, 65, 35};
  // The rectangle is converted in place, from units to pixels.
  ASSERT_TRUE(MapDialogRect(dialog, &units));
  EXPECT_EQ(units.right, 65 * dialog_test::kBaseX / 4);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 9)));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101));
  EXPECT_EQ(LOWORD(SendMessage(dialog, DM_GETDEFID, 0, 0)), IDOK);
  // The dialog's own face between the controls.
  ShowWindow(dialog, SW_SHOW);
  UpdateWindow(dialog);
  HDC dc = GetWindowDC(dialog);
  EXPECT_EQ(GetPixel(dc, client.right - 2, client.bottom - 2), GetSysColor(COLOR_3DFACE));
  ReleaseDC(dialog, dc);
  DestroyWindow(dialog);
}

TEST_F(DialogTest, AMissingTemplateOrControlClassMakesNoDialog) {
  size_t before = platform::WindowCount();
  EXPECT_EQ(CreateDialogParam(0, "NoSuchDlg", owner, recordingProc, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  DialogTemplate broken = dialog_test::Template();
  // The unknown class comes after all the good controls, so the unchanged window count below also
  // covers whatever was made before the failure.
  broken.items.push_back({200, "NoSuchClass", WS_VISIBLE, 0, 0, 0, 10, 10, ""});
  RegisterDialogTemplate(0, "BrokenDlg", broken);
  EXPECT_EQ(CreateDialogParam(0, "BrokenDlg", owner, recordingProc, 0), 0u);
  // A modal dialog that can't be made returns -1, and the owner must not stay disabled.
  EXPECT_EQ(DialogBoxParam(0, "BrokenDlg", owner, recordingProc, 0), -1);
  EXPECT_EQ(platform::WindowCount(), before);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

// One key press and what should follow it.
struct KeyRow {
  int key;
  UINT modifiers;
  const char* text;  // what the key types, for mnemonics
  int focus;         // the focus after it
  int command;       // the BN_CLICKED it sends, 0 for none
};

// Modifiers go down before the key and come up after it in reverse order, so the key is seen with
// them held.
void press(const KeyRow& row) {
  if (row.modifiers & platform::kStepShift) platform::InjectKey(VK_SHIFT, true);
  if (row.modifiers & platform::kStepAlt) platform::InjectKey(VK_MENU, true);
  platform::InjectKey(row.key, true, row.text);
  platform::InjectKey(row.key, false);
  if (row.modifiers & platform::kStepAlt) platform::InjectKey(VK_MENU, false);
  if (row.modifiers & platform::kStepShift) platform::InjectKey(VK_SHIFT, false);
}

TEST_F(DialogTest, KeysMoveTheFocusAndPressButtons) {
  HWND dialog = CreateDialogParam(0, dialog_test::kName, owner, keepingProc, 0);
  ASSERT_NE(dialog, 0u);
  ShowWindow(dialog, SW_SHOW);
  // Tab enters a radio group at its checked button, so checking 102 fixes where the first Tab
  // lands.
  CheckRadioButton(dialog, 102, 103, 102);
  // The rows form one walk, each starting at the focus the row before it left; inserting or moving
  // a row changes the ones after it. Arrows stay within the radio group and click the button they
  // reach, while Tab only moves on. Enter and Escape send OK and Cancel without moving the focus.
  const KeyRow rows[] = {
      {VK_TAB, 0, "", 102, 0},
      {VK_DOWN, 0, "", 103, 103},
      {VK_DOWN, 0, "", 102, 102},  // the group wraps round
      {VK_UP, 0, "", 103, 103},
      {VK_TAB, 0, "", 104, 0},
      {VK_TAB, 0, "", 105, 0},
      {VK_TAB, 0, "", 106, 0},
      {VK_TAB, 0, "", IDOK, 0},
      {VK_TAB, 0, "", IDCANCEL, 0},
      {VK_TAB, 0, "", 101, 0},  // the hidden Help button is passed over
      {VK_TAB, platform::kStepShift, "", IDCANCEL, 0},
      {VK_TAB, platform::kStepShift, "", IDOK, 0},
      {'N', platform::kStepAlt, "n", 101, 0},  // a label's mnemonic goes to the control after it
      {VK_RETURN, 0, "", 101, IDOK},
      {VK_ESCAPE, 0, "", 101, IDCANCEL},
      {'C', platform::kStepAlt, "c", 104, 104},
      {'H', platform::kStepAlt, "h", 104, 0},  // hidden Help takes no mnemonic
  };
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "key " << row.key << " to " << row.focus);
    commands->clear();
    press(row);
    pump(dialog);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), row.focus);
    if (row.command) {
      ASSERT_EQ(commands->size(), 1u) << commands->back().id;
      EXPECT_EQ((*commands)[0].id, row.command);
    } else {
      EXPECT_TRUE(commands->empty());
    }
  }
  // The last arrow went up to 103, which unchecked 102, and Alt+C toggled the check box 104 once.
  EXPECT_EQ(IsDlgButtonChecked(dialog, 103), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 102), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 104), BST_CHECKED);
  DestroyWindow(dialog);
}

TEST_F(DialogTest, EnterGoesToAHiddenDefaultButtonButNotToADisabledOne) {
  HWND dialog = CreateDialogParam(0, dialog_test::kName, owner, keepingProc, 0);
  ShowWindow(dialog, SW_SHOW);
  // Changing the default id also moves the default button style from OK to Cancel; the type bits
  // are checked on both.
  SendMessage(dialog, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(GetWindowLong(GetDlgItem(dialog, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
  EXPECT_EQ(GetWindowLong(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));
  ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
  press(KeyRow{VK_RETURN, 0, "", 0, 0});
  pump(dialog);
  ASSERT_EQ(commands->size(), 1u);
  EXPECT_EQ((*commands)[0].id, IDCANCEL);
  // The second half starts from an empty list, so a disabled default button has to leave it empty.
  commands->clear();
  EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  press(KeyRow{VK_RETURN, 0, "", 0, 0});
  pump(dialog);
  EXPECT_TRUE(commands->empty());
  DestroyWindow(dialog);
}

TEST_F(DialogTest, ItemCallsReachControlsById) {
  HWND dialog = CreateDialogParam(0, dialog_test::kName, owner, recordingProc, 0);
  // Text put in the edit, the reading asked for, and the success flag and value expected.
  struct IntCase {
    const char* text;
    BOOL isSigned;
    BOOL translated;
    UINT value;
  };
  // Spaces around the number are skipped. 4294967295 is the largest unsigned value, so one more
  // fails, and 2147483648 is one above the largest signed value. A minus sign in an unsigned
  // reading, trailing letters and empty text fail too, and a failure gives 0.
  const IntCase cases[] = {{"42", FALSE, TRUE, 42},         {" -7 ", TRUE, TRUE, static_cast<UINT>(-7)},
                           {"-7", FALSE, FALSE, 0},         {"4294967295", FALSE, TRUE, 4294967295u},
                           {"4294967296", FALSE, FALSE, 0}, {"2147483648", TRUE, FALSE, 0},
                           {"12x", FALSE, FALSE, 0},        {"", FALSE, FALSE, 0}};
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.text);
    SetDlgItemText(dialog, 101, c.text);
    // 2 is neither TRUE nor FALSE, so the comparison below fails if the call leaves the flag
    // untouched.
    BOOL translated = 2;
    EXPECT_EQ(GetDlgItemInt(dialog, 101, &translated, c.isSigned), c.value);
    EXPECT_EQ(translated, c.translated);
  }
  SetDlgItemInt(dialog, 101, static_cast<UINT>(-15), TRUE);
  char text[16];
  EXPECT_EQ(GetDlgItemText(dialog, 101, text, sizeof text), 3u);
  EXPECT_STREQ(text, "-15");
  EXPECT_FALSE(SetDlgItemText(dialog, 555, "ignored"));
  EXPECT_EQ(GetDlgItemText(dialog, 555, text, sizeof text), 0u);
  // A missing control empties the buffer; "-15" from the call before must not remain in it.
  EXPECT_STREQ(text, "");
  CheckRadioButton(dialog, 102, 103, 103);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 102), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 103), BST_CHECKED);
  CheckDlgButton(dialog, 104, BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 104), BST_CHECKED);
  SendDlgItemMessage(dialog, 105, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
  EXPECT_EQ(SendDlgItemMessage(dialog, 105, LB_GETCOUNT, 0, 0), 1);
  // From the last button of the group the search wraps round to the first.
  EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, 103), FALSE), GetDlgItem(dialog, 102));
  // TRUE asks for the previous tab stop. Going back from the first one wraps to Cancel, because
  // the hidden Help button is skipped.
  EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, 101), TRUE), GetDlgItem(dialog, IDCANCEL));
  // With TRUE in lParam, wParam is the window to focus. With FALSE, a wParam of 0 means the next
  // tab stop, which leads from 105 to 106.
  SendMessage(dialog, WM_NEXTDLGCTL, static_cast<WPARAM>(GetDlgItem(dialog, 105)), TRUE);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 105));
  SendMessage(dialog, WM_NEXTDLGCTL, 0, FALSE);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 106));
  EXPECT_EQ(platform::DialogCode(GetDlgItem(dialog, IDOK)), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  EXPECT_EQ(platform::DialogCode(GetDlgItem(dialog, 100)), DLGC_STATIC);
  DestroyWindow(dialog);
}

TEST_F(DialogTest, AScriptTypesAndClicksInTheModalLoop) {
  size_t windows = platform::WindowCount();
  bool ownerDisabled = false;
  // Scripts are kept by template name; this one must still be queued after the other dialog has
  // run.
  platform::QueueDialogScript(dialog_test::kOther, {DialogStep::Click(IDOK)});
  platform::QueueDialogScript(dialog_test::kName,
                              {DialogStep::Type(101, "12"),
                               DialogStep::Inspect([&](HWND) { ownerDisabled = !IsWindowEnabled(owner); }),
                               DialogStep::Click(555), DialogStep::Click(IDOK)});
  // The result is the value recordingProc passed to EndDialog when OK was clicked.
  EXPECT_EQ(DialogBoxParam(0, dialog_test::kName, owner, recordingProc, 0), IDOK);
  EXPECT_EQ(*edits, (std::vector<std::string>{"1", "12"}));
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetFocus(), owner);
  std::vector<platform::DialogRun> runs = platform::DialogRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].templateName, dialog_test::kName);
  EXPECT_EQ(runs[0].caption, "Test Dialog");
  EXPECT_EQ(runs[0].closingId, IDOK);
  ASSERT_NE(runs[0].Control(101), nullptr);
  // The run keeps the controls' text and visibility, so they can still be read although the
  // windows are destroyed.
  EXPECT_EQ(runs[0].Control(101)->text, "12");
  EXPECT_FALSE(runs[0].Control(9)->shown);
  EXPECT_EQ(runs[0].failedSteps, std::vector<size_t>{2});
  EXPECT_EQ(platform::QueuedDialogScripts(dialog_test::kOther), 1u);
  EXPECT_EQ(platform::WindowCount(), windows);
}

TEST_F(DialogTest, WithNoScriptTheDialogIsCancelledAtOnce) {
  bool initialised = false;
  // A lambda that captures nothing can serve as a dialog procedure, so it reaches the local flag
  // through this static pointer. The pointer is set again on each run because the flag lives on
  // the stack.
  static bool* seen = nullptr;
  seen = &initialised;
  auto proc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> intptr_t {
    if (message == WM_INITDIALOG) *seen = true;
    return recordingProc(dialog, message, wParam, lParam);
  };
  EXPECT_EQ(DialogBoxParam(0, dialog_test::kName, owner, proc, 0), IDCANCEL);
  EXPECT_TRUE(initialised);
  ASSERT_FALSE(commands->empty());
  // The cancel arrives as an ordinary Cancel click, so a dialog's own cancel handling runs.
  EXPECT_EQ(commands->back().id, IDCANCEL);
  EXPECT_EQ(commands->back().code, BN_CLICKED);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, ADialogThatRefusesToCloseIsCancelled) {
  // Claims every command but never calls EndDialog, so the modal loop has to end by itself and
  // still return IDCANCEL.
  auto stubborn = [](HWND, UINT message, WPARAM, LPARAM) -> intptr_t {
    return message == WM_INITDIALOG || message == WM_COMMAND;
  };
  EXPECT_EQ(DialogBoxParam(0, dialog_test::kName, owner, stubborn, 0), IDCANCEL);
}

TEST_F(DialogTest, AModelessDialogLivesInItsOwnersLoop) {
  size_t before = platform::WindowCount();
  DialogTemplate t = dialog_test::Template();
  // Only this copy is made visible; the shared template needs ShowWindow, as the other tests do
  // it.
  t.style |= WS_VISIBLE;
  RegisterDialogTemplate(0, "ModelessDlg", t);
  HWND dialog = CreateDialogParam(0, "ModelessDlg", owner, keepingProc, 0);
  ASSERT_NE(dialog, 0u);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_TRUE(IsWindowEnabled(owner));
  // The steps run against a dialog already open and return the indexes of those that failed, so an
  // empty result means all three worked.
  std::vector<size_t> failed = platform::RunDialogSteps(
      dialog, {DialogStep::Type(101, "ab"), DialogStep::Key(VK_TAB), DialogStep::Click(IDOK)});
  EXPECT_TRUE(failed.empty());
  char text[8];
  GetDlgItemText(dialog, 101, text, sizeof text);
  EXPECT_STREQ(text, "ab");
  // Tab had moved the focus from the edit to the radio buttons; the click then brought it to OK.
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
  ASSERT_FALSE(commands->empty());
  EXPECT_EQ(commands->back().id, IDOK);
  // Hiding a modeless dialog doesn't end it: it can be shown again, and only DestroyWindow takes
  // it and its controls away.
  ShowWindow(dialog, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(dialog));
  ShowWindow(dialog, SW_SHOW);
  EXPECT_TRUE(DestroyWindow(dialog));
  EXPECT_FALSE(platform::IsDialog(dialog));
  EXPECT_EQ(platform::WindowCount(), before);
}

TEST_F(DialogTest, StepsDoubleClickItemsAndHoldModifiers) {
  HWND dialog = CreateDialogParam(0, dialog_test::kName, owner, recordingProc, 0);
  ShowWindow(dialog, SW_SHOW);
  // Twelve items are enough to put item 10 out of sight, so the double click has to scroll first.
  for (int i = 0; i < 12; ++i)
    SendDlgItemMessage(dialog, 105, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
  std::vector<size_t> failed = platform::RunDialogSteps(
      dialog, {DialogStep::DoubleClick(105, 10), DialogStep::Key(VK_TAB, platform::kStepShift),
               DialogStep::SelectItems(105, {20}), DialogStep::Click(9)});
  EXPECT_EQ(failed, (std::vector<size_t>{2, 3}));  // no item 20; Help is hidden
  EXPECT_EQ(SendDlgItemMessage(dialog, 105, LB_GETCURSEL, 0, 0), 10);  // scrolled into view and chosen
  bool doubled = false;
  for (const Command& c : *commands) doubled = doubled || (c.id == 105 && c.code == LBN_DBLCLK);
  EXPECT_TRUE(doubled);
  // The double click put the focus on the list, and Shift+Tab took it back one stop to the check
  // box.
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 104));
  // The step must release the modifier it held, or later keys would be read as shifted.
  EXPECT_FALSE(GetKeyState(VK_SHIFT) < 0);
  DestroyWindow(dialog);
}

TEST_F(DialogTest, AChildTemplateMakesAChildOfItsParent) {
  DialogTemplate panel = dialog_test::Template();
  // This style makes the dialog a child and leaves out the visible bit; both are checked below.
  panel.style = 0x40000044;
  panel.className = "Panel Test Dlg";
  RegisterDialogTemplate(0, "PanelDlg", panel);
  // A template can run without a dialog procedure; the default handling is then all there is.
  HWND child = CreateDialogParam(0, "PanelDlg", owner, nullptr, 0);
  ASSERT_NE(child, 0u);
  EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(GetParent(child), owner);
  char cls[32];
  // The class named in the template replaces the standard dialog class, though this test never
  // registers it.
  GetClassName(child, cls, sizeof cls);
  EXPECT_STREQ(cls, "Panel Test Dlg");
  EXPECT_FALSE(IsWindowVisible(child));
  DestroyWindow(child);
}

}  // namespace
