// The decorated MDI frame: its bars along the edges with the client between them, the message
// bar as child 32040, menu hints shown once the menu loop goes idle, and the tool bar's pointer
// hints and button commands.
#include "platform/owl/decorated_mdi_frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/owl/button_gadget.h"
#include "platform/user/menu.h"

namespace {

constexpr UINT kOpen = 300, kSave = 301;

// A frame of known size that makes up its own hints. The prefix names the kind of hint asked for,
// so a test can tell a tooltip request from a status line request.
class HintedFrame : public TDecoratedMDIFrame {
 public:
  explicit HintedFrame(TMDIClient& client) : TDecoratedMDIFrame("frame", nullptr, client, true) {
    Attr.X = 0;
    Attr.Y = 0;
    Attr.W = 400;
    Attr.H = 300;
  }
  int GetHintText(UINT id, char* buffer, int size, THintKind kind) override {
    std::string text = (kind == HintTooltip ? "tip " : "status ") + std::to_string(id);
    // snprintf ends the text within size even when it has to cut it; the answer below is the full
    // length, not the shortened one.
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
    return static_cast<int>(text.size());
  }
};

// Members are initialised in the order they are declared, and the order matters: the frame takes
// the client, and both bars take the frame.
struct Framed {
  TMDIClient* client = new TMDIClient(nullptr);
  HintedFrame* frame = new HintedFrame(*client);
  TControlBar* tools = new TControlBar(frame);
  TStatusBar* status = new TStatusBar(frame);
  TTextGadget* message = new TTextGadget(2, TTextGadget::Recessed, TTextGadget::Left, 20);
  Framed() {
    // The last argument is the enabled state: kOpen can be clicked, kSave cannot.
    tools->Insert(*new TButtonGadget("", kOpen, TButtonGadget::Command, true));
    tools->Insert(*new TButtonGadget("", kSave, TButtonGadget::Command, false));
    tools->SetHintMode(2);
    status->Insert(*message);
    frame->Insert(*tools, TDecoratedFrame::Top);
    frame->Insert(*status, TDecoratedFrame::Bottom);
    // A constructor cannot use ASSERT_TRUE, because that macro returns from the function; a
    // failure here is recorded and the test goes on.
    EXPECT_TRUE(frame->Create());
  }
  ~Framed() { delete frame; }  // and its client with it
  // Takes the WM_COMMAND messages waiting for the frame out of the queue without dispatching them,
  // so a second call returns just what was posted since. A command with code 0 has a wParam equal
  // to its id.
  std::vector<WPARAM> commands() {
    std::vector<WPARAM> out;
    MSG msg;
    while (PeekMessage(&msg, frame->GetHandle(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) out.push_back(msg.wParam);
    return out;
  }
};

TEST(DecoratedMDIFrameTest, TheBarsTakeTheEdgesAndTheClientTheRest) {
  Framed f;
  RECT area{}, tools{}, status{}, client{};
  GetClientRect(f.frame->GetHandle(), &area);
  GetWindowRect(f.tools->GetHandle(), &tools);
  GetWindowRect(f.status->GetHandle(), &status);
  GetWindowRect(f.client->GetHandle(), &client);
  POINT origin{0, 0};
  // The bars are measured in screen coordinates and the frame's client area from its own corner.
  // Moving the origin to the screen makes them comparable, so the area's bottom edge lies at
  // origin.y + area.bottom.
  ClientToScreen(f.frame->GetHandle(), &origin);
  // A bar is its tallest gadget and a margin on either side.
  SIZE button{};
  f.tools->GadgetAt(0)->GetDesiredSize(button);
  EXPECT_EQ(tools.top, origin.y);
  EXPECT_EQ(tools.bottom - tools.top, button.cy + 2 * TGadgetWindow::kMargin);
  EXPECT_EQ(tools.right - tools.left, area.right);
  EXPECT_EQ(status.bottom, origin.y + area.bottom);
  // Equal edges mean neither a gap nor an overlap between the client and the two bars.
  EXPECT_EQ(client.top, tools.bottom);
  EXPECT_EQ(client.bottom, status.top);
  EXPECT_EQ(GetDlgItem(f.frame->GetHandle(), 32040), f.status->GetHandle());
  EXPECT_EQ(f.frame->GetMessageBar(), f.status);
}

TEST(DecoratedMDIFrameTest, AMenuItemsHintShowsWhenTheMenuLoopGoesIdle) {
  Framed f;
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, kOpen, "Open");
  // The low word is the item and the high word its flags. Selecting an item changes no text yet;
  // the hint waits for the idle message.
  SendMessage(f.frame->GetHandle(), WM_MENUSELECT, MAKEWPARAM(kOpen, 0), static_cast<LPARAM>(popup));
  EXPECT_STREQ(f.message->GetText(), "");  // not before the loop is idle
  SendMessage(f.frame->GetHandle(), WM_ENTERIDLE, MSGF_MENU, 0);
  EXPECT_STREQ(f.message->GetText(), "status 300");
  // Flags of 0xFFFF with no menu are how the system says that the menu has closed; the hint is
  // cleared at once, without another idle message.
  SendMessage(f.frame->GetHandle(), WM_MENUSELECT, MAKEWPARAM(0xFFFF, 0xFFFF), 0);
  EXPECT_STREQ(f.message->GetText(), "");
  // The popup was never attached to a window, so nothing else destroys it.
  DestroyMenu(popup);
}

TEST(DecoratedMDIFrameTest, ThePointerShowsAButtonsTooltipAndAnEnabledButtonPostsItsCommand) {
  Framed f;
  // Gadget bounds count from the bar's client corner, while the injected mouse needs a screen
  // point.
  auto centre = [&](UINT id) {
    const RECT& r = f.tools->GadgetWithId(static_cast<int>(id))->GetBounds();
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(f.tools->GetHandle(), &p);
    return p;
  };
  struct ClickCase {
    UINT id;
    std::vector<WPARAM> posted;
  };
  // The disabled button must still show its hint, but its click posts nothing.
  for (const ClickCase& c : {ClickCase{kOpen, {kOpen}}, ClickCase{kSave, {}}}) {
    SCOPED_TRACE(c.id);
    POINT p = centre(c.id);
    platform::InjectMouse(p, 0, platform::MouseKind::Move);
    platform::InjectMouse(p, MK_LBUTTON, platform::MouseKind::Press);
    platform::InjectMouse(p, MK_LBUTTON, platform::MouseKind::Release);
    // The filter takes messages of the tool bar alone, so a command posted to the frame stays
    // queued for commands() to collect.
    MSG msg;
    while (PeekMessage(&msg, f.tools->GetHandle(), 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_EQ(std::string(f.message->GetText()), "tip " + std::to_string(c.id));
    EXPECT_EQ(f.commands(), c.posted);
  }
}

TEST(DecoratedMDIFrameTest, EnablingAMenuItemSetsOnlyItsGreyAndDisabledBits) {
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, kOpen, "Open");
  AppendMenu(popup, MF_STRING | MF_GRAYED, kSave, "Save");
  // The answer is the state before the change: 0 for the enabled item here, MF_GRAYED for the
  // second item below.
  EXPECT_EQ(EnableMenuItem(popup, kOpen, MF_BYCOMMAND | MF_GRAYED), 0u);
  EXPECT_EQ(GetMenuState(popup, kOpen, MF_BYCOMMAND), UINT(MF_GRAYED));
  // By position, 1 means the second item, which is kSave. MF_ENABLED is 0, so enabling means
  // clearing the grey bit.
  EXPECT_EQ(EnableMenuItem(popup, 1, MF_BYPOSITION | MF_ENABLED), UINT(MF_GRAYED));
  EXPECT_EQ(GetMenuState(popup, 1, MF_BYPOSITION), 0u);
  // No item has this id, and the answer is -1 seen as an unsigned number.
  EXPECT_EQ(EnableMenuItem(popup, 999, MF_BYCOMMAND), 0xFFFFFFFFu);
  DestroyMenu(popup);
}

}  // namespace
