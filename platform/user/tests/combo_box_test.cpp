/*
 * Drives a combo box through injected keys and clicks and through messages, then compares its
 * selection, its text and the notifications its owner received. The fixture makes an owner window
 * whose procedure records the codes sent under control id 9, and each test builds its combo box as
 * a child of it. Input has to be drained through the message loop before a result is read. The
 * recorded codes are cleared before each measured action, so the expected lists hold just that
 * action's news.
 */
#include "platform/user/combo_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/last_error.h"
#include "platform/user/edit_control.h"
#include "platform/user/sys_color.h"

namespace {

// Notification codes in order of arrival, shared by the owner's procedure and the tests.
std::vector<WORD>* notes = new std::vector<WORD>;
// Zero turns this off; TearDown resets it so that the next test's owner leaves its combo box
// alone.
WORD destroyOn = 0;  // the owner ends the combo box when it hears this

// The code is recorded before the combo box may be destroyed, so the fatal notification is in the
// list too. In WM_COMMAND the low word of wParam is the control id, the high word the code, and
// lParam the control's window.
LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == 9) notes->push_back(HIWORD(wParam));
  if (message == WM_COMMAND && LOWORD(wParam) == 9 && destroyOn && HIWORD(wParam) == destroyOn)
    DestroyWindow(static_cast<HWND>(lParam));
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Dispatches until the queue is empty, including messages that the handling itself posts.
void drain() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// Combo boxes in the fixed test face (items 16 pixels high): the face is an item and a pixel of
// margin inside a two-pixel edge, 22 pixels; the dropped list below it has a one-pixel border.
class ComboBoxTest : public ::testing::Test {
 protected:
  // The face is 16 + 6 = 22 pixels. Out of a made height of 150, that leaves 128 for the dropped
  // list.
  static constexpr int kItem = 16, kFace = kItem + 2 * 3, kListBorder = 1, kMadeHeight = 150;
  void SetUp() override {
    RegisterComboBoxControlClass();
    WNDCLASS wc{0, OwnerProc, 0, 0, 0, "ComboOwner"};
    RegisterClass(&wc);
    LOGFONTA lf{};
    lf.lfHeight = 16;
    // The structure starts zeroed and the last byte is never written, so the face name stays
    // terminated.
    std::strncpy(lf.lfFaceName, kFixedTestFace, LF_FACESIZE - 1);
    font = CreateFontIndirectA(&lf);
    owner = CreateWindowEx(0, "ComboOwner", "", WS_VISIBLE, 20, 30, 400, 300, 0, 0, 0, nullptr);
    notes->clear();
  }
  void TearDown() override {
    // The windows go before the font they draw with. Alt is released here too, in case a test
    // stopped while holding it, and the capture is checked last, once everything has been handled.
    DestroyWindow(owner);
    DeleteObject(font);
    platform::SetKeyDown(VK_MENU, false);
    destroyOn = 0;
    drain();
    EXPECT_EQ(GetCapture(), HWND{0});
  }
  // Builds a combo box with four items and "bb", item 1, selected. The focus is set and the queue
  // drained before the notes are cleared, so a test starts with an empty list.
  void make(DWORD style) {
    combo = CreateWindowEx(0, kComboBoxClassName, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, 10, 10, 120,
                           kMadeHeight, owner, 9, 0, nullptr);
    ASSERT_NE(combo, HWND{0});
    SendMessage(combo, WM_SETFONT, font, TRUE);
    for (const char* t : {"a", "bb", "ccc", "dddd"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    SetFocus(combo);
    drain();
    notes->clear();
  }
  // The typed text goes with the press only; the release carries none.
  void key(int vk, const std::string& text = std::string()) {
    platform::InjectKey(vk, true, text);
    platform::InjectKey(vk, false);
    drain();
  }
  // Alt must still be down while the arrow is dispatched, which holds because key drains the queue
  // before Alt is released.
  void altDown() {
    platform::InjectKey(VK_MENU, true);
    key(VK_DOWN);
    platform::InjectKey(VK_MENU, false);
    drain();
  }
  // Takes screen coordinates, so callers start from a window rectangle and add their offsets.
  void clickScreen(POINT at) {
    platform::InjectMouse(at, MK_LBUTTON, platform::MouseKind::Press);
    platform::InjectMouse(at, MK_LBUTTON, platform::MouseKind::Release);
    drain();
  }
  std::string text() {
    char buffer[256];
    GetWindowText(combo, buffer, sizeof buffer);
    return buffer;
  }
  COLORREF facePixel(int x, int y) {
    HDC dc = GetDC(combo);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(combo, dc);
    return c;
  }
  HWND owner = 0, combo = 0;
  HFONT font = 0;
};

TEST_F(ComboBoxTest, TheFaceTakesOneItemAndTheListTheRest) {
  make(CBS_DROPDOWNLIST);
  RECT face;
  GetWindowRect(combo, &face);
  EXPECT_EQ(face.bottom - face.top, kFace);
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  RECT list;
  // Both rectangles are in screen coordinates, so the edges of face and list can be compared
  // directly.
  GetWindowRect(platform::ComboBoxList(combo), &list);
  EXPECT_EQ(list.top, face.bottom);
  EXPECT_EQ(list.left, face.left);
  EXPECT_EQ(list.right, face.right);
  EXPECT_EQ(list.bottom - list.top, kMadeHeight - kFace) << "a template's height is the dropped height";
  SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
  // A smaller font makes a smaller face and a taller list.
  LOGFONTA lf{};
  lf.lfHeight = 10;
  std::strncpy(lf.lfFaceName, kFixedTestFace, LF_FACESIZE - 1);
  HFONT small = CreateFontIndirectA(&lf);
  SendMessage(combo, WM_SETFONT, small, TRUE);
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  GetWindowRect(combo, &face);
  GetWindowRect(platform::ComboBoxList(combo), &list);
  // With 10-pixel items the face shrinks to 16 and the list grows to 134, still 150 together.
  EXPECT_EQ(face.bottom - face.top, 10 + 6);
  EXPECT_EQ(list.bottom - list.top, kMadeHeight - (10 + 6));
  SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
  // The fixture's font goes back before the small one is deleted, so the combo box never holds a
  // dead font.
  SendMessage(combo, WM_SETFONT, font, FALSE);
  DeleteObject(small);
}

TEST_F(ComboBoxTest, DroppedListTakesAClickOnAnItem) {
  make(CBS_DROPDOWNLIST);
  altDown();
  EXPECT_EQ(*notes, (std::vector<WORD>{CBN_DROPDOWN}));
  EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  HWND list = platform::ComboBoxList(combo);
  EXPECT_EQ(GetCapture(), list);
  EXPECT_TRUE(IsWindowVisible(list));
  notes->clear();
  RECT face;
  GetWindowRect(combo, &face);
  // One pixel of border, two items of 16 and half an item make 41 pixels below the face: the
  // middle of item 2.
  clickScreen(POINT{face.left + 5, face.bottom + kListBorder + 2 * kItem + kItem / 2});
  EXPECT_EQ(*notes, (std::vector<WORD>{CBN_SELENDOK, CBN_SELCHANGE, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(GetCapture(), HWND{0});
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(text(), "ccc");
  // The face shows "ccc" highlighted from x = 2 + 1 + 1: its third cell inked, no fourth.
  constexpr int kText = 4;
  // With cells 8 pixels wide, x = 4 + 16 + 3 = 23 falls in the third cell and x = 31 in the
  // fourth, which shows only the highlight's background.
  EXPECT_EQ(facePixel(kText + 2 * 8 + 3, kFace / 2), GetSysColor(COLOR_HIGHLIGHTTEXT));
  EXPECT_EQ(facePixel(kText + 3 * 8 + 3, kFace / 2), GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(ComboBoxTest, DroppedListScrollsByItsBarAndStaysOpen) {
  // Built by hand because the height matters: 22 for the face, 5 * 16 for the lines and 2 for the
  // borders make 104, so exactly five lines fit in the list.
  combo = CreateWindowEx(0, kComboBoxClassName, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 10, 10,
                         120, kFace + 5 * kItem + 2 * kListBorder, owner, 9, 0, nullptr);
  SendMessage(combo, WM_SETFONT, font, FALSE);
  for (int i = 0; i < 20; ++i)
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(100 + i)).c_str()));
  SetFocus(combo);
  key(VK_F4);
  HWND list = platform::ComboBoxList(combo);
  platform::ScrollBarParts parts;
  ASSERT_TRUE(platform::GetScrollBarParts(list, SB_VERT, &parts)) << "twenty items exceed five lines";
  RECT at;
  GetWindowRect(list, &at);
  // The bar's parts are relative to the list window, so the window's screen corner is added to the
  // arrow's centre.
  POINT arrow{at.left + (parts.moreArrow.left + parts.moreArrow.right) / 2,
              at.top + (parts.moreArrow.top + parts.moreArrow.bottom) / 2};
  clickScreen(arrow);
  EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(GetCapture(), list) << "the bar gave the capture back";
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
  notes->clear();
  // The arrow click scrolled by one line, so the topmost line now stands for item 1, not item 0.
  clickScreen(POINT{at.left + 5, at.top + kListBorder + kItem / 2});
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1) << "the first line shown is item 1";
  EXPECT_EQ(text(), "item 101");
  EXPECT_EQ(*notes, (std::vector<WORD>{CBN_SELENDOK, CBN_SELCHANGE, CBN_CLOSEUP}));
}

// Closes the dropped list in three ways after moving its highlight. Escape and a click elsewhere
// report a cancel and leave item 1 selected; Enter reports an accepted choice and moves to item 2.
TEST_F(ComboBoxTest, EscapeAndOutsideClicksKeepTheOldSelection) {
  make(CBS_DROPDOWNLIST);
  altDown();
  key(VK_DOWN);  // moves the dropped list's highlight only
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  key(VK_ESCAPE);
  EXPECT_EQ(*notes, (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(text(), "bb");
  EXPECT_EQ(GetCapture(), HWND{0});

  notes->clear();
  key(VK_F4);
  key(VK_DOWN);
  RECT face;
  // Despite its name, face holds the owner's rectangle here; the click lands five pixels inside
  // its lower right corner.
  GetWindowRect(owner, &face);
  clickScreen(POINT{face.right - 5, face.bottom - 5});  // on the owner, far from the list
  EXPECT_EQ(*notes, (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);

  notes->clear();
  key(VK_F4);
  key(VK_DOWN);
  key(VK_RETURN);  // Enter keeps the highlight
  EXPECT_EQ(*notes, (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDOK, CBN_SELCHANGE, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
}

TEST_F(ComboBoxTest, ArrowsAndLettersStepAClosedList) {
  make(CBS_DROPDOWNLIST);
  const struct {
    int vk;
    const char* typed;
    int selected;
    size_t changes;
  } steps[] = {
      {VK_DOWN, "", 2, 1}, {VK_DOWN, "", 3, 1}, {VK_DOWN, "", 3, 0},  // the last stays
      {VK_HOME, "", 0, 1}, {VK_UP, "", 0, 0},   {'C', "c", 2, 1},
  };
  // The rows run in sequence, each starting from the selection the last one left. From item 1 the
  // path is 2, 3, 3, 0, 0, 2, and a key that moves nothing sends no notification.
  for (const auto& s : steps) {
    notes->clear();
    key(s.vk, s.typed);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), s.selected) << s.vk;
    EXPECT_EQ(notes->size(), s.changes) << s.vk;
    for (WORD n : *notes) EXPECT_EQ(n, CBN_SELCHANGE);
  }
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(ComboBoxTest, EditPartKeepsItsLimitAndTellsTheOwner) {
  make(CBS_DROPDOWN | CBS_AUTOHSCROLL);
  HWND edit = GetDlgItem(combo, kComboEditId);
  ASSERT_NE(edit, HWND{0});
  // The fixture gave the focus to the combo box, which passed it on to its edit part.
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(text(), "bb");
  EXPECT_EQ(SendMessage(combo, CB_LIMITTEXT, 128, 0), TRUE);
  // Selecting all the text makes the first x replace "bb" instead of being added to it.
  SendMessage(edit, EM_SETSEL, 0, -1);
  // One key more than the limit: the 129th x is refused and causes neither an update nor a change,
  // so both counts stop at 128.
  for (int i = 0; i < 129; ++i) key('X', "x");
  EXPECT_EQ(text(), std::string(128, 'x'));
  size_t changes = 0, updates = 0;
  for (WORD n : *notes) {
    changes += n == CBN_EDITCHANGE;
    updates += n == CBN_EDITUPDATE;
  }
  EXPECT_EQ(changes, 128u);
  EXPECT_EQ(updates, 128u);
  // Selecting an item shows its text in the edit part.
  notes->clear();
  altDown();
  key(VK_DOWN);
  key(VK_RETURN);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(text(), "ccc");
  // Setting the combo box's text must reach the edit part, which is read directly below.
  SetWindowText(combo, "typed");
  char inEdit[16];
  GetWindowText(edit, inEdit, sizeof inEdit);
  EXPECT_STREQ(inEdit, "typed");
}

TEST_F(ComboBoxTest, ItemsAndTextByMessage) {
  make(CBS_DROPDOWNLIST | CBS_SORT);
  // Sorting ignores case, so the order becomes a, B0, bb, ccc, dddd; the indexes below rest on it.
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("B0"));
  char buffer[16];
  EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 2);
  EXPECT_STREQ(buffer, "B0") << "sorted between a and bb";
  EXPECT_EQ(SendMessage(combo, CB_GETLBTEXTLEN, 4, 0), 4);
  // A start of -1 searches from the first item. The exact search ignores case, while
  // CB_SELECTSTRING needs only a matching beginning, so "dd" finds "dddd".
  EXPECT_EQ(SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("CCC")), 3);
  EXPECT_EQ(SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("dd")), 4);
  EXPECT_EQ(text(), "dddd");
  // Without an edit part, setting the text means choosing the item that has it. "zz" matches none
  // and fails; "a" selects item 0.
  EXPECT_EQ(SendMessage(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("zz")), CB_ERR);
  EXPECT_EQ(SendMessage(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("a")), TRUE);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
  SendMessage(combo, CB_SETITEMDATA, 0, 42);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 0, 0), 42);
  EXPECT_EQ(SendMessage(combo, CB_LIMITTEXT, 10, 0), CB_ERR) << "no edit part";
  // The return value is the number of items left, four of five. The deleted item was the selected
  // one, so selection and text are cleared as well.
  EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 0, 0), 4);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(text(), "");
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 7, 0), CB_ERR);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0);
  EXPECT_TRUE(notes->empty()) << "messages do not notify";
}

// Any notification may be the combo box's last, so its code must cope with its window vanishing
// inside the owner's handler. F4 opens the list, Down moves the highlight, and Enter or Escape
// closes it. CBN_DROPDOWN ends the combo box at the first key, the other codes at the last one,
// hence the checks before each later key.
TEST_F(ComboBoxTest, OwnerMayDestroyTheComboBoxOnAnyNews) {
  size_t before = platform::WindowCount();
  for (WORD code : {CBN_DROPDOWN, CBN_SELENDOK, CBN_SELCHANGE, CBN_CLOSEUP, CBN_SELENDCANCEL}) {
    make(CBS_DROPDOWNLIST);
    destroyOn = code;
    key(VK_F4);
    if (IsWindow(combo)) key(VK_DOWN);
    if (IsWindow(combo)) key(code == CBN_SELENDCANCEL ? VK_ESCAPE : VK_RETURN);
    EXPECT_FALSE(IsWindow(combo)) << code;
    EXPECT_EQ(GetCapture(), HWND{0}) << code;
    EXPECT_EQ(platform::WindowCount(), before) << code;
  }
}

TEST_F(ComboBoxTest, UnofferedKindsAndTheListGoesWithTheCombo) {
  size_t before = platform::WindowCount();
  for (DWORD kind : {CBS_SIMPLE, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED}) {
    // The last error is zeroed first, so the code found afterwards must come from the failed
    // creation.
    SetLastError(0);
    EXPECT_EQ(CreateWindowEx(0, kComboBoxClassName, "", WS_CHILD | kind, 0, 0, 50, 50, owner, 0, 0, nullptr), HWND{0});
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  SetLastError(0);
  RegisterListBoxControlClass();
  EXPECT_EQ(CreateWindowEx(0, kListBoxClassName, "", WS_CHILD | LBS_MULTICOLUMN, 0, 0, 50, 50, owner, 0, 0, nullptr),
            HWND{0});
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  make(CBS_DROPDOWN);
  // The list counts as a window of its own from the start, before it is ever dropped, and it has
  // to go when the combo box is destroyed.
  EXPECT_EQ(platform::WindowCount(), before + 3) << "the face, its edit and the list";
  DestroyWindow(combo);
  EXPECT_EQ(platform::WindowCount(), before);
}

}  // namespace
