#include "qem/views/metafile_copy.h"

#include "grafon/drawing/mv_dc.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/printer.h"
#include "platform/user/clipboard.h"
#include "platform/user/message_beep.h"

namespace vs {

const char kMetafileDescription[] = "Solvarien\0ViewImage\0";

namespace {

RECT frameOf(HDC reference, const RECT& copy) {
  double mmX = GetDeviceCaps(reference, HORZSIZE), mmY = GetDeviceCaps(reference, VERTSIZE);
  double pxX = GetDeviceCaps(reference, HORZRES), pxY = GetDeviceCaps(reference, VERTRES);
  if (pxX <= 0 || pxY <= 0) return RECT{0, 0, 0, 0};
  return RECT{0, 0, static_cast<LONG>((copy.right - copy.left) / pxX * mmX * 100),
              static_cast<LONG>((copy.bottom - copy.top) / pxY * mmY * 100)};
}

// A copy of the metafile onto the clipboard, which owns it from then on.
bool place(HWND window, HENHMETAFILE metafile) {
  if (!OpenClipboard(window)) {
    MessageBeep(MB_SIMPLEBEEP);
    return false;
  }
  bool placed = false;
  if (!EmptyClipboard()) {
    MessageBeep(MB_SIMPLEBEEP);
  } else if (HENHMETAFILE copy = CopyEnhMetaFileA(metafile, nullptr)) {
    placed = SetClipboardData(CF_ENHMETAFILE, copy) != 0;
    if (!placed) DeleteEnhMetaFile(copy);
  }
  CloseClipboard();
  return placed;
}

}  // namespace

int CopyEnhancedMetaImage(HWND window, const RECT& copy, const std::function<void(MvDC*)>& draw, const char* file) {
  HDC reference = GetDC(0);
  if (!reference) return 0;
  RECT frame = frameOf(reference, copy);
  HDC mdc = CreateEnhMetaFileA(reference, file, &frame, kMetafileDescription);
  if (!mdc) {
    ReleaseDC(0, reference);
    return 0;
  }
  MvDC dc;
  dc.Set(window, mdc, 0);
  dc.SetType(DC_METAFILE);
  draw(&dc);
  HENHMETAFILE metafile = CloseEnhMetaFile(mdc);
  bool done = metafile && (file || place(window, metafile));
  if (metafile) DeleteEnhMetaFile(metafile);
  ReleaseDC(0, reference);
  return done ? 1 : 0;
}

}  // namespace vs
