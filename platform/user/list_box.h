#pragma once
// The standard list box: a window of class "LISTBOX" holding lines of text (or, owner-drawn
// without LBS_HASSTRINGS, 32-bit item data) with single, multiple or extended selection, a caret
// item, type-ahead, prefix and exact search ignoring case, sorting with LBS_SORT (byte order
// ignoring ASCII case), tab stops in dialog units of its font, and a vertical window bar shown
// only while the lines exceed the page. It paints only the lines in view, in the window or the
// highlight colours, text one pixel from the item's left; owner-drawn lists ask their owner once
// for the item height (WM_MEASUREITEM) and have it draw each item (WM_DRAWITEM). A child's
// WS_BORDER is the window layer's; a popup's, or WS_EX_CLIENTEDGE (two pixels), is drawn inside
// the client area and the items lie inside it. The owner is the window the list was made for (the
// parent, or the window that made a popup list); notifications go there as WM_COMMAND.
// Variable-height owner drawing and multi-column lists are not offered: making one fails with
// ERROR_INVALID_PARAMETER.
#include "platform/user/window.h"

#pragma GCC visibility push(default)

constexpr UINT WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C, WM_VKEYTOITEM = 0x002E, WM_CHARTOITEM = 0x002F;

constexpr DWORD LBS_NOTIFY = 0x0001, LBS_SORT = 0x0002, LBS_MULTIPLESEL = 0x0008, LBS_OWNERDRAWFIXED = 0x0010,
                LBS_HASSTRINGS = 0x0040, LBS_USETABSTOPS = 0x0080, LBS_NOINTEGRALHEIGHT = 0x0100,
                LBS_OWNERDRAWVARIABLE = 0x0020, LBS_MULTICOLUMN = 0x0200, LBS_WANTKEYBOARDINPUT = 0x0400,
                LBS_EXTENDEDSEL = 0x0800;

constexpr UINT LB_ADDSTRING = 0x0180, LB_INSERTSTRING = 0x0181, LB_DELETESTRING = 0x0182,
               LB_SELITEMRANGEEX = 0x0183, LB_RESETCONTENT = 0x0184, LB_SETSEL = 0x0185, LB_SETCURSEL = 0x0186,
               LB_GETSEL = 0x0187, LB_GETCURSEL = 0x0188, LB_GETTEXT = 0x0189, LB_GETTEXTLEN = 0x018A,
               LB_GETCOUNT = 0x018B, LB_SELECTSTRING = 0x018C, LB_GETTOPINDEX = 0x018E, LB_FINDSTRING = 0x018F,
               LB_GETSELCOUNT = 0x0190, LB_GETSELITEMS = 0x0191, LB_SETTABSTOPS = 0x0192,
               LB_SETTOPINDEX = 0x0197, LB_GETITEMRECT = 0x0198, LB_GETITEMDATA = 0x0199,
               LB_SETITEMDATA = 0x019A, LB_SELITEMRANGE = 0x019B, LB_SETANCHORINDEX = 0x019C,
               LB_GETANCHORINDEX = 0x019D, LB_SETCARETINDEX = 0x019E, LB_GETCARETINDEX = 0x019F,
               LB_SETITEMHEIGHT = 0x01A0, LB_GETITEMHEIGHT = 0x01A1, LB_FINDSTRINGEXACT = 0x01A2,
               LB_ITEMFROMPOINT = 0x01A9;
constexpr LRESULT LB_OKAY = 0, LB_ERR = -1, LB_ERRSPACE = -2;
constexpr WORD LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5;

// Owner-drawn controls.
constexpr UINT ODT_LISTBOX = 2, ODT_COMBOBOX = 3;
constexpr UINT ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4;
constexpr UINT ODS_SELECTED = 0x01, ODS_DISABLED = 0x04, ODS_FOCUS = 0x10;

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  uintptr_t itemData;
};

struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  uintptr_t itemData;
};

constexpr const char* kListBoxClassName = "LISTBOX";

// Registers the LISTBOX class (once).
void RegisterListBoxControlClass();
LRESULT ListBoxControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

#pragma GCC visibility pop
