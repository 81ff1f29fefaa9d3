/*
 * Records a view's drawing into a metafile and either leaves it in a file or puts it on the
 * clipboard. Both entry points take a reference DC, work out the frame, let the caller's draw
 * function paint on a metafile DC, and close that DC to get the finished metafile. With a file
 * name the work ends there; without one, place runs the clipboard steps with a format-specific
 * maker and a disposer for data the clipboard refuses.
 */
#include "qem/views/metafile_copy.h"

#include "grafon/drawing/mv_dc.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/printer.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/message_beep.h"

namespace vs {

// The literal's own terminator supplies the second closing NUL. A digit straight after \0 would be
// read as part of the octal escape.
const char kMetafileDescription[] = "Solvarien\0ViewImage\0";

namespace {

// Pixels become hundredths of a millimetre: 960 pixels on a screen 1920 pixels and 480 mm wide
// give 960 / 1920 * 480 * 100 = 24000, or 240 mm. The doubles keep the division from truncating.
RECT frameOf(HDC reference, const RECT& copy) {
  double mmX = GetDeviceCaps(reference, HORZSIZE), mmY = GetDeviceCaps(reference, VERTSIZE);
  double pxX = GetDeviceCaps(reference, HORZRES), pxY = GetDeviceCaps(reference, VERTRES);
  if (pxX <= 0 || pxY <= 0) return RECT{0, 0, 0, 0};
  return RECT{0, 0, static_cast<LONG>((copy.right - copy.left) / pxX * mmX * 100),
              static_cast<LONG>((copy.bottom - copy.top) / pxY * mmY * 100)};
}

// Puts the data made by make on the clipboard, which owns it from then on; what it refuses is
// given to drop. A clipboard that cannot be opened or emptied takes nothing and beeps.
bool place(HWND window, UINT format, const std::function<HANDLE()>& make, const std::function<void(HANDLE)>& drop) {
  if (!OpenClipboard(window)) {
    MessageBeep(MB_SIMPLEBEEP);
    return false;
  }
  bool placed = false;
  if (!EmptyClipboard()) {
    MessageBeep(MB_SIMPLEBEEP);
  } else if (HANDLE data = make()) {
    placed = SetClipboardData(format, data) != 0;
    if (!placed) drop(data);
  }
  CloseClipboard();
  return placed;
}

bool placeEnhanced(HWND window, HENHMETAFILE metafile) {
  // The clipboard gets a memory copy, so the caller still owns the metafile it passed and deletes
  // it.
  return place(
      window, CF_ENHMETAFILE, [metafile] { return CopyEnhMetaFileA(metafile, nullptr); },
      [](HANDLE copy) { DeleteEnhMetaFile(copy); });
}

// The picture block names the metafile; the clipboard takes its own copy of it.
bool placePlain(HWND window, HMETAFILE metafile, const RECT& frame) {
  auto make = [&]() -> HANDLE {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
    auto* picture = static_cast<METAFILEPICT*>(GlobalLock(block));
    if (!picture) {
      if (block) GlobalFree(block);
      return 0;
    }
    *picture = METAFILEPICT{1, (frame.right - frame.left) / 3, (frame.bottom - frame.top) / 3, metafile};
    GlobalUnlock(block);
    return block;
  };
  return place(window, CF_METAFILEPICT, make, [](HANDLE block) { GlobalFree(block); });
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
  // With a file name, closing the DC has already finished the file, so the clipboard is left
  // alone.
  bool done = metafile && (file || placeEnhanced(window, metafile));
  // For a metafile on disk this frees the handle only; the file stays.
  if (metafile) DeleteEnhMetaFile(metafile);
  ReleaseDC(0, reference);
  return done ? 1 : 0;
}

int CopyMetaImage(HWND window, const RECT& copy, const std::function<void(MvDC*)>& draw, const char* file) {
  HDC reference = GetDC(window);
  if (!reference) return 0;
  RECT frame = frameOf(reference, copy);
  // A plain metafile takes no frame when created, so the frame serves only the clipboard's picture
  // block.
  HDC mdc = CreateMetaFileA(file);
  if (!mdc) {
    ReleaseDC(window, reference);
    return 0;
  }
  MvDC dc;
  dc.Set(window, mdc, 0);
  dc.SetType(DC_METAFILE);
  draw(&dc);
  HMETAFILE metafile = CloseMetaFile(mdc);
  bool done = metafile && (file || placePlain(window, metafile, frame));
  if (metafile) DeleteMetaFile(metafile);
  ReleaseDC(window, reference);
  return done ? 1 : 0;
}

}  // namespace vs
