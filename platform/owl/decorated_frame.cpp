/*
 * Stacks decorations against the top and bottom of a frame and gives the client window the
 * remainder. Insert records each decoration, SetupWindow creates the recorded ones once the frame
 * has a window, and Layout positions them then and on each WM_SIZE that reaches EvSize. Insertion
 * order matters: the first one along an edge lies outermost.
 */
#include "platform/owl/decorated_frame.h"

#include <algorithm>

#include "platform/owl/gadget_window.h"

namespace {

// A gadget window is as thick as its gadgets laid out; another decoration keeps its height.
int Thickness(TWindow* decoration) {
  auto* gadgets = dynamic_cast<TGadgetWindow*>(decoration);
  if (!gadgets) return decoration->Attr.H;
  // The gadgets must be laid out first, since the loop below reads their bounds.
  gadgets->LayoutSession();
  int thickness = 0;
  for (int i = 0; i < gadgets->GadgetCount(); ++i)
    thickness = std::max(thickness, static_cast<int>(gadgets->GadgetAt(i)->GetBounds().bottom));
  return thickness + TGadgetWindow::kMargin;
}

}  // namespace

TDecoratedFrame::TDecoratedFrame(TWindow* parent, const char* title, TMDIClient* client, bool trackMenuSelection,
                                 TModule* module)
    : TFrameWindow(parent, title, client), trackMenuSelection_(trackMenuSelection), module_(module) {}

TDecoratedFrame::~TDecoratedFrame() {
  // Children first, while the frame's window still exists.
  for (auto it = decorations_.rbegin(); it != decorations_.rend(); ++it) delete it->window;
  // The base destructors still run after this, so no deleted pointers are left in the list.
  decorations_.clear();
}

void TDecoratedFrame::Insert(TWindow& decoration, TLocation location) {
  decoration.Parent = this;
  decorations_.push_back(Decoration{&decoration, location});
  if (GetHandle()) {
    decoration.Create();
    Layout();
  }
}

void TDecoratedFrame::SetupWindow() {
  TFrameWindow::SetupWindow();
  // The frame's window exists by now, which child windows need for a parent.
  for (const Decoration& d : decorations_) d.window->Create();
  if (TMDIClient* client = GetClientWindow()) client->Create();
  Layout();
}

LRESULT TDecoratedFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // A table entry for WM_SIZE takes the place of the layout unless its handler calls EvSize.
  if (Responses.Dispatch(message, wParam, lParam, &result)) return result;
  if (message == WM_SIZE) {
    EvSize(static_cast<UINT>(wParam), SIZE{LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam))});
    return 0;
  }
  return TFrameWindow::WindowProc(message, wParam, lParam);
}

void TDecoratedFrame::EvSize(UINT, const SIZE&) { Layout(); }

// The area shrinks as each decoration takes its strip. In an 800 by 600 client area, a top bar of
// 28 goes to y 0 and a bottom bar of 20 to y 580, leaving the client window 552 high at y 28.
void TDecoratedFrame::Layout() {
  if (!GetHandle()) return;
  RECT area{0, 0, 0, 0};
  GetClientRect(GetHandle(), &area);
  int width = area.right - area.left;
  for (const Decoration& d : decorations_) {
    // Decorations at None, Left or Right are created but not placed here.
    if (!d.window->GetHandle() || (d.location != Top && d.location != Bottom)) continue;
    int thickness = Thickness(d.window);
    int top = d.location == Top ? area.top : area.bottom - thickness;
    MoveWindow(d.window->GetHandle(), 0, top, width, thickness, TRUE);
    if (d.location == Top)
      area.top += thickness;
    else
      area.bottom -= thickness;
  }
  TMDIClient* client = GetClientWindow();
  if (client && client->GetHandle())
    MoveWindow(client->GetHandle(), 0, area.top, width, std::max(0, static_cast<int>(area.bottom - area.top)), TRUE);
}
