/*
 * Turns the edit control's members into window messages and window-text calls. The text getters
 * and SetText check the handle themselves and give 0 or do nothing before the window exists.
 * Reading a line takes three steps: GetLine asks GetLineLength, which first turns the line number
 * into a character index, and only then fetches the characters.
 */
#include "platform/owl/edit.h"

#include <algorithm>
#include <cstring>
#include <vector>

TEdit::TEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h)
    : TControl(parent, id, text, x, y, w, h) {}

void TEdit::GetWindowClass(WNDCLASS& wc) {
  TWindow::GetWindowClass(wc);
  wc.style |= CS_DBLCLKS;
}

LRESULT TEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) return TWindow::WindowProc(message, wParam, lParam);
  return Control(message, wParam, lParam);
}

// Made with its id, so the parent finds it and hears its notifications.
bool TEdit::MakeWindow(HWND) {
  Attr.Id = GetId();
  return TWindow::Create();
}

int TEdit::GetText(char* text, int size) { return GetHandle() ? GetWindowText(GetHandle(), text, size) : 0; }

int TEdit::GetTextLen() {
  if (!GetHandle()) return 0;
  // The length is found by copying the text, so the result stops at 65535: the buffer's 65536
  // bytes include the terminator.
  std::vector<char> text(65536);
  return GetWindowText(GetHandle(), text.data(), static_cast<int>(text.size()));
}

void TEdit::SetText(const char* text) {
  if (GetHandle()) SetWindowText(GetHandle(), text);
}

void TEdit::SetSelection(int start, int end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }

void TEdit::LimitText(int length) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(length), 0); }

void TEdit::Clear() {
  // WM_CLEAR deletes only what is selected, so the whole text (0 to -1) is selected first.
  SendMessage(EM_SETSEL, 0, -1);
  SendMessage(WM_CLEAR, 0, 0);
}

int TEdit::GetLineLength(int line) {
  // EM_LINELENGTH wants a character index, not a line number. A line the control lacks has a
  // negative index and counts as length 0.
  LRESULT start = SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line), 0);
  if (start < 0) return 0;
  return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(start), 0));
}

bool TEdit::GetLine(char* buffer, int size, int line) {
  if (!buffer || size <= 0) return false;
  int length = GetLineLength(line);
  // The terminator needs a byte too: with size 10 a line of 9 characters fits, while one of 10
  // empties the buffer and fails.
  if (length >= size) {
    buffer[0] = '\0';
    return false;
  }
  // The control reads its room from the buffer's first WORD, so the buffer needs at least two.
  std::vector<char> room(static_cast<size_t>(std::max(length, 2)) + 1);
  WORD n = static_cast<WORD>(room.size());
  std::memcpy(room.data(), &n, sizeof n);
  LRESULT got = SendMessage(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(room.data()));
  // EM_GETLINE writes no terminator, so the count it returns decides where one goes.
  std::memcpy(buffer, room.data(), static_cast<size_t>(got));
  buffer[got] = '\0';
  return true;
}
