#pragma once
// The colour chooser: a modal dialog of the template "ChooseColorDlg" offering 48 basic colours,
// the caller's 16 custom colours and red, green and blue edits, driven like every dialog by the
// dialog script queue. Its cells are controls of ids kColourBasicFirst.. and
// kColourCustomFirst.. that a click chooses.
#include "platform/user/dialog.h"

#pragma GCC visibility push(default)

constexpr DWORD CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_PREVENTFULLOPEN = 0x4, CC_SOLIDCOLOR = 0x80,
                CC_ANYCOLOR = 0x100;

struct CHOOSECOLOR {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;  // 16 colours
  DWORD Flags;
  LPARAM lCustData;
  void* lpfnHook;
  const char* lpTemplateName;
};

// TRUE with rgbResult the colour chosen; FALSE when cancelled or the record is unusable. The
// custom colours are the caller's and come back as they went.
BOOL ChooseColor(CHOOSECOLOR* choose);

namespace platform {
constexpr const char* kChooseColorTemplate = "ChooseColorDlg";
constexpr int kColourBasicFirst = 720, kColourCustomFirst = 800, kColourRedEdit = 706, kColourGreenEdit = 707,
              kColourBlueEdit = 708, kColourPreview = 709;
// The basic colours in cell order.
COLORREF BasicColour(int cell);
}  // namespace platform

#pragma GCC visibility pop
