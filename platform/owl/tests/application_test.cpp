// The application's run: main window made and shown before the instance steps, the loop and its
// status, the frame's own table before the defaults, and the enablers asked once per idle entry.
#include "platform/owl/application.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/owl/gadget_window.h"
#include "platform/owl/status_bar.h"
#include "platform/user/window.h"

namespace {

// kGadget is the gadget with an enabler, kOther has a command handler but no enabler, and the
// kSwallowed command is taken by ProcessAppMsg before its handler can run.
constexpr int kGadget = 100, kOther = 101, kSwallowed = 102;

// Notes in steps the order in which Run reaches the hooks. A test may set wire beforehand to fill
// the frame's response table before the frame has a window.
class RecordingApp : public TApplication {
 public:
  RecordingApp() : TApplication("app") {}
  // When Run never got as far as InitInstance, bar is still null and the delete does nothing.
  ~RecordingApp() override { delete bar; }
  std::vector<std::string> steps;
  TFrameWindow* frame = nullptr;
  TControlBar* bar = nullptr;
  std::function<void(TResponseTable&)> wire;

 protected:
  void InitMainWindow() override {
    steps.push_back("InitMainWindow");
    frame = new TFrameWindow(nullptr, "main");
    // An empty std::function throws when called, so a test that sets no wiring must skip this.
    if (wire) wire(frame->Responses);
    SetMainWindow(frame);
  }
  void InitInstance() override {
    // Visibility is read after the base step and before anything else is added, so the recorded
    // text tells whether the frame was on screen by then.
    TApplication::InitInstance();
    steps.push_back(IsWindowVisible(frame->GetHandle()) ? "InitInstance shown" : "InitInstance hidden");
    bar = new TControlBar(frame);
    bar->Insert(*new TGadget(kGadget));
    bar->Insert(*new TGadget(kOther));
    AddEnabledGadgetWindow(bar);
    // Posted rather than sent: the message waits in the queue until the loop takes it, which is
    // the path that leads through ProcessAppMsg.
    PostMessage(frame->GetHandle(), WM_COMMAND, kSwallowed, 0);
  }
  // True tells the loop that the message is used up. A kOther command is a WM_COMMAND too, but its
  // low word differs, so it goes on to the response table.
  bool ProcessAppMsg(MSG& msg) override {
    bool swallowed = msg.message == WM_COMMAND && LOWORD(msg.wParam) == kSwallowed;
    if (swallowed) steps.push_back("swallowed");
    return swallowed;
  }
};

TEST(ApplicationTest, RunShowsTheMainWindowBeforeTheInstanceStepsAndEndsWhenItCloses) {
  RecordingApp app;
  // Run calls the handlers that capture these by reference, so they must be declared before it and
  // outlive it.
  int polls = 0, commands = 0, swallowedDispatched = 0;
  bool gadgetEnabledDuringSecondPoll = true, otherEnabled = false;
  app.wire = [&](TResponseTable& table) {
    // The first poll disables kGadget and posts the kOther command. Running that command ends the
    // idle state, so the loop asks again when it runs dry. The second poll finds the gadget
    // disabled and posts WM_CLOSE, which ends Run with polls at 2 and commands at 1. WM_CLOSE
    // makes no use of the kOther passed with it.
    table.CommandEnable(kGadget, [&](TCommandEnabler& e) {
      ++polls;
      if (polls == 2) gadgetEnabledDuringSecondPoll = app.bar->GadgetWithId(kGadget)->GetEnabled();
      otherEnabled = app.bar->GadgetWithId(kOther)->GetEnabled();
      e.Enable(false);
      // Each poll wakes the loop once; the second one closes the window.
      PostMessage(app.frame->GetHandle(), polls == 1 ? WM_COMMAND : WM_CLOSE, kOther, 0);
    });
    table.Command(kOther, 0, [&] { ++commands; });
    table.Command(kSwallowed, 0, [&] { ++swallowedDispatched; });
  };
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.steps, (std::vector<std::string>{"InitMainWindow", "InitInstance shown", "swallowed"}));
  EXPECT_EQ(polls, 2);  // one per entry into idle, not one per message
  EXPECT_EQ(commands, 1);
  // The handler was registered, so zero shows that the message was stopped ahead of the dispatch
  // and not merely left without a handler.
  EXPECT_EQ(swallowedDispatched, 0);
  EXPECT_FALSE(gadgetEnabledDuringSecondPoll);
  EXPECT_TRUE(otherEnabled);  // no enabler answered it: left as it was
  EXPECT_EQ(app.GetMainWindow(), nullptr);
}

// The plain application is given no main window, and Run must report that with a status other than
// the 0 of a normal end.
TEST(ApplicationTest, RunWithoutAMainWindowFails) {
  TApplication app("app");
  EXPECT_NE(app.Run(), 0);
}

TEST(ResponseTableTest, SingleEntriesAnswerBeforeRangesAndUnansweredIdsStayUnhandled) {
  TResponseTable table;
  // The range handler notes the id and the single handler its negative, so the list shows which of
  // the two answered: 2105 appears once, as -2105.
  std::vector<int> ran;
  table.CommandRange(2100, 2130, [&](int id) { ran.push_back(id); });
  table.Command(2105, 0, [&] { ran.push_back(-2105); });
  table.CommandEnableRange(2100, 2130, [](TCommandEnabler& e) { e.Enable(true); });
  table.CommandEnable(2105, [](TCommandEnabler& e) { e.Enable(false); });
  LRESULT result = 0;
  // 2100 and 2130 are the two ends of the range and both belong to it; 2131 is one past it and
  // adds nothing to the list.
  for (int id : {2100, 2105, 2130, 2131})
    table.Dispatch(WM_COMMAND, static_cast<WPARAM>(id), 0, &result);
  // The id lies inside the range, but the high word carries code 1, and the range answers code 0.
  EXPECT_FALSE(table.Dispatch(WM_COMMAND, MAKEWPARAM(2101, 1), 0, &result));  // a notification, not a command
  EXPECT_EQ(ran, (std::vector<int>{2100, -2105, 2130}));
  struct Case {
    UINT id;
    bool handled, enabled;
  };
  for (Case c : {Case{2100, true, true}, Case{2105, true, false}, Case{2131, false, false}}) {
    TCommandEnabler e(c.id);
    // The enabler travels by address in lParam, so the handler's answer can be read from the same
    // object after the dispatch.
    table.Dispatch(WM_COMMAND_ENABLE, 0, reinterpret_cast<LPARAM>(&e), &result);
    EXPECT_EQ(e.GetHandled(), c.handled) << c.id;
    EXPECT_EQ(e.GetEnabled(), c.enabled) << c.id;
  }
}

TEST(StatusBarTest, TextGadgetsAreSizedByCharactersAndTheHintGoesToTheFirst) {
  TStatusBar bar(nullptr, TTextGadget::Recessed, 0);
  // This gadget has the higher id but goes in first, so the test separates first by position from
  // first by id.
  auto* message = new TTextGadget(2, TTextGadget::Recessed, TTextGadget::Left, 20, nullptr);
  auto* wide = new TTextGadget(1, TTextGadget::Recessed, TTextGadget::Left, 60, "Class: none");
  bar.Insert(*message);
  bar.Insert(*wide);
  SIZE narrowSize, wideSize;
  // The texts must not count: one gadget has none and the other has eleven characters, yet the
  // widths follow the 20 and 60 given to the constructors.
  message->GetDesiredSize(narrowSize);
  wide->GetDesiredSize(wideSize);
  // 20 and 60 average characters plus the same borders.
  EXPECT_EQ((wideSize.cx - 2 * TTextGadget::kBorder), 3 * (narrowSize.cx - 2 * TTextGadget::kBorder));
  EXPECT_EQ(wideSize.cy, narrowSize.cy);
  bar.SetHintText("Open a file");
  EXPECT_STREQ(message->GetText(), "Open a file");
  EXPECT_STREQ(wide->GetText(), "Class: none");
}

}  // namespace
