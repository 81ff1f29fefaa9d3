/*
 * Holds a bitmap with its raster operation and blits it through a temporary memory DC. Set takes
 * ownership of the handle and reads its dimensions into header_, which the short Show uses;
 * without a header, Show asks GDI each time.
 */
#include "grafon/drawing/gr_bitmap.h"

#include "velmar/memory/heap_manager.h"

GrBitMap::GrBitMap(MvDC& dc, unsigned short width, unsigned short height, ULONG rop) : rop_(rop) {
  Adopt(CreateCompatibleBitmap(dc.GetHDC(), width, height));
}

GrBitMap::~GrBitMap() {
  i_free(header_);
  header_ = nullptr;
  Free();
}

void GrBitMap::FillHeader() {
  if (!header_) header_ = static_cast<BITMAP*>(i_malloc0(sizeof(BITMAP), 0));
  // A handle that cannot be read leaves a zeroed header, so the short Show blits a 0 by 0 area.
  if (header_ && !GetObjectA(handle_, sizeof(BITMAP), header_)) *header_ = BITMAP{};
}

void GrBitMap::Set(HBITMAP bitmap, ULONG rop) {
  Free();
  rop_ = rop;
  Adopt(bitmap);
  FillHeader();
}

void GrBitMap::Set(HINSTANCE module, const char* name, ULONG rop) { Set(LoadBitmapA(module, name), rop); }

void GrBitMap::Show(MvDC& dc, int x, int y) {
  BITMAP bm{};
  if (header_) bm = *header_;
  else GetObjectA(handle_, sizeof bm, &bm);
  Show(dc, x, y, bm.bmWidth, bm.bmHeight, 0, 0, rop_);
}

void GrBitMap::Show(MvDC& dc, int x, int y, int w, int h, int srcX, int srcY, ULONG rop) {
  MvDC mem;
  if (!mem.CreateCompatible(dc)) return;
  HGDIOBJ old = SelectObject(mem.GetHDC(), handle_);
  BitBlt(dc.GetHDC(), x, y, w, h, mem.GetHDC(), srcX, srcY, rop);
  // The bitmap is taken out before the DC goes, leaving it free to be selected or deleted later.
  SelectObject(mem.GetHDC(), old);
  DeleteDC(mem.GetHDC());
}

HBITMAP GrBitMap::MakeGrayCopy() const {
  BITMAP bm{};
  if (!GetObjectA(handle_, sizeof bm, &bm)) return 0;
  HDC src = CreateCompatibleDC(0), dst = CreateCompatibleDC(0);
  HBITMAP copy = CreateCompatibleBitmap(dst, bm.bmWidth, bm.bmHeight);
  HGDIOBJ oldSrc = SelectObject(src, handle_), oldDst = SelectObject(dst, copy);
  BitBlt(dst, 0, 0, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCCOPY);
  // Starting x at y & 1 gives a checkerboard: row 0 sets 0, 2, 4 and row 1 sets 1, 3, 5.
  for (int y = 0; y < bm.bmHeight; ++y)
    for (int x = (y & 1); x < bm.bmWidth; x += 2) SetPixel(dst, x, y, 0xC0C0C0);
  SelectObject(src, oldSrc);
  SelectObject(dst, oldDst);
  DeleteDC(src);
  DeleteDC(dst);
  return copy;
}
