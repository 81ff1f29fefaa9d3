#pragma once
// Inside the drawing layer: the objects behind the handles. Not for callers outside platform/gdi.
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/mapping.h"
#include "platform/gdi/region_data.h"

#pragma GCC visibility push(default)

namespace gdi {

enum class Kind : uint8_t { Pen = 1, Brush, Font, Bitmap, Region, DC };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  HGDIOBJ handle = 0;
  bool stock = false;
  // An object deleted while selected lives on, without a handle, until its last DC lets go.
  bool deleted = false;
  int selections = 0;
};

// Large pixel stores are kept a while for the next bitmap: window surfaces come and go with
// their windows, and fresh memory costs a page fault every 4 KB on first touch.
// Takes count zeroed pixels, from a kept store when one fits.
std::vector<uint32_t> TakePixels(size_t count);
void GivePixelsBack(std::vector<uint32_t>&& pixels);

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  ~Bitmap() override {
    if (memory.release) memory.release(memory.context);
    GivePixelsBack(std::move(pixels));
  }
  int width = 0;
  int height = 0;
  WORD bitsPixel = 32;
  HDC selectedInto = 0;
  // A surface several DCs draw on at once (a window's, through its paint and GetDC DCs).
  bool shared = false;
  std::vector<uint32_t> pixels;  // unless the pixels live in memory given from outside
  BitmapMemory memory{};
  uint32_t* data() { return memory.pixels ? memory.pixels : pixels.data(); }
  size_t count() const { return static_cast<size_t>(width) * height; }
  uint32_t* row(int y) { return data() + static_cast<size_t>(y) * width; }
  // Every run of pixels a DC writes goes through here, so a watcher sees what changed.
  void written(LONG y, LONG x0, LONG x1) {
    if (memory.written && x0 < x1) memory.written(memory.context, y, x0, x1);
  }
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  LOGPEN logical{};
  UINT style() const { return logical.lopnStyle & PS_STYLE_MASK; }
  int width() const { return logical.lopnWidth.x > 1 ? logical.lopnWidth.x : 1; }
};

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  LOGBRUSH logical{};
  // Hatch and pattern brushes tile this block from the brush origin; a hatch keeps its lines in
  // the mask so the gaps can take the background colour or stay untouched.
  int patWidth = 0;
  int patHeight = 0;
  std::vector<uint32_t> pattern;
  std::vector<uint8_t> hatchMask;
  bool isNull() const { return logical.lbStyle == BS_NULL; }
};

struct FontFace;  // a realised face, shared between fonts (font.cpp)

struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONTA logical{};
  std::shared_ptr<FontFace> face;
};

struct Region : Object {
  Region() : Object(Kind::Region) {}
  RegionData data;
};

struct Recorder;  // behind a metafile DC (enh_metafile.h)

// Mapping mode, extents and origins as SaveDC keeps them (the DC holds them in its Mapping).
struct MappingState {
  int mode = 1;
  SIZE window{1, 1}, viewport{1, 1};
  POINT windowOrg{0, 0}, viewportOrg{0, 0};
};

// What SaveDC keeps; the objects are held while they are on the stack.
struct SavedDC {
  Pen* pen;
  Brush* brush;
  Font* font;
  int bkMode;
  COLORREF bkColor, textColor;
  UINT textAlign;
  int rop2, stretchMode;
  POINT position, brushOrg;
  bool hasClip;
  RegionData clip;
  MappingState mapping;
};

struct DC : Object {
  DC();
  ~DC() override;
  Recorder* recorder = nullptr;  // set on a metafile DC: drawing calls are recorded, not drawn
  Bitmap* bitmap = nullptr;
  Pen* pen = nullptr;
  Brush* brush = nullptr;
  Font* font = nullptr;
  HWND window = 0;
  bool hasClip = false;
  RegionData clip;       // the selected clip, in device units
  RegionData drawable;   // the clip within the bitmap: every drawing call writes only here
  int bkMode = OPAQUE;
  COLORREF bkColor = 0xFFFFFF;
  COLORREF textColor = 0;
  UINT textAlign = TA_LEFT | TA_TOP;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  POINT position{0, 0};
  POINT brushOrg{0, 0};
  UINT styleStep = 0;  // where a styled pen's dash pattern stands, so it runs on from line to line
  Mapping mapping;     // logical to device units
  // The selected font realised at its device height while a mapping scales it.
  std::shared_ptr<FontFace> mappedFace;
  LONG mappedHeight = 0, mappedWidth = 0;
  Font* mappedFor = nullptr;
  std::vector<SavedDC> saved;
  void updateDrawable();
  // A pen's width in device pixels: widths 0 and 1 stay one pixel.
  int penWidth() const;
};

// Handles: a new id for the object, or 0 (the object is then destroyed).
HGDIOBJ Register(Object* object);
Object* Lookup(HGDIOBJ handle);
template <class T>
T* LookupAs(HGDIOBJ handle, Kind kind) {
  Object* o = Lookup(handle);
  return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline DC* LookupDC(HDC h) { return LookupAs<DC>(h, Kind::DC); }
inline Bitmap* LookupBitmap(HBITMAP h) { return LookupAs<Bitmap>(h, Kind::Bitmap); }
inline Brush* LookupBrush(HBRUSH h) { return LookupAs<Brush>(h, Kind::Brush); }
inline Region* LookupRegion(HRGN h) { return LookupAs<Region>(h, Kind::Region); }

// A selection holds the object alive; letting go of the last selection of a deleted object frees it.
void Hold(Object* object);
void Let(Object* object);

// The mapping a DC has (the default when none was set) and its replacement.
MappingState GetMapping(HDC hdc);
void SetMapping(HDC hdc, const MappingState& mapping);
void ForgetMapping(HDC hdc);
// The saved states are let go of with the DC.
void DropSavedStates(DC& dc);

// A fresh copy of a bitmap's description and pixels (module bitmaps, pattern brushes).
Bitmap* NewBitmap(int width, int height, WORD bitsPixel);
// The 1 x 1 monochrome bitmap a new memory DC holds.
HBITMAP StockDefaultBitmap();

inline uint32_t ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ToColorref(uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

}  // namespace gdi

#pragma GCC visibility pop
