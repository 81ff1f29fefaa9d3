/*
 * Sends window messages to MvEdit and MvEditPanel controls and checks what reaches the owner, the
 * control and default processing. Owner and Panel record their calls, while a platform hook
 * records every message that ends in default processing. The fixture builds a frame, an MDI client
 * and an owner window first, since the controls need a live owner to sit in. MvEdit has its
 * control from construction; a panel gets one only from Create.
 */
#include "grafon/windows/mv_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grafon/windows/mv_edit_panel.h"
#include "grafon/windows/mv_window.h"
#include "grafon/windows/window_descriptor.h"
#include "platform/owl/application.h"

namespace {

// At namespace scope because the hook is a free function with no access to the fixture; SetUp
// empties it for each test.
std::vector<std::pair<HWND, UINT>>* defaults = new std::vector<std::pair<HWND, UINT>>;
void noteDefault(HWND hwnd, UINT message) { defaults->push_back({hwnd, message}); }

// Answers 0 to every event, so the tests see what the field does when its owner claims nothing.
class Owner : public MvWindow {
 public:
  Owner() : MvWindow(nullptr) {}
  int PointerEvt(MvPointerEvent& e) override {
    pointers.push_back({e.kind, e.x, e.y});
    return 0;
  }
  int TextEvt(MvTextEvent& e) override {
    texts.push_back({e.kind, e.key});
    return 0;
  }
  void ScrollEvt(MvScrollEvent&) override {}
  void Timer(MvDC&) override {}
  void Activated() override {}
  void Deactivated() override {}
  void WindowClosing() override {}
  struct Pointer {
    ULONG kind;
    LONG x, y;
  };
  struct Text {
    ULONG kind, key;
  };
  std::vector<Pointer> pointers;
  std::vector<Text> texts;
};

// Records each call first and then returns answer, so a test can switch between claiming the input
// and letting it through.
class Panel : public MvEditPanel {
 public:
  using MvEditPanel::MvEditPanel;
  int TextEvt(MvTextEvent& e) override {
    keys.push_back(e.key);
    return answer;
  }
  int PointerEvt(MvPointerEvent& e) override {
    clicks.push_back({e.x, e.y});
    return answer;
  }
  int Notify(unsigned what) override {
    notified.push_back(what);
    return 0;
  }
  int answer = 0;
  std::vector<ULONG> keys;
  std::vector<POINT> clicks;
  std::vector<unsigned> notified;
};

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame.Create();
    // The client has to be in the frame and the frame in the application before the owner's window
    // is created: without a parent, CreateClassWindow finds its owner along that chain.
    frame.SetClientWindow(&client);
    client.Create();
    app.SetMainWindow(&frame);
    WindowDescriptor d;
    d.Init(5, 6, 120, 80, &app, kMvWndChild);
    owner.CreateClassWindow(&d, nullptr);
    // Emptied after the windows exist, so their creation leaves no entries.
    defaults->clear();
    platform::SetDefaultProcessingHook(noteDefault);
  }
  void TearDown() override { platform::SetDefaultProcessingHook(nullptr); }
  bool ReachedDefault(HWND hwnd, UINT message) {
    for (const auto& d : *defaults)
      if (d.first == hwnd && d.second == message) return true;
    return false;
  }
  static std::string TextOf(HWND hwnd) {
    char buffer[64];
    GetWindowText(hwnd, buffer, sizeof buffer);
    return buffer;
  }

  // The application owns its main window until that window goes: the frame, destroyed first,
  // takes itself back.
  TApplication app;
  TFrameWindow frame{nullptr, "main"};
  TMDIClient client{&frame};
  // Declared last of the windows and so destroyed first, while the client and frame around its
  // window still exist.
  Owner owner;
  RECT place{10, 20, 60, 40};
};

TEST_F(EditTest, ReturnAndEscapeReachTheOwnerButNotTheField) {
  MvEdit edit(&owner, place);
  for (WPARAM ch : {WPARAM{13}, WPARAM{27}, WPARAM{'a'}}) SendMessage(edit.GetWnd(), WM_CHAR, ch, 1);
  ASSERT_EQ(owner.texts.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(owner.texts[i].kind, kTextChar);
  EXPECT_EQ(owner.texts[0].key, 13u);
  EXPECT_EQ(owner.texts[1].key, 27u);
  EXPECT_EQ(TextOf(edit.GetWnd()), "a") << "ordinary characters are typed";
  // The typed 'a' leaves no entry either, so any WM_CHAR found here would be a Return or Escape
  // passed on.
  EXPECT_FALSE(ReachedDefault(edit.GetWnd(), WM_CHAR)) << "the field never saw Return or Escape";

  // A bare field hands the same characters on, so the hook would have seen them.
  RegisterEditControlClass();
  HWND bare = CreateWindowEx(0, kEditClassName, "", WS_CHILD, 0, 0, 20, 10, owner.GetWindowHandle(), 0, 0, nullptr);
  SendMessage(bare, WM_CHAR, 13, 1);
  EXPECT_TRUE(ReachedDefault(bare, WM_CHAR));
  DestroyWindow(bare);
}

TEST_F(EditTest, ClicksArriveInOwnerCoordinatesAndFocusWaitsForTheOwner) {
  MvEdit edit(&owner, place);
  // The field starts at 11, 21, one pixel inside the rectangle at 10, 20. The click at 3, 4
  // therefore reaches the owner as 14, 25, and the release at -2 as 9.
  SendMessage(edit.GetWnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
  SendMessage(edit.GetWnd(), WM_LBUTTONUP, 0, MAKELPARAM(-2, 0));
  ASSERT_EQ(owner.pointers.size(), 2u);
  EXPECT_EQ(owner.pointers[0].kind, kPointerLeftDown);
  EXPECT_EQ(owner.pointers[0].x, 14) << "one pixel inside the rectangle's left 10";
  EXPECT_EQ(owner.pointers[0].y, 25);
  EXPECT_EQ(owner.pointers[1].kind, kPointerLeftUp);
  EXPECT_EQ(owner.pointers[1].x, 9) << "signed positions";
  EXPECT_FALSE(ReachedDefault(edit.GetWnd(), WM_SETFOCUS)) << "the click's focus change is dropped";

  // Focus set through the edit itself is let through, unlike the change caused by the click.
  edit.SetFocus();
  EXPECT_EQ(GetFocus(), edit.GetWnd());
  EXPECT_TRUE(ReachedDefault(edit.GetWnd(), WM_SETFOCUS));
}

TEST_F(EditTest, FieldTextSizeAndReadOnly) {
  MvEdit edit(&owner, place);
  RECT r{};
  GetWindowRect(edit.GetWnd(), &r);
  // One pixel less than the rectangle each way: 60 - 10 - 1 = 49 and 40 - 20 - 1 = 19.
  EXPECT_EQ(r.right - r.left, 49);
  EXPECT_EQ(r.bottom - r.top, 19);
  edit.SetText("abcdef");
  char small[4];
  // Four bytes hold three characters and the terminator; the rest is cut and the count covers only
  // what was copied.
  EXPECT_EQ(edit.GetText(small, sizeof small), 3);
  EXPECT_STREQ(small, "abc");
  // Selects "bc", which the insertion replaces.
  SendMessage(edit.GetWnd(), EM_SETSEL, 1, 3);
  edit.Insert("XY");
  EXPECT_EQ(TextOf(edit.GetWnd()), "aXYdef");
  // Any nonzero value turns read-only on.
  edit.SetReadOnly(7);
  EXPECT_TRUE(GetWindowLong(edit.GetWnd(), GWL_STYLE) & ES_READONLY);
  SendMessage(edit.GetWnd(), WM_CHAR, 'z', 1);
  EXPECT_EQ(TextOf(edit.GetWnd()), "aXYdef");
  edit.Clear();
  EXPECT_EQ(TextOf(edit.GetWnd()), "aXYdef") << "a read-only field keeps its text";
  edit.SetReadOnly(0);
  edit.Clear();
  EXPECT_EQ(TextOf(edit.GetWnd()), "");
}

TEST_F(EditTest, PanelInterceptsInputAndStillNotifies) {
  Panel panel(&owner, place);
  panel.Create();
  panel.answer = 1;
  SendMessage(panel.GetWnd(), WM_CHAR, 'x', 1);
  SendMessage(panel.GetWnd(), WM_KEYUP, 'X', 1);
  EXPECT_EQ(TextOf(panel.GetWnd()), "") << "a handled character never reaches the control";
  // Two messages, two notifications, although the panel claimed both: claiming input keeps it from
  // the control but does not silence Notify.
  EXPECT_EQ(panel.notified, (std::vector<unsigned>{1, 1}));
  SendMessage(panel.GetWnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
  EXPECT_NE(GetFocus(), panel.GetWnd()) << "a handled click does not reach the control";

  panel.answer = 0;
  SendMessage(panel.GetWnd(), WM_CHAR, 'y', 1);
  EXPECT_EQ(TextOf(panel.GetWnd()), "y");
  SendMessage(panel.GetWnd(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(2, 3));
  // The claimed click counts as well, so the double click is the second entry; 2, 3 becomes 13, 24
  // by the same offset of 11, 21.
  ASSERT_EQ(panel.clicks.size(), 2u);
  EXPECT_EQ(panel.clicks[1].x, 13);
  EXPECT_EQ(panel.clicks[1].y, 24);
  // An unclaimed click goes on to the control and takes the focus, whereas MvEdit holds it back.
  EXPECT_EQ(GetFocus(), panel.GetWnd());
}

TEST_F(EditTest, PanelControlStartsWithItsOwnFace) {
  Panel panel(&owner, place);
  panel.Create();
  LOGFONTA f{};
  // GetObjectA returns 0 on failure; the assertion stops the test before it compares a font that
  // was never filled in.
  ASSERT_GT(GetObjectA(static_cast<HGDIOBJ>(SendMessage(panel.GetWnd(), WM_GETFONT, 0, 0)), sizeof f, &f), 0);
  EXPECT_EQ(f.lfHeight, -11);
  EXPECT_EQ(f.lfWeight, 400);
  EXPECT_EQ(f.lfPitchAndFamily, 34);
  EXPECT_EQ(f.lfOutPrecision, 3);
  EXPECT_EQ(f.lfClipPrecision, 2);
  EXPECT_STREQ(f.lfFaceName, "Arial");
}

TEST_F(EditTest, CutAndPasteNotifyCopyDoesNot) {
  Panel panel(&owner, place);
  panel.Create();
  panel.SetText("hello");
  EXPECT_FALSE(panel.HasSelectedText()) << "start equals end";
  SendMessage(panel.GetWnd(), EM_SETSEL, 0, 2);
  EXPECT_TRUE(panel.HasSelectedText());
  // Copying leaves the text unchanged, so nothing is reported; Cut and Paste change it and report
  // once each.
  panel.Copy();
  EXPECT_TRUE(panel.notified.empty());
  panel.Cut();
  EXPECT_EQ(panel.notified, (std::vector<unsigned>{1}));
  EXPECT_EQ(TextOf(panel.GetWnd()), "llo");
  // Puts the caret behind "llo", so the cut "he" is pasted at the end.
  SendMessage(panel.GetWnd(), EM_SETSEL, 3, 3);
  panel.Paste();
  EXPECT_EQ(panel.notified, (std::vector<unsigned>{1, 1}));
  EXPECT_EQ(TextOf(panel.GetWnd()), "llohe");
}

TEST_F(EditTest, PanelReadsLinesAndAnswersZeroWithoutAControl) {
  Panel panel(&owner, MvRect(10, 20, 60, 40));
  int stops[] = {8};
  // Tab stops may be set before the control exists, and the queries below then answer 0 instead of
  // failing.
  panel.SetTabStops(1, stops);
  EXPECT_EQ(panel.GetNumLines(), 0);
  EXPECT_EQ(panel.GetLineLength(0), 0);
  EXPECT_EQ(panel.ModifyStyle(0, ES_READONLY, 0), 0);
  EXPECT_EQ(panel.EnableScrollBar(0, 0), 0);
  // Set before Create so that the control starts as multiline; the line checks depend on it.
  panel.SetStyle(WS_CHILD | WS_VISIBLE | ES_MULTILINE);
  panel.Create();
  panel.SetText("ab\r\ncde");
  EXPECT_EQ(panel.GetNumLines(), 2);
  EXPECT_EQ(panel.GetLineLength(1), 3);
  char line[8];
  EXPECT_EQ(panel.GetLine(line, sizeof line, 1), 1);
  EXPECT_STREQ(line, "cde");
  // "cde" needs four bytes with its terminator: eight are enough, three are not, and the line is
  // refused rather than cut.
  EXPECT_EQ(panel.GetLine(line, 3, 1), 0) << "no room for the line and its terminator";
  // The same call returned 0 before Create; now it succeeds, and the next character is turned
  // away.
  EXPECT_EQ(panel.ModifyStyle(0, ES_READONLY, 0), 1);
  SendMessage(panel.GetWnd(), WM_CHAR, 'q', 1);
  EXPECT_EQ(TextOf(panel.GetWnd()), "ab\r\ncde");
}

}  // namespace
