#pragma once
// Dialog templates: records a module registers under a name, describing the dialog window and
// one item per control, with places in dialog units. A dialog unit is a quarter of the template
// font's average character width across and an eighth of its height down.
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

#pragma GCC visibility push(default)

constexpr DWORD DS_SETFONT = 0x0040, DS_MODALFRAME = 0x0080, DS_CENTER = 0x0800;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

struct DialogItem {
  int id;
  std::string className;  // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR" or registered
  DWORD style;
  DWORD exStyle;
  int x, y, cx, cy;  // dialog units
  std::string text;
};

struct DialogTemplate {
  DWORD style;
  DWORD exStyle;
  int x, y, cx, cy;        // dialog units; cx and cy are the client size
  std::string caption;
  std::string className;   // the dialog's own window class, or empty for the standard one
  std::string fontFace;    // empty: the system's dialog face
  int pointSize;           // 0: 8 points
  std::vector<DialogItem> items;
};

// A later registration under the same module and name replaces the earlier one.
BOOL RegisterDialogTemplate(HINSTANCE module, const char* name, const DialogTemplate& dialog);
// Null when the module has no template of that name.
const DialogTemplate* FindDialogTemplate(HINSTANCE module, const char* name);
// The base units of the system's dialog font: horizontal in the low word, vertical in the high.
LONG GetDialogBaseUnits();
// Dialog units to pixels by the dialog's own font; FALSE for a window that is not a dialog.
BOOL MapDialogRect(HWND dialog, RECT* rect);

namespace platform {
// The font a template's dialog is made with: the override while one is set, else the
// template's face and size (the system's dialog face at 8 points when it names none).
LOGFONTA DialogTemplateFont(const DialogTemplate& dialog);
// Tests set the fixed test face here so every dialog rectangle they compute is exact; null
// clears it.
void SetDialogTemplateFontOverride(const LOGFONTA* font);
// Horizontal and vertical base units of a font: the rounded average width of "A".."Z" and
// "a".."z", and the character height.
SIZE DialogBaseUnitsOf(HFONT font);
// A rectangle in dialog units to pixels under the base units.
RECT MapDialogUnits(const RECT& units, SIZE base);
}  // namespace platform

#pragma GCC visibility pop
