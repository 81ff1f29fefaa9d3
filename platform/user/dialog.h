#pragma once
// Dialogs made from templates: a popup owned by the parent (a child of it for a WS_CHILD
// template) whose controls are the template's items, a procedure that is given the dialog's
// messages first, keyboard navigation between the controls and modal running with an owner
// disabled meanwhile. A dialog's window class calls DefDlgProc for what it leaves; the
// standard class is kDialogClassName.
#include <string>

#include "platform/user/dialog_template.h"
#include "platform/user/message_box.h"  // IDOK, IDCANCEL
#include "platform/user/window.h"

#pragma GCC visibility push(default)

typedef intptr_t (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_NEXTDLGCTL = 0x0028, WM_GETDLGCODE = 0x0087, WM_INITDIALOG = 0x0110, DM_GETDEFID = 0x0400,
               DM_SETDEFID = 0x0401;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr UINT DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004,
               DLGC_HASSETSEL = 0x0008, DLGC_DEFPUSHBUTTON = 0x0010, DLGC_UNDEFPUSHBUTTON = 0x0020,
               DLGC_RADIOBUTTON = 0x0040, DLGC_WANTCHARS = 0x0080, DLGC_STATIC = 0x0100, DLGC_BUTTON = 0x2000;
constexpr const char* kDialogClassName = "DialogWindow";

// Modal: the owner is disabled while the dialog runs its own loop, then enabled and activated.
// Answers the EndDialog result, or -1 when the dialog could not be made.
intptr_t DialogBoxParam(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param);
// Modeless: shown when the template has WS_VISIBLE; the caller's loop passes its messages
// through IsDialogMessage. 0 when it could not be made (the last error says why).
HWND CreateDialogParam(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param);
// A modal dialog's loop ends with the result; a modeless dialog is only hidden.
BOOL EndDialog(HWND dialog, intptr_t result);
LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Takes the keyboard messages that move between controls and press buttons; passes any other
// message for the dialog or its controls on. FALSE for a message that is not the dialog's.
BOOL IsDialogMessage(HWND dialog, MSG* msg);

BOOL SetDlgItemText(HWND dialog, int id, const char* text);
UINT GetDlgItemText(HWND dialog, int id, char* text, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// Decimal digits with an optional sign when signed, blanks around; anything else or a value
// beyond the type's range is not translated and answers 0.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// The next (previous) enabled, visible WS_TABSTOP control after control, wrapping round.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (previous) enabled, visible control of control's WS_GROUP run, wrapping round it.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

namespace platform {
// As DialogBoxParam and CreateDialogParam, with the window class the framework's dialog
// registered (null: the template's).
intptr_t DialogBoxOfClass(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param,
                          const char* className);
HWND CreateDialogOfClass(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param,
                         const char* className);
bool IsDialog(HWND hwnd);
// The template a dialog was made from ("" for none).
std::string DialogTemplateName(HWND dialog);
// The dialog code of a control: its own WM_GETDLGCODE answer, else the standard one of its class.
UINT DialogCode(HWND control);
}  // namespace platform

#pragma GCC visibility pop
