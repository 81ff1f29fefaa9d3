// Handles of drawing objects: registration, stock objects, selection and deletion.
#include <cstring>

#include "platform/gdi/enh_metafile.h"
#include "platform/gdi/gdi_object.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"

namespace gdi {

// Ties drawing objects to handles and counts the DCs' holds on them. Register takes ownership: it
// deletes the object if no handle can be had, so the pointer must not be used after a 0.
// SelectObject swaps an object into a DC slot through Hold and Let, and DeleteObject frees it at
// once or, while it is still selected, leaves that to the last Let. Stock objects are built
// together on first use and are passed over by DeleteObject.
HGDIOBJ Register(Object* object) {
  HGDIOBJ h = platform::HandleRegister(platform::HandleKind::Gdi, object);
  if (!h) {
    delete object;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  object->handle = h;
  return h;
}

Object* Lookup(HGDIOBJ handle) {
  return static_cast<Object*>(platform::HandleLookup(handle, platform::HandleKind::Gdi));
}

void Hold(Object* object) {
  if (object) ++object->selections;
}

// Frees the object when its last selection ends, but only if DeleteObject has already marked it;
// otherwise it lives on under its handle.
void Let(Object* object) {
  if (!object) return;
  if (--object->selections == 0 && object->deleted) delete object;
}

// The bitmap comes back without a handle, so the caller has to register it. Pixels take 32 bits in
// memory whatever bitsPixel says, and start as zero.
Bitmap* NewBitmap(int width, int height, WORD bitsPixel) {
  auto* b = new Bitmap;
  b->width = width;
  b->height = height;
  b->bitsPixel = bitsPixel;
  // Widening before multiplying keeps the product from overflowing an int.
  b->pixels = TakePixels(static_cast<size_t>(width) * height);
  return b;
}

}  // namespace gdi

using namespace gdi;

namespace {

HGDIOBJ makeStock(Object* o) {
  // Set before registering, since a failed Register has already deleted the object.
  o->stock = true;
  return Register(o);
}

HGDIOBJ stockPen(UINT style, COLORREF c) {
  auto* p = new Pen;
  p->logical = {style, {0, 0}, c};
  return makeStock(p);
}

HGDIOBJ stockBrush(UINT style, COLORREF c) {
  auto* b = new Brush;
  b->logical = {style, c, 0};
  return makeStock(b);
}

HGDIOBJ stockFont(const char* face, LONG weight, BYTE pitch, LONG height) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfPitchAndFamily = pitch;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  HFONT h = CreateFontIndirectA(&lf);
  // The font comes back as a handle from CreateFontIndirectA, so the object is looked up again to
  // be marked.
  if (Object* o = Lookup(h)) o->stock = true;
  return h;
}

struct Stock {
  // Places the constructor leaves unassigned stay 0, and GetStockObject returns that for them.
  HGDIOBJ objects[18] = {};
  HBITMAP defaultBitmap = 0;
  Stock() {
    objects[WHITE_BRUSH] = stockBrush(BS_SOLID, 0xFFFFFF);
    objects[LTGRAY_BRUSH] = stockBrush(BS_SOLID, 0xC0C0C0);
    objects[GRAY_BRUSH] = stockBrush(BS_SOLID, 0x808080);
    objects[DKGRAY_BRUSH] = stockBrush(BS_SOLID, 0x404040);
    objects[BLACK_BRUSH] = stockBrush(BS_SOLID, 0);
    objects[NULL_BRUSH] = stockBrush(BS_NULL, 0);
    objects[WHITE_PEN] = stockPen(PS_SOLID, 0xFFFFFF);
    objects[BLACK_PEN] = stockPen(PS_SOLID, 0);
    objects[NULL_PEN] = stockPen(PS_NULL, 0);
    objects[OEM_FIXED_FONT] = stockFont("Courier", FW_NORMAL, FIXED_PITCH | FF_MODERN, 12);
    objects[ANSI_FIXED_FONT] = stockFont("Courier", FW_NORMAL, FIXED_PITCH | FF_MODERN, 12);
    objects[ANSI_VAR_FONT] = stockFont("MS Sans Serif", FW_NORMAL, VARIABLE_PITCH | FF_SWISS, 12);
    objects[SYSTEM_FONT] = stockFont("System", FW_BOLD, VARIABLE_PITCH | FF_SWISS, 16);
    // Shares the system font's handle, so that font must be made first.
    objects[DEVICE_DEFAULT_FONT] = objects[SYSTEM_FONT];
    objects[SYSTEM_FIXED_FONT] = stockFont("Courier", FW_NORMAL, FIXED_PITCH | FF_MODERN, 16);
    objects[DEFAULT_GUI_FONT] = stockFont("MS Sans Serif", FW_NORMAL, VARIABLE_PITCH | FF_SWISS, -11);
    Bitmap* mono = NewBitmap(1, 1, 1);
    defaultBitmap = makeStock(mono);
  }
};

Stock& stock() {
  // Built once and not destroyed, so stock handles stay valid during shutdown. Nothing the
  // constructor calls may come back here, as the initialisation is still running.
  static Stock* s = new Stock;
  return *s;
}

// Swaps the DC's slot to o and returns the handle that was there.
template <class T>
HGDIOBJ swapSlot(T*& slot, T* o) {
  // Read before Let, which may delete the old object. If that object was deleted while selected,
  // its handle is already 0 and so is the result.
  HGDIOBJ old = slot ? slot->handle : 0;
  // The new object is held before the old one is let go, so selecting the same object again takes
  // its count from 1 to 2 and back without touching zero.
  Hold(o);
  Let(slot);
  slot = o;
  return old;
}

HGDIOBJ selectBitmap(HDC hdc, DC& dc, Bitmap* b) {
  // A bitmap belongs to one DC at a time: selecting it into a second one returns 0 and changes
  // nothing. Stock and shared bitmaps are exempt.
  if (b->selectedInto && b->selectedInto != hdc && !b->stock && !b->shared) return 0;
  // The old mark is cleared before the new one is set, so reselecting the same bitmap leaves it
  // marked with this DC.
  if (dc.bitmap && !dc.bitmap->stock) dc.bitmap->selectedInto = 0;
  if (!b->stock) b->selectedInto = hdc;
  HGDIOBJ old = swapSlot(dc.bitmap, b);
  // Comes after the swap, so that it sees the new bitmap.
  dc.updateDrawable();
  return old;
}

}  // namespace

HBITMAP gdi::StockDefaultBitmap() { return stock().defaultBitmap; }

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= 18) return 0;
  return stock().objects[index];
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  DC* dc = LookupDC(hdc);
  Object* o = Lookup(h);
  if (!dc || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Bitmaps and regions are not passed to RecordSelect.
  if (dc->recorder && (o->kind == Kind::Pen || o->kind == Kind::Brush || o->kind == Kind::Font)) RecordSelect(*dc, *o);
  switch (o->kind) {
    case Kind::Pen: return swapSlot(dc->pen, static_cast<Pen*>(o));
    case Kind::Brush: return swapSlot(dc->brush, static_cast<Brush*>(o));
    case Kind::Font: return swapSlot(dc->font, static_cast<Font*>(o));
    case Kind::Bitmap: return selectBitmap(hdc, *dc, static_cast<Bitmap*>(o));
    case Kind::Region: {
      // A region is not kept in a slot: the result is the code SelectClipRgn returns, not a
      // previous handle, so callers cannot select it back.
      int r = SelectClipRgn(hdc, h);
      return r == ERROR ? HGDI_ERROR : static_cast<HGDIOBJ>(r);
    }
    case Kind::DC: break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  DC* dc = LookupDC(hdc);
  if (!dc) return 0;
  switch (type) {
    case OBJ_PEN: return dc->pen ? dc->pen->handle : 0;
    case OBJ_BRUSH: return dc->brush ? dc->brush->handle : 0;
    case OBJ_FONT: return dc->font ? dc->font->handle : 0;
    case OBJ_BITMAP: return dc->bitmap ? dc->bitmap->handle : 0;
    default: return 0;
  }
}

BOOL DeleteObject(HGDIOBJ h) {
  Object* o = Lookup(h);
  if (!o || o->kind == Kind::DC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Deleting a stock object succeeds without effect, so the shared handle goes on working.
  if (o->stock) return TRUE;
  // The handle dies at once even if a DC still draws with the object; the deleted mark then tells
  // Let to free it when the last selection ends.
  platform::HandleRelease(h, platform::HandleKind::Gdi);
  o->handle = 0;
  if (o->selections > 0) o->deleted = true;
  else delete o;
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ h) {
  Object* o = Lookup(h);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    case Kind::DC: return static_cast<DC*>(o)->window ? OBJ_DC : OBJ_MEMDC;
  }
  return 0;
}

namespace {

int copyOut(const void* from, int bytes, int size, void* buffer) {
  // Without a buffer the answer is the size needed, so a caller can ask first and allocate then. A
  // larger buffer is accepted, and only the structure's own bytes are written.
  if (!buffer) return bytes;
  if (size < bytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(buffer, from, bytes);
  return bytes;
}

}  // namespace

int GetObjectA(HGDIOBJ h, int size, void* buffer) {
  Object* o = Lookup(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case Kind::Pen: return copyOut(&static_cast<Pen*>(o)->logical, sizeof(LOGPEN), size, buffer);
    case Kind::Brush: return copyOut(&static_cast<Brush*>(o)->logical, sizeof(LOGBRUSH), size, buffer);
    case Kind::Font: return copyOut(&static_cast<Font*>(o)->logical, sizeof(LOGFONTA), size, buffer);
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o);
      // Monochrome rows are rounded up to whole 16-bit words: a width of 17 gives (32 / 16) * 2 =
      // 4 bytes. Other depths report four bytes a pixel, as the pixels are held.
      LONG rowBytes = b->bitsPixel == 1 ? ((b->width + 15) / 16) * 2 : b->width * 4;
      BITMAP bm{0, b->width, b->height, rowBytes, 1, b->bitsPixel, 0};
      return copyOut(&bm, sizeof bm, size, buffer);
    }
    default: break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}
