#pragma once
// Inside the drawing layer: the recorder behind a metafile DC, the store of finished metafiles,
// and the bounded reading of records. Not for callers outside platform/gdi.
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi_object.h"
#include "platform/gdi/metafile.h"

#pragma GCC visibility push(default)

namespace gdi {

// Little-endian words into and out of record bytes.
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline uint32_t Get32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline LONG GetLong(const uint8_t* p) { return static_cast<LONG>(Get32(p)); }
inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t GetShort(const uint8_t* p) { return static_cast<int16_t>(Get16(p)); }

// Behind a metafile DC. A plain metafile keeps the same object bookkeeping with its indexes one
// above those its records carry, so 0 still means "none of ours".
struct Recorder {
  bool plain = false;
  std::vector<uint8_t> records;  // everything after the header
  uint32_t count = 0;
  uint32_t largest = 0;  // the largest plain record, in 16-bit words
  std::vector<uint32_t> freeIndexes;
  uint32_t nextIndex = 1;  // index 0 stands for the metafile itself
  uint32_t pen = 0, brush = 0, font = 0;  // indexes of the selected objects, 0 for stock ones
  RECTL bounds{0, 0, -1, -1};
  bool drawn = false;
  bool frameGiven = false;
  RECTL frame{};
  SIZEL device{}, millimetres{};
  std::vector<uint16_t> description;
  std::string file;
  // The selected pen, brush and font of each saved state; an object one of them names is deleted
  // only once no state names it.
  std::vector<std::array<uint32_t, 3>> savedSlots;
  std::vector<uint32_t> deferred;

  // Starts a record of type; finish() writes its size once the body is in place.
  size_t begin(DWORD type);
  void finish(size_t start);
  // The same for a plain record of a function.
  size_t beginPlain(WORD function);
  void finishPlain(size_t start);
  void include(LONG left, LONG top, LONG right, LONG bottom);  // inclusive device box
  uint32_t newIndex();
  void freeIndex(uint32_t index);
};

// Recording hooks of the drawing calls; each answers what the drawing call answers.
void RecordValue(DC& dc, DWORD type, DWORD value);
BOOL RecordPoint(DC& dc, DWORD type, LONG x, LONG y);
BOOL RecordPoints(DC& dc, DWORD type, const POINT* points, int count);
BOOL RecordRectangle(DC& dc, LONG left, LONG top, LONG right, LONG bottom);
COLORREF RecordPixel(DC& dc, LONG x, LONG y, COLORREF colour);
int RecordFillRect(DC& dc, const RECT& rect, Brush& brush);
void RecordSelect(DC& dc, Object& object);
BOOL RecordText(DC& dc, LONG x, LONG y, LPCSTR text, int length);
BOOL RecordBlt(DC& dc, const RECT& to, HDC source, const RECT& from, DWORD rop, bool stretch);
void DiscardRecorder(DC& dc);
// Deletes an object of the metafile's table (or defers it while a saved state names it).
void ReleaseObject(Recorder& r, uint32_t index);
// Deletes every object still open, before the end record.
void CloseObjects(Recorder& r);
// State records: a mapping pair (extent or origin), SaveDC, RestoreDC (relative, negative), a
// clip rectangle in logical units, and the DC's whole clip after any other clip change.
void RecordPair(DC& dc, DWORD type, LONG x, LONG y);
void RecordSave(DC& dc);
void RecordRestore(DC& dc, int relative);
void RecordIntersectClip(DC& dc, LONG left, LONG top, LONG right, LONG bottom);
void RecordClip(DC& dc);

// A region filled with a brush, or painted with the DC's brush and mix.
void RecordFillRegion(DC& dc, const RegionData& region, Brush& brush);
void RecordPaintRegion(DC& dc, const RegionData& region);
// An object of the enhanced metafile's table for o: its index, or the stock flag with its number.
uint32_t PutObject(Recorder& r, const Object& o);
// A region's rectangles, band by band.
std::vector<RECT> RegionRects(const RegionData& region);
// A plain region object record.
void PutPlainRegion(Recorder& r, const RegionData& region);

// The plain metafile's forms of the drawing records.
void PlainValue(DC& dc, DWORD type, DWORD value);
BOOL PlainPoint(DC& dc, DWORD type, LONG x, LONG y);
BOOL PlainPoints(DC& dc, DWORD type, const POINT* points, int count);
BOOL PlainRectangle(DC& dc, LONG left, LONG top, LONG right, LONG bottom);
COLORREF PlainPixel(DC& dc, LONG x, LONG y, COLORREF colour);
int PlainFillRect(DC& dc, const RECT& rect, Brush& brush);
void PlainSelect(DC& dc, Object& object);
BOOL PlainText(DC& dc, LONG x, LONG y, LPCSTR text, int length);
BOOL PlainBlt(DC& dc, const RECT& to, HDC source, const RECT& from, DWORD rop, bool stretch);

// The source rectangle's pixels, top down, the part outside the source bitmap black; back is the
// source DC's background colour.
std::vector<uint32_t> SourcePixels(HDC source, const RECT& from, COLORREF& back);

// A finished metafile's bytes, header first; plain or enhanced, each kind found only by its own calls.
struct EnhMetaFile {
  std::vector<uint8_t> bytes;
  bool plain = false;
};
HENHMETAFILE StoreEnhMetaFile(std::vector<uint8_t> bytes, bool plain = false);
EnhMetaFile* LookupEnhMetaFile(HENHMETAFILE handle);
EnhMetaFile* LookupMetaFile(HMETAFILE handle);
BOOL DeleteStored(DWORD handle, bool plain);
// A stored metafile's bytes into the caller's buffer (their count with no buffer); 0 for a handle
// of the other kind or a buffer too small.
UINT CopyStoredBits(EnhMetaFile* m, UINT size, void* buffer);
// The bounded reading of a plain metafile's bytes: its header and every record.
bool PlainBytesSound(const uint8_t* bytes, size_t size);
// A plain record's parameters (after the 6-byte size and function) are sound for its function.
bool PlainRecordSound(WORD function, const uint8_t* params, size_t size);
// Writes bytes to path through a temporary file in the same folder renamed over it.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes);
// A file named when a recording starts is that file, wherever the working folder is at its end.
std::string AbsolutePath(const char* file);
// A plain metafile's bytes as a file: the header says it is on disk.
bool WritePlainFile(const std::string& path, std::vector<uint8_t> bytes);
// A file's bytes, up to 2 GiB; false with the last error set otherwise.
bool ReadWholeFile(LPCSTR file, std::vector<uint8_t>& bytes);

// The fixed part each record type needs, 0 for a type the player passes over; and whether the
// variable part of a record lies within it.
size_t RecordMinimum(DWORD type);
bool RecordBodySound(DWORD type, const uint8_t* record, size_t size);

// Plain record functions.
constexpr WORD META_EOF = 0x0000, META_SAVEDC = 0x001E, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103,
               META_SETROP2 = 0x0104, META_SETSTRETCHBLTMODE = 0x0107, META_RESTOREDC = 0x0127,
               META_SELECTCLIPREGION = 0x012C, META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E,
               META_DELETEOBJECT = 0x01F0, META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209,
               META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C, META_SETVIEWPORTORG = 0x020D,
               META_SETVIEWPORTEXT = 0x020E, META_LINETO = 0x0213, META_MOVETO = 0x0214,
               META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB,
               META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324, META_POLYLINE = 0x0325,
               META_INTERSECTCLIPRECT = 0x0416, META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F,
               META_TEXTOUT = 0x0521, META_PATBLT = 0x061D, META_CREATEREGION = 0x06FF, META_DIBBITBLT = 0x0940,
               META_DIBSTRETCHBLT = 0x0B41, META_PAINTREGION = 0x012B;
constexpr size_t kPlainHeader = 18;

// The 40-byte header and 32-bit pixels a blit record carries, within size bytes from p: the
// pixel count's sides, or false.
bool DibSound(const uint8_t* p, size_t size, LONG& width, LONG& height);
// A plain region object's scans, read within size bytes (bands null: only checked).
bool PlainRegionBands(const uint8_t* p, size_t size, std::vector<Band>* bands);

}  // namespace gdi

#pragma GCC visibility pop
