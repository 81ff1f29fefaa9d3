/*
 * Puts its own window procedure in front of the list box's so that key messages reach the handlers
 * first. Bound installs KeyProc, which offers each message to Responses and passes on what is not
 * handled there. The key handlers give the list its turn through listBoxAnswer and share ctrl_,
 * which follows the Ctrl key's down and up messages.
 */
#include "solvarine/dialogs/key_stroke_list_box.h"

#include <cstdint>

#include "platform/user/input.h"

namespace {
// Every list box shares the class procedure, so one saved copy serves all of them.
WNDPROC listBoxProc = nullptr;
constexpr UINT kKeyA = 'A', kKeyU = 'U';

// Rebuilds a key message's lParam: repeat count 1 and flags 0x1E give 0x001E0001.
LPARAM keyParam(UINT repeatCount, UINT flags) {
  return static_cast<LPARAM>((repeatCount & 0xFFFF) | (static_cast<uint64_t>(flags & 0xFFFF) << 16));
}
}  // namespace

KeyStrokeListBox::KeyStrokeListBox(TWindow* parent, int resourceId, TModule*)
    : TListBox(parent, resourceId), parent_(parent) {
  auto split = [](WPARAM w, LPARAM l, void (KeyStrokeListBox::*handler)(UINT, UINT, UINT), KeyStrokeListBox* self) {
    (self->*handler)(static_cast<UINT>(w), static_cast<UINT>(l & 0xFFFF), static_cast<UINT>((l >> 16) & 0xFFFF));
    return LRESULT{0};
  };
  Responses.Message(WM_KEYDOWN, [this, split](WPARAM w, LPARAM l) { return split(w, l, &KeyStrokeListBox::EvKeyDown, this); });
  Responses.Message(WM_KEYUP, [this, split](WPARAM w, LPARAM l) { return split(w, l, &KeyStrokeListBox::EvKeyUp, this); });
  Responses.Message(WM_CHAR, [this, split](WPARAM w, LPARAM l) { return split(w, l, &KeyStrokeListBox::EvChar, this); });
}

void KeyStrokeListBox::Bound() {
  WNDPROC previous = SubclassWindowProc(GetHandle(), KeyProc);
  // Saving KeyProc itself when a window is bound again would make it call itself without end.
  if (previous && previous != KeyProc) listBoxProc = previous;
}

LRESULT KeyStrokeListBox::KeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* box = dynamic_cast<KeyStrokeListBox*>(FromHandle(hwnd));
  LRESULT result = 0;
  if (box && box->GetHandle() == hwnd && box->Responses.Dispatch(message, wParam, lParam, &result)) return result;
  return listBoxProc ? listBoxProc(hwnd, message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT KeyStrokeListBox::listBoxAnswer(UINT message, UINT key, UINT repeatCount, UINT flags) {
  if (!listBoxProc || !GetHandle()) return 0;
  // Calls the saved procedure directly; sending the message to the window would come back to the
  // handler.
  return listBoxProc(GetHandle(), message, key, keyParam(repeatCount, flags));
}

void KeyStrokeListBox::selectAll(bool select) {
  int count = GetCount();
  // The range includes its last index, which would be -1 for an empty list.
  if (count > 0) SetSelItemRange(select, 0, count - 1);
}

void KeyStrokeListBox::EvKeyDown(UINT key, UINT repeatCount, UINT flags) {
  // The list acts first, so its own answer to the key cannot undo the selection made below.
  listBoxAnswer(WM_KEYDOWN, key, repeatCount, flags);
  if (key == VK_CONTROL) ctrl_ = true;
  if (!ctrl_) return;
  if (key == kKeyA) selectAll(true);
  else if (key == kKeyU) selectAll(false);
}

void KeyStrokeListBox::EvKeyUp(UINT key, UINT repeatCount, UINT flags) {
  listBoxAnswer(WM_KEYUP, key, repeatCount, flags);
  if (key == VK_CONTROL) ctrl_ = false;
}

void KeyStrokeListBox::EvChar(UINT key, UINT repeatCount, UINT flags) {
  if (!ctrl_) listBoxAnswer(WM_CHAR, key, repeatCount, flags);
}
