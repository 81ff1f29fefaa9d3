#include "platform/owl/decorated_frame.h"

TDecoratedFrame::TDecoratedFrame(TWindow* parent, const char* title, TMDIClient* client, bool trackMenuSelection,
                                 TModule* module)
    : TFrameWindow(parent, title, client), trackMenuSelection_(trackMenuSelection), module_(module) {}

TDecoratedFrame::~TDecoratedFrame() {
  // Children first, while the frame's window still exists.
  for (auto it = decorations_.rbegin(); it != decorations_.rend(); ++it) delete it->window;
  decorations_.clear();
}

void TDecoratedFrame::Insert(TWindow& decoration, TLocation location) {
  decoration.Parent = this;
  decorations_.push_back(Decoration{&decoration, location});
  if (GetHandle()) decoration.Create();
}

void TDecoratedFrame::SetupWindow() {
  TFrameWindow::SetupWindow();
  for (const Decoration& d : decorations_) d.window->Create();
}
