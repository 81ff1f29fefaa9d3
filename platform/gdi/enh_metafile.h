#pragma once
// Inside the drawing layer: the recorder behind a metafile DC, the store of finished metafiles,
// and the bounded reading of records. Not for callers outside platform/gdi.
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

struct Recorder {
  std::vector<uint8_t> records;  // everything after the header
  uint32_t count = 0;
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

  // Starts a record of type; finish() writes its size once the body is in place.
  size_t begin(DWORD type);
  void finish(size_t start);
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

// A finished metafile's bytes, header first.
struct EnhMetaFile {
  std::vector<uint8_t> bytes;
};
HENHMETAFILE StoreEnhMetaFile(std::vector<uint8_t> bytes);
EnhMetaFile* LookupEnhMetaFile(HENHMETAFILE handle);
// Writes bytes to path through a temporary file in the same folder renamed over it.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes);

// The fixed part each record type needs, 0 for a type the player passes over; and whether the
// variable part of a record lies within it.
size_t RecordMinimum(DWORD type);
bool RecordBodySound(DWORD type, const uint8_t* record, size_t size);

}  // namespace gdi

#pragma GCC visibility pop
