#pragma once
// The standard combo box: a window of class "COMBOBOX" whose face is an edit part (CBS_DROPDOWN)
// or the selected item's text (CBS_DROPDOWNLIST) beside a button, and whose items live in a list
// box that drops below the face as an owned popup, as tall as the height the combo box was made
// with less the face, so a template's height is the dropped height. The combo box itself takes
// the face's height. While dropped the list holds the capture: a click on an item keeps it, a
// click elsewhere closes the list; F4 and Alt+Down open and close it, Enter keeps, Esc restores
// the selection the list dropped with; arrows on a closed combo box step the selection. The
// simple combo box (CBS_SIMPLE) and owner-drawn ones are not offered: making one fails with
// ERROR_INVALID_PARAMETER.
#include "platform/user/list_box.h"

#pragma GCC visibility push(default)

constexpr DWORD CBS_SIMPLE = 0x0001, CBS_DROPDOWN = 0x0002, CBS_DROPDOWNLIST = 0x0003, CBS_TYPEMASK = 0x0003,
                CBS_OWNERDRAWFIXED = 0x0010, CBS_OWNERDRAWVARIABLE = 0x0020, CBS_AUTOHSCROLL = 0x0040,
                CBS_SORT = 0x0100, CBS_HASSTRINGS = 0x0200;

constexpr UINT CB_LIMITTEXT = 0x0141, CB_ADDSTRING = 0x0143, CB_DELETESTRING = 0x0144, CB_GETCOUNT = 0x0146,
               CB_GETCURSEL = 0x0147, CB_GETLBTEXT = 0x0148, CB_GETLBTEXTLEN = 0x0149, CB_INSERTSTRING = 0x014A,
               CB_RESETCONTENT = 0x014B, CB_FINDSTRING = 0x014C, CB_SELECTSTRING = 0x014D, CB_SETCURSEL = 0x014E,
               CB_SHOWDROPDOWN = 0x014F, CB_GETITEMDATA = 0x0150, CB_SETITEMDATA = 0x0151,
               CB_GETDROPPEDCONTROLRECT = 0x0152, CB_GETDROPPEDSTATE = 0x0157, CB_FINDSTRINGEXACT = 0x0158;
constexpr LRESULT CB_OKAY = 0, CB_ERR = -1;
constexpr WORD CBN_SELCHANGE = 1, CBN_EDITCHANGE = 5, CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8,
               CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10;
// The edit part of a CBS_DROPDOWN combo box is its child of this id.
constexpr int kComboEditId = 1001;

constexpr const char* kComboBoxClassName = "COMBOBOX";

// Registers the COMBOBOX class (once), with the list box it drops.
void RegisterComboBoxControlClass();
LRESULT ComboBoxControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace platform {
// The dropped list of a combo box (0 for none), for tests that aim at its items.
HWND ComboBoxList(HWND combo);
}  // namespace platform

#pragma GCC visibility pop
