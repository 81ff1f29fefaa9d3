#pragma once
// The font chooser: a modal dialog of the template "ChooseFontDlg" listing the faces the drawing
// layer realises (sorted ignoring case), the styles, the point sizes (only those within
// CF_LIMITSIZE's range) and, with CF_EFFECTS, strikeout, underline and a colour; driven like
// every dialog by the dialog script queue. A point size is a height of -size * 96 / 72, rounded.
#include <string>
#include <vector>

#include "platform/user/dialog.h"

#pragma GCC visibility push(default)

constexpr DWORD CF_SCREENFONTS = 0x1, CF_PRINTERFONTS = 0x2, CF_BOTH = 0x3, CF_INITTOLOGFONTSTRUCT = 0x40,
                CF_EFFECTS = 0x100, CF_LIMITSIZE = 0x2000, CF_FORCEFONTEXIST = 0x10000;

struct CHOOSEFONT {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LOGFONTA* lpLogFont;
  int iPointSize;  // tenths of a point
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  void* lpfnHook;
  const char* lpTemplateName;
  HINSTANCE hInstance;
  char* lpszStyle;
  WORD nFontType;
  int nSizeMin;
  int nSizeMax;
};

// TRUE with the LOGFONT, iPointSize and (with CF_EFFECTS) rgbColors set from the choice; FALSE
// when cancelled or the record is unusable.
BOOL ChooseFont(CHOOSEFONT* choose);

namespace platform {
constexpr const char* kChooseFontTemplate = "ChooseFontDlg";
constexpr int kFontFaceList = 1136, kFontStyleList = 1137, kFontSizeList = 1138, kFontColourCombo = 1139,
              kFontStrikeout = 1040, kFontUnderline = 1041;
// The faces offered, sorted ignoring case.
std::vector<std::string> FontChooserFaces();
}  // namespace platform

#pragma GCC visibility pop
