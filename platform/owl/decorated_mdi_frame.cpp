/*
 * Shows menu hints in two steps, so that moving quickly through a menu does not fetch a text for
 * each item passed. EvMenuSelect only notes the command, and EvEnterIdle fetches and shows its
 * hint once the menu loop has nothing to do. Derived frames supply the texts by overriding
 * GetHintText.
 */
#include "platform/owl/decorated_mdi_frame.h"

#include "platform/user/menu.h"

namespace {

constexpr UINT kMenuClosed = 0xFFFF;

}  // namespace

TDecoratedMDIFrame::TDecoratedMDIFrame(const char* title, const char*, TMDIClient& client, bool trackMenuSelection,
                                       TModule* module)
    : TDecoratedFrame(nullptr, title, &client, trackMenuSelection, module) {
  // Keeps the frame's own painting from drawing over its child windows.
  Attr.Style |= WS_CLIPCHILDREN;
  client.Parent = this;
}

TDecoratedMDIFrame::~TDecoratedMDIFrame() {
  TMDIClient* client = GetClientWindow();
  // Unlinked before the delete, so the frame never points at a deleted client.
  SetClientWindow(nullptr);
  delete client;
}

LRESULT TDecoratedMDIFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (Responses.Dispatch(message, wParam, lParam, &result)) return result;
  if (message == WM_MENUSELECT) {
    EvMenuSelect(LOWORD(wParam), HIWORD(wParam), static_cast<HMENU>(lParam));
    return 0;
  }
  if (message == WM_ENTERIDLE) {
    EvEnterIdle(static_cast<UINT>(wParam), static_cast<HWND>(lParam));
    return 0;
  }
  return TDecoratedFrame::WindowProc(message, wParam, lParam);
}

bool TDecoratedMDIFrame::PreProcessMsg(MSG&) { return false; }

int TDecoratedMDIFrame::GetHintText(UINT, char* buffer, int size, THintKind) {
  if (buffer && size > 0) *buffer = '\0';
  return 0;
}

void TDecoratedMDIFrame::SetHintText(const char* text) {
  if (TStatusBar* bar = GetMessageBar()) {
    bar->SetHintText(text);
    bar->Invalidate();
  }
}

void TDecoratedMDIFrame::EvMenuSelect(UINT item, UINT flags, HMENU menu) {
  if (!TracksMenuSelection()) return;
  // Tested first, because 0xFFFF also contains the popup and separator bits.
  if (flags == kMenuClosed && !menu) {
    SetHintText(nullptr);
    pendingHint_ = 0;
    return;
  }
  // For a popup the low word is a position, not a command id.
  pendingHint_ = (flags & (MF_POPUP | MF_SEPARATOR)) ? 0 : item;
}

void TDecoratedMDIFrame::EvEnterIdle(UINT source, HWND) {
  if (source != MSGF_MENU || !pendingHint_) return;
  char hint[128];
  GetHintText(pendingHint_, hint, sizeof hint, HintStatus);
  SetHintText(hint);
  // Later idle messages for the same item then do nothing.
  pendingHint_ = 0;
}
