#pragma once
// What both kinds of framework window keep for their MvWindow: the link, icons and memory DC.
#include "grafon/grafon_api.h"
#include "grafon/drawing/mv_dc.h"
#include "platform/user/accelerator.h"

class MvWindow;
class TWindow;

struct GRAFON_API MvWindowLink {
  ~MvWindowLink();
  void CreateMemDC(HWND hwnd, const MvDC& like);
  void DestroyMemDC();
  void SetIcon(HWND hwnd, HINSTANCE module, const char* name);
  void SetIconSm(HWND hwnd, HINSTANCE module, const char* name);
  void ReplaceAcceleratorTable(HACCEL table);

  MvWindow* window = nullptr;  // null once the window is closing
  TWindow* parent = nullptr;
  bool bigIconSet = false;
  bool smallIconSet = false;
  HINSTANCE iconModule = 0;
  char iconName[128] = {};
  HICON bigIcon = 0;
  HICON smallIcon = 0;
  HACCEL accelerators = 0;
  bool acceleratorsOwned = false;  // set by the first replacement: later tables are ours
  MvDC memDC;
  HBITMAP memBitmap = 0;
  int memDCMarker = 0;
};
