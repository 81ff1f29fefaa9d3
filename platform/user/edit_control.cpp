#include "platform/user/edit_control.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"

namespace {

struct EditState {
  size_t selStart = 0, selEnd = 0;
  HFONT font = 0;
  std::vector<int> tabStops;
};

std::map<HWND, EditState>& states() {
  static auto* m = new std::map<HWND, EditState>;
  return *m;
}

// Read-only lives in the style word, so style changes made from outside count too.
bool readOnly(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & ES_READONLY) != 0; }

std::string textOf(HWND hwnd) {
  std::vector<char> buffer(4096);
  // The window layer copies at most size - 1 characters: grow until the text fits.
  for (;;) {
    int n = GetWindowText(hwnd, buffer.data(), static_cast<int>(buffer.size()));
    if (static_cast<size_t>(n) + 1 < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

void storeText(HWND hwnd, const std::string& text) {
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void notifyChange(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(0, EN_CHANGE), static_cast<LPARAM>(hwnd));
}

void replaceSelection(HWND hwnd, EditState& s, const std::string& with) {
  std::string text = textOf(hwnd);
  size_t a = std::min(s.selStart, text.size()), b = std::min(s.selEnd, text.size());
  text.replace(a, b - a, with);
  storeText(hwnd, text);
  s.selStart = s.selEnd = a + with.size();
  notifyChange(hwnd);
}

std::string selectedText(HWND hwnd, const EditState& s) {
  std::string text = textOf(hwnd);
  size_t a = std::min(s.selStart, text.size()), b = std::min(s.selEnd, text.size());
  return text.substr(a, b - a);
}

bool copySelection(HWND hwnd, const EditState& s) {
  std::string piece = selectedText(hwnd, s);
  if (piece.empty() || !OpenClipboard(hwnd)) return false;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, piece.size() + 1);
  if (block) {
    std::memcpy(GlobalLock(block), piece.c_str(), piece.size() + 1);
    GlobalUnlock(block);
    if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
  return block != 0;
}

void paste(HWND hwnd, EditState& s) {
  HANDLE block = GetClipboardData(CF_TEXT);
  if (!block || readOnly(hwnd)) return;
  const char* data = static_cast<const char*>(GlobalLock(block));
  if (!data) return;
  // Bounded by the block: text put there by others need not end in a terminator.
  size_t n = strnlen(data, GlobalSize(block));
  std::string piece(data, n);
  GlobalUnlock(block);
  replaceSelection(hwnd, s, piece);
}

// Line starts of the text, lines ending at '\n'.
std::vector<size_t> lineStarts(const std::string& text) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  return starts;
}

size_t lineLength(const std::string& text, size_t start) {
  size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  if (end > start && text[end - 1] == '\r') --end;
  return end - start;
}

LRESULT typed(HWND hwnd, EditState& s, WPARAM ch) {
  if (readOnly(hwnd)) return 0;
  if (ch == 8) {
    if (s.selStart == s.selEnd && s.selStart > 0) --s.selStart;
    replaceSelection(hwnd, s, "");
  } else if (ch >= 32 || ch == '\t') {
    replaceSelection(hwnd, s, std::string(1, static_cast<char>(ch)));
  } else if (ch == '\r' && (GetWindowLong(hwnd, GWL_STYLE) & ES_MULTILINE)) {
    replaceSelection(hwnd, s, "\r\n");
  } else {
    // Characters the control has no use for go on to default processing.
    return DefWindowProc(hwnd, WM_CHAR, ch, 0);
  }
  return 0;
}

LRESULT lineMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::string text = textOf(hwnd);
  std::vector<size_t> starts = lineStarts(text);
  switch (message) {
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(starts.size());
    case EM_LINEINDEX:
      return wParam < starts.size() ? static_cast<LRESULT>(starts[wParam]) : -1;
    case EM_LINELENGTH: {
      size_t at = std::min(static_cast<size_t>(wParam), text.size());
      size_t line = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
      return static_cast<LRESULT>(lineLength(text, starts[line]));
    }
    default: {  // EM_GETLINE: the buffer's first WORD holds its size; no terminator is written
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam >= starts.size()) return 0;
      WORD size;
      std::memcpy(&size, buffer, sizeof size);
      size_t n = std::min<size_t>(size, lineLength(text, starts[wParam]));
      text.copy(buffer, n, starts[wParam]);
      return static_cast<LRESULT>(n);
    }
  }
}

}  // namespace

void RegisterEditControlClass() {
  WNDCLASS wc{};
  if (GetClassInfo(0, kEditClassName, &wc)) return;
  wc = WNDCLASS{0, EditControlProc, 0, 0, 0, kEditClassName};
  RegisterClass(&wc);
}

LRESULT EditControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) {
    states().erase(hwnd);
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  EditState& s = states()[hwnd];
  switch (message) {
    case WM_SETTEXT:
      s.selStart = s.selEnd = 0;
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CHAR:
      return typed(hwnd, s, wParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);
      return 0;
    case EM_GETSEL:
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s.selStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s.selEnd);
      return MAKELPARAM(static_cast<int>(s.selStart), static_cast<int>(s.selEnd));
    case EM_SETSEL: {
      size_t size = textOf(hwnd).size();
      // -1 as the start deselects; -1 as the end runs to the end of the text.
      long a = static_cast<long>(static_cast<int>(wParam)), b = static_cast<long>(static_cast<int>(lParam));
      if (a < 0) {
        s.selStart = s.selEnd = std::min(s.selEnd, size);
        return 0;
      }
      size_t from = std::min(static_cast<size_t>(a), size), to = b < 0 ? size : std::min(static_cast<size_t>(b), size);
      s.selStart = std::min(from, to);
      s.selEnd = std::max(from, to);
      return 0;
    }
    case EM_REPLACESEL:
      if (!readOnly(hwnd)) replaceSelection(hwnd, s, lParam ? reinterpret_cast<const char*>(lParam) : "");
      return 0;
    case EM_SETREADONLY:
      SetWindowLong(hwnd, GWL_STYLE,
                    wParam ? (GetWindowLong(hwnd, GWL_STYLE) | static_cast<LONG>(ES_READONLY))
                           : (GetWindowLong(hwnd, GWL_STYLE) & ~static_cast<LONG>(ES_READONLY)));
      return TRUE;
    case EM_GETRECT:
      if (lParam) GetClientRect(hwnd, reinterpret_cast<RECT*>(lParam));
      return 0;
    case EM_GETFIRSTVISIBLELINE:
      return 0;
    case EM_SETTABSTOPS: {
      const int* stops = reinterpret_cast<const int*>(lParam);
      s.tabStops.assign(stops, stops + (stops ? wParam : 0));
      return TRUE;
    }
    case EM_GETLINECOUNT:
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case EM_GETLINE:
      return lineMessage(hwnd, message, wParam, lParam);
    case WM_SETFONT:
      s.font = static_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(s.font);
    case WM_COPY:
      copySelection(hwnd, s);
      return 0;
    case WM_CUT:
      if (!readOnly(hwnd) && copySelection(hwnd, s)) replaceSelection(hwnd, s, "");
      return 0;
    case WM_CLEAR:
      if (!readOnly(hwnd)) replaceSelection(hwnd, s, "");
      return 0;
    case WM_PASTE:
      paste(hwnd, s);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

