// Device contexts: memory DCs over bitmaps, window DCs through the window layer, and the
// attributes every drawing call reads.
#include <atomic>

#include "platform/gdi/enh_metafile.h"
#include "platform/gdi/gdi_object.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"

namespace gdi {

namespace {
// Counted in the constructor and destructor of DC, so DCs made by other code are included. It is
// atomic because threads may create and delete DCs at the same time.
std::atomic<int> liveDCs{0};
}

DC::DC() : Object(Kind::DC) { ++liveDCs; }
DC::~DC() { --liveDCs; }

// Caches the area that drawing may touch: the bitmap's surface, cut down by the clip if there is
// one. It must run again after the bitmap or the clip changes, or rows would be written by the old
// bounds. Without a bitmap the area is empty.
void DC::updateDrawable() {
  LONG w = bitmap ? bitmap->width : 0, h = bitmap ? bitmap->height : 0;
  RegionData surface = RegionData::FromRect(0, 0, w, h);
  drawable = hasClip ? RegionData::Combine(clip, surface, RegionOp::And) : surface;
}

// Widths of 0 and 1 stay one pixel under every mapping. Wider pens are scaled but never vanish: a
// width of 5 that maps to 0 is drawn as 1.
int DC::penWidth() const {
  LONG w = pen ? pen->logical.lopnWidth.x : 1;
  if (w <= 1) return 1;
  LONG d = mapping.width(w);
  return d > 1 ? static_cast<int>(d) : 1;
}

}  // namespace gdi

int platform::LiveDCCount() { return gdi::liveDCs; }

using namespace gdi;

namespace {

WindowDCProvider windowGet = nullptr;
WindowDCRelease windowRelease = nullptr;

// Builds a DC with the default pen, brush and font selected, then the given bitmap. A DC without a
// bitmap is useless to callers, so if that last selection did not take, the DC is deleted and 0
// returned.
HDC newDC(HBITMAP bitmap, HWND window) {
  auto* dc = new DC;
  dc->window = window;
  HDC h = Register(dc);
  if (!h) return 0;
  SelectObject(h, GetStockObject(BLACK_PEN));
  SelectObject(h, GetStockObject(WHITE_BRUSH));
  SelectObject(h, GetStockObject(SYSTEM_FONT));
  SelectObject(h, bitmap);
  if (!dc->bitmap) {
    DeleteDC(h);
    return 0;
  }
  return h;
}

// Created on first use and shared by every DC that GetDC makes without a window layer. The stock
// mark keeps DeleteDC from touching its selectedInto.
HBITMAP screenBitmap() {
  static HBITMAP screen = [] {
    Bitmap* b = NewBitmap(1024, 768, 32);
    b->stock = true;
    return Register(b);
  }();
  return screen;
}

// Runs f on the DC, or sets the error and returns fail for a bad handle. The type of fail is also
// the result type, so it must suit what f returns.
template <class T, class F>
T attribute(HDC hdc, T fail, F f) {
  DC* dc = LookupDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return fail;
  }
  return f(*dc);
}

template <class T>
T exchange(T& slot, T value) {
  T old = slot;
  slot = value;
  return old;
}

// A metafile DC keeps the attribute, so its getters answer, and records the change.
template <class T>
T exchangeRecorded(DC& dc, DWORD type, T& slot, T value) {
  if (dc.recorder) RecordValue(dc, type, static_cast<DWORD>(value));
  return exchange(slot, value);
}

}  // namespace

// A given hdc is only checked for validity; none of its attributes are copied. Zero is accepted,
// and the new DC starts on the stock default bitmap.
HDC CreateCompatibleDC(HDC hdc) {
  if (hdc && !LookupDC(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return newDC(StockDefaultBitmap(), 0);
}

HDC CreateDCForBitmap(HBITMAP bitmap) {
  Bitmap* b = LookupBitmap(bitmap);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A window's surface is drawn through its paint DC and any GetDC DC at the same time.
  b->shared = true;
  return newDC(bitmap, 0);
}

// The recorder, saved states and mapping go first, while the handle still finds the DC. The handle
// is then released before the object is deleted, so no lookup can return freed memory.
BOOL DeleteDC(HDC hdc) {
  DC* dc = LookupDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (dc->recorder) DiscardRecorder(*dc);
  DropSavedStates(*dc);
  ForgetMapping(hdc);
  // Stock bitmaps may be in several DCs at once, so only other bitmaps have their owner mark
  // cleared. This comes before Let gives up the reference.
  if (dc->bitmap && !dc->bitmap->stock) dc->bitmap->selectedInto = 0;
  Let(dc->bitmap);
  Let(dc->pen);
  Let(dc->brush);
  Let(dc->font);
  platform::HandleRelease(hdc, platform::HandleKind::Gdi);
  delete dc;
  return TRUE;
}

// Install both functions together: a DC from get is handed to release, or to DeleteDC if release
// is null.
void SetWindowDCProvider(WindowDCProvider get, WindowDCRelease release) {
  windowGet = get;
  windowRelease = release;
}

// Without a window layer only the null window works, and each call makes a new DC that ReleaseDC
// must delete.
HDC GetDC(HWND hwnd) {
  if (windowGet) return windowGet(hwnd);
  if (hwnd) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return newDC(screenBitmap(), 0);
}

int ReleaseDC(HWND hwnd, HDC hdc) {
  if (windowRelease) return windowRelease(hwnd, hdc);
  return DeleteDC(hdc) ? 1 : 0;
}

int SetBkMode(HDC hdc, int mode) {
  // A bad mode returns 0, as a bad handle does, but leaves the last error alone.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return attribute(hdc, 0, [&](DC& dc) { return exchangeRecorded(dc, EMR_SETBKMODE, dc.bkMode, mode); });
}
int GetBkMode(HDC hdc) { return attribute(hdc, 0, [](DC& dc) { return dc.bkMode; }); }

COLORREF SetBkColor(HDC hdc, COLORREF c) {
  // Clearing the top byte means a colour set here can never be mistaken for CLR_INVALID when it is
  // read back.
  return attribute(hdc, CLR_INVALID, [&](DC& dc) { return exchangeRecorded(dc, EMR_SETBKCOLOR, dc.bkColor, c & 0xFFFFFF); });
}
COLORREF GetBkColor(HDC hdc) { return attribute(hdc, CLR_INVALID, [](DC& dc) { return dc.bkColor; }); }

COLORREF SetTextColor(HDC hdc, COLORREF c) {
  return attribute(hdc, CLR_INVALID, [&](DC& dc) { return exchangeRecorded(dc, EMR_SETTEXTCOLOR, dc.textColor, c & 0xFFFFFF); });
}
COLORREF GetTextColor(HDC hdc) { return attribute(hdc, CLR_INVALID, [](DC& dc) { return dc.textColor; }); }

UINT SetTextAlign(HDC hdc, UINT align) {
  // Failure is all ones rather than 0, because 0 is a valid alignment (left and top).
  return attribute(hdc, 0xFFFFFFFFu, [&](DC& dc) { return exchangeRecorded(dc, EMR_SETTEXTALIGN, dc.textAlign, align); });
}
UINT GetTextAlign(HDC hdc) { return attribute(hdc, 0xFFFFFFFFu, [](DC& dc) { return dc.textAlign; }); }

int SetROP2(HDC hdc, int rop2) {
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  return attribute(hdc, 0, [&](DC& dc) { return exchangeRecorded(dc, EMR_SETROP2, dc.rop2, rop2); });
}
int GetROP2(HDC hdc) { return attribute(hdc, 0, [](DC& dc) { return dc.rop2; }); }

int SetStretchBltMode(HDC hdc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return attribute(hdc, 0, [&](DC& dc) { return exchangeRecorded(dc, EMR_SETSTRETCHBLTMODE, dc.stretchMode, mode); });
}

// The origin shifts where brush tiles start. With an 8-wide tile and origin x = 3, column 1 reads
// tile column ((1 - 3) % 8 + 8) % 8 = 6.
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old) {
  return attribute(hdc, FALSE, [&](DC& dc) {
    if (old) *old = dc.brushOrg;
    dc.brushOrg = {x, y};
    return TRUE;
  });
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  return attribute(hdc, FALSE, [&](DC& dc) {
    if (old) *old = dc.position;
    // When recording, the result comes from RecordPoint and the assignment below is skipped.
    if (dc.recorder) return RecordPoint(dc, EMR_MOVETOEX, x, y);
    dc.position = {x, y};
    return TRUE;
  });
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* position) {
  return attribute(hdc, FALSE, [&](DC& dc) {
    if (position) *position = dc.position;
    return TRUE;
  });
}

