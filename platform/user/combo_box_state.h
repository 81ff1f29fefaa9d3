#pragma once
// The record behind each combo box, shared by its face and its dropped list.
#include "platform/user/combo_box.h"

#pragma GCC visibility push(default)

namespace platform {
namespace combo_box {

struct State {
  HWND list = 0;  // the popup list box holding the items
  HWND edit = 0;  // the edit part of CBS_DROPDOWN
  bool dropped = false;
  bool tracking = false;  // the button went down on the dropped list
  int saved = -1;         // the selection the list dropped with
  int madeHeight = 0;  // the face and the dropped list together
  int droppedHeight = 0;
  bool focused = false;
  HFONT font = 0;
};

State* StateOf(HWND combo);
void Notify(HWND combo, WORD code);
int Selection(HWND combo, const State& s);  // the kept selection, also while dropped
// Makes index the selection and shows its text on the face.
void Commit(HWND combo, State& s, int index);
void RegisterParts();  // the dropped list's and the edit part's classes

// Dropping (combo_box_drop.cpp).
void Drop(HWND combo, State& s);
void CloseUp(HWND combo, State& s, bool keep);  // keep: CBN_SELENDOK, else the selection is restored
// Keys of the face or the edit part; true when the combo box took the key.
bool Key(HWND combo, State& s, UINT message, WPARAM key);
bool Char(HWND combo, State& s, WPARAM ch);

}  // namespace combo_box
}  // namespace platform

#pragma GCC visibility pop
