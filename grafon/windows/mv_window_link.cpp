/*
 * Creates, replaces and releases the icons, accelerator table and memory DC that a framework
 * window carries. Flags beside the handles record what is held, and both the replacing methods and
 * the destructor go by them.
 */
#include "grafon/windows/mv_window_link.h"

#include <cstring>

#include "platform/owl/application.h"

MvWindowLink::~MvWindowLink() {
  if (memDCMarker) DestroyMemDC();
  if (bigIconSet) DestroyIcon(bigIcon);
  if (smallIconSet) DestroyIcon(smallIcon);
  if (acceleratorsOwned) DestroyAcceleratorTable(accelerators);
}

// The table the window started with is not ours to destroy; every one installed here is.
void MvWindowLink::ReplaceAcceleratorTable(HACCEL table) {
  if (acceleratorsOwned) DestroyAcceleratorTable(accelerators);
  acceleratorsOwned = true;
  accelerators = table;
}

void MvWindowLink::CreateMemDC(HWND hwnd, const MvDC& like) {
  memDC.CreateCompatible(like);
  RECT client{0, 0, 0, 0};
  GetClientRect(hwnd, &client);
  // Made from the model DC, because a new memory DC holds a monochrome bitmap and would yield
  // another one.
  memBitmap = CreateCompatibleBitmap(like.GetHDC(), client.right - client.left, client.bottom - client.top);
  SelectObject(memDC.GetHDC(), memBitmap);
  memDCMarker = 1;
}

void MvWindowLink::DestroyMemDC() {
  // The DC goes first: a bitmap still selected into a DC cannot be deleted.
  DeleteDC(memDC.GetHDC());
  DeleteObject(memBitmap);
  memBitmap = 0;
  memDC.Clear();
  memDCMarker = 0;
}

void MvWindowLink::SetIcon(HWND hwnd, HINSTANCE module, const char* name) {
  if (bigIconSet) DestroyIcon(bigIcon);
  iconModule = module;
  std::strncpy(iconName, name ? name : "", sizeof iconName - 1);
  // strncpy writes no terminator when the name fills the space, so names are cut to 127
  // characters.
  iconName[sizeof iconName - 1] = '\0';
  bigIcon = LoadIcon(module, iconName);
  SendMessage(hwnd, WM_SETICON, 1, static_cast<LPARAM>(bigIcon));  // ICON_BIG
  bigIconSet = true;
}

void MvWindowLink::SetIconSm(HWND hwnd, HINSTANCE module, const char* name) {
  if (!TSystem::Has3dUI()) return;
  if (smallIconSet) DestroyIcon(smallIcon);
  smallIcon = LoadIcon(module, name);
  SendMessage(hwnd, WM_SETICON, 0, static_cast<LPARAM>(smallIcon));  // ICON_SMALL
  smallIconSet = true;
}
