#pragma once
// The record behind each list box, shared by its item, selection and drawing files.
#include <string>
#include <vector>

#include "platform/user/list_box.h"

#pragma GCC visibility push(default)

namespace platform {
namespace list_box {

struct Item {
  std::string text;
  uintptr_t data = 0;
  bool selected = false;
};

struct State {
  std::vector<Item> items;
  int caret = -1;   // the item with the focus rectangle; -1 only while empty
  int anchor = -1;  // where a Shift range starts
  int current = -1; // the selected item of a single-selection list
  int top = 0;      // the first item in view
  int itemHeight = 16;
  HFONT font = 0;
  HWND owner = 0;
  bool focused = false;
  bool wantsBar = false;  // made with WS_VSCROLL: the bar shows while the items exceed the page
  bool tracking = false;  // the left button went down on an item
  int madeHeight = 0;     // the height asked for, which whole items are fitted into
  int fittedHeight = 0;   // the height the list last gave itself
  bool fitting = false;   // the list is resizing itself
  std::vector<int> tabStops;  // dialog units; empty: every 32
  // What one action changed, drawn and notified once the action is over.
  std::vector<int> changed;
  int caretBefore = -1;
  // A removal at shiftFrom whose moving up of the items below is not yet invalidated, and the
  // caret before it (-1: none).
  int shiftFrom = -1;
  int shiftCaret = -1;
};

State* StateOf(HWND hwnd);
DWORD StyleOf(HWND hwnd);
bool MultipleSelection(HWND hwnd);  // LBS_MULTIPLESEL without LBS_EXTENDEDSEL
bool ExtendedSelection(HWND hwnd);
bool HasStrings(HWND hwnd);         // texts are kept (every list but owner-drawn without LBS_HASSTRINGS)
void Notify(HWND hwnd, WORD code);  // WM_COMMAND to the owner; LBN_SELCHANGE and LBN_DBLCLK need LBS_NOTIFY
int CompareIgnoringCase(const std::string& a, const std::string& b);

// Selection (list_box_selection.cpp). Changes are recorded and drawn by Flush.
void SetSelected(HWND hwnd, State& s, int index, bool selected);
void SelectOnly(HWND hwnd, State& s, int index);  // clears every other selection
void SelectRange(HWND hwnd, State& s, int first, int last, bool selected);
void SetCaret(HWND hwnd, State& s, int index);
// Starts an action; Flush draws what it changed and answers whether the selection changed.
void Begin(State& s);
bool Flush(HWND hwnd, State& s);
bool SelectionMessage(HWND hwnd, State& s, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
LRESULT Mouse(HWND hwnd, State& s, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT KeyDown(HWND hwnd, State& s, WPARAM key);
LRESULT Char(HWND hwnd, State& s, WPARAM ch);
void FocusChanged(HWND hwnd, State& s, bool focused);
// Moves the caret (and in single and extended lists the selection) as a key or type-ahead does.
void MoveTo(HWND hwnd, State& s, int index, bool shift, bool ctrl);

// Drawing and scrolling (list_box_paint.cpp).
RECT ItemArea(HWND hwnd);
int PageSize(HWND hwnd, const State& s);  // whole items in view, at least 1
int LastInView(HWND hwnd, const State& s);  // the last item wholly or partly in view
RECT ItemRect(HWND hwnd, const State& s, int index);
int ItemFromPoint(HWND hwnd, const State& s, POINT at, bool* outside);
void Paint(HWND hwnd, State& s);
// Draws one item now: WM_DRAWITEM for owner-drawn lists, else invalidates its rectangle. focus
// says whether the item shows the focus rectangle after this drawing.
void RedrawItem(HWND hwnd, State& s, int index, UINT action, bool focus);
void UpdateScrollBar(HWND hwnd, State& s);
void SetTop(HWND hwnd, State& s, int top);
void EnsureVisible(HWND hwnd, State& s, int index);
void VScroll(HWND hwnd, State& s, WORD code);
void MeasureItems(HWND hwnd, State& s);  // WM_MEASUREITEM to the owner of an owner-drawn list
int TextItemHeight(HWND hwnd, const State& s);  // the font's height
// Without LBS_NOINTEGRALHEIGHT the window is cut to the whole items that fit the height asked for.
void FitIntegralHeight(HWND hwnd, State& s);

}  // namespace list_box
}  // namespace platform

#pragma GCC visibility pop
