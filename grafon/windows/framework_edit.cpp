/*
 * Wraps a child edit control and reads or clears its text through the standard edit messages it
 * sends to its own window.
 */
#include "grafon/windows/framework_edit.h"

#include <algorithm>
#include <cstring>
#include <vector>

TEdit::TEdit(TWindow* parent, int, const char* text, int x, int y, int w, int h) : TWindow(parent, text) {
  Attr.Style = WS_CHILD | WS_VISIBLE;
  Attr.X = x;
  Attr.Y = y;
  Attr.W = w;
  Attr.H = h;
}

LRESULT TEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Painting alone goes past Control to TWindow.
  if (message == WM_PAINT) return TWindow::WindowProc(message, wParam, lParam);
  return Control(message, wParam, lParam);
}

void TEdit::Clear() {
  SendMessage(GetHandle(), EM_SETSEL, 0, -1);
  SendMessage(GetHandle(), WM_CLEAR, 0, 0);
}

int TEdit::GetLineLength(int line) {
  // EM_LINELENGTH wants a character index, not a line number, so the line's start is looked up
  // first; a negative start means there is no such line.
  LRESULT start = SendMessage(GetHandle(), EM_LINEINDEX, static_cast<WPARAM>(line), 0);
  if (start < 0) return 0;
  return static_cast<int>(SendMessage(GetHandle(), EM_LINELENGTH, static_cast<WPARAM>(start), 0));
}

bool TEdit::GetLine(char* buffer, int size, int line) {
  if (!buffer || size <= 0) return false;
  int length = GetLineLength(line);
  // A line of 5 characters needs a size of 6.
  if (length >= size) {
    buffer[0] = '\0';
    return false;
  }
  // The control reads its room from the buffer's first WORD, so the buffer needs at least two.
  std::vector<char> room(static_cast<size_t>(std::max(length, 2)) + 1);
  WORD n = static_cast<WORD>(room.size());
  std::memcpy(room.data(), &n, sizeof n);
  LRESULT got = SendMessage(GetHandle(), EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(room.data()));
  std::memcpy(buffer, room.data(), static_cast<size_t>(got));
  // EM_GETLINE adds no NUL.
  buffer[got] = '\0';
  return true;
}
