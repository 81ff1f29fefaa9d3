// Finished plain metafiles: their bytes in and out, files, and the bounded reading of bytes that
// come from outside.
#include <algorithm>

#include "platform/gdi/enh_metafile.h"
#include "platform/kernel/last_error.h"

using namespace gdi;

namespace {

// Copies, stores, writes and hands out the bytes of finished plain metafiles, and checks bytes
// from outside before they get a handle. A file is read whole and then takes the same path as
// bytes in memory: PlainBytesSound() walks the header and records, and PlainRecordSound() checks
// the parameters of each one, with helpers for bitmaps and regions. Playback reads parameters
// without testing lengths again, so a function added to the player needs its size rule here first.
constexpr LONG kMaxBitmapSide = 1 << 15;

HMETAFILE refuse() {
  SetLastError(ERROR_INVALID_DATA);
  return 0;
}

// The parameter bytes each function needs at least; npos for a function not read.
constexpr size_t kUnknown = static_cast<size_t>(-1);

// For functions with variable data this covers only the leading part, such as the point count of a
// polygon; PlainRecordSound() checks what follows it.
size_t fixedPart(WORD function) {
  switch (function) {
    case META_EOF:
    case META_SAVEDC: return 0;
    case META_SETBKMODE:
    case META_SETMAPMODE:
    case META_SETROP2:
    case META_SETSTRETCHBLTMODE:
    case META_SETTEXTALIGN:
    case META_RESTOREDC:
    case META_SELECTCLIPREGION:
    case META_PAINTREGION:
    case META_SELECTOBJECT:
    case META_DELETEOBJECT:
    case META_POLYGON:
    case META_POLYLINE:
    case META_TEXTOUT: return 2;
    case META_SETBKCOLOR:
    case META_SETTEXTCOLOR:
    case META_SETWINDOWORG:
    case META_SETWINDOWEXT:
    case META_SETVIEWPORTORG:
    case META_SETVIEWPORTEXT:
    case META_LINETO:
    case META_MOVETO: return 4;
    case META_CREATEBRUSHINDIRECT:
    case META_INTERSECTCLIPRECT:
    case META_RECTANGLE:
    case META_SETPIXEL: return 8;
    case META_CREATEPENINDIRECT: return 10;
    case META_PATBLT: return 12;
    case META_DIBBITBLT: return 16;
    case META_CREATEFONTINDIRECT: return 18;
    case META_DIBSTRETCHBLT: return 20;
    case META_CREATEREGION: return 22;
    default: return kUnknown;
  }
}

}  // namespace

bool gdi::DibSound(const uint8_t* p, size_t size, LONG& width, LONG& height) {
  width = height = 0;
  // The size test comes first because the other reads lie within those 40 bytes. Only one-plane,
  // 32-bit, uncompressed bitmaps pass.
  if (size < 40 || Get32(p) != 40 || Get16(p + 12) != 1 || Get16(p + 14) != 32 || Get32(p + 16) != 0) return false;
  int64_t w = GetLong(p + 4), h = GetLong(p + 8);
  // A negative height marks rows stored top down. In 64 bits even the smallest LONG can be
  // negated.
  if (h < 0) h = -h;
  if (w <= 0 || h <= 0 || w > kMaxBitmapSide || h > kMaxBitmapSide) return false;
  // The side limit keeps the product well within 64 bits. A 2 x 3 bitmap needs 24 bytes after the
  // header.
  if (uint64_t(w) * uint64_t(h) * 4 > size - 40) return false;
  width = static_cast<LONG>(w);
  // The height is returned without its sign, so a caller that needs the row order must read it
  // from the header.
  height = static_cast<LONG>(h);
  return true;
}

bool gdi::PlainRegionBands(const uint8_t* p, size_t size, std::vector<Band>* bands) {
  if (size < 22 || Get16(p + 2) != 6) return false;
  size_t scans = Get16(p + 10), at = 22;
  for (size_t i = 0; i < scans; ++i) {
    if (size - at < 6) return false;
    size_t count = Get16(p + at);
    // A band is a count, top, bottom, count edge values and the count repeated, 8 + 2 * count
    // bytes in all. For count 2 that is 12 bytes, with the repeat at offset 10. The count must be
    // even because a span takes two edges, and the length test has to precede the read of the
    // repeat.
    if (count % 2 || size - at < 8 + 2 * count || Get16(p + at + 6 + 2 * count) != count) return false;
    // With bands null the data is only checked. On failure, a list that was passed in may already
    // hold the earlier bands.
    if (bands) {
      Band b{GetShort(p + at + 2), GetShort(p + at + 4), {}};
      for (size_t k = 0; k < count; k += 2)
        b.spans.push_back(Span{GetShort(p + at + 6 + 2 * k), GetShort(p + at + 8 + 2 * k)});
      bands->push_back(std::move(b));
    }
    at += 8 + 2 * count;
  }
  return true;
}

bool gdi::PlainRecordSound(WORD function, const uint8_t* p, size_t size) {
  size_t fixed = fixedPart(function);
  // Must come before the switch, whose cases read inside the fixed part and subtract its size.
  if (fixed == kUnknown || size < fixed) return false;
  LONG w, h;
  switch (function) {
    case META_EOF: return size == 0;
    case META_POLYGON:
    case META_POLYLINE: {
      size_t n = Get16(p);
      // Dividing the room by 4 bytes per point avoids a product: 10 bytes leave room for (10 - 2)
      // / 4 = 2 points.
      return n >= 1 && n <= (size - 2) / 4;
    }
    case META_TEXTOUT: {
      size_t n = Get16(p);
      // Text is padded to an even length and followed by two 16-bit coordinates, so 5 characters
      // need 2 + 5 + 1 + 4 = 12 bytes.
      return 2 + n + (n % 2) + 4 <= size;
    }
    case META_DIBBITBLT: return DibSound(p + 16, size - 16, w, h);
    case META_DIBSTRETCHBLT: return DibSound(p + 20, size - 20, w, h);
    case META_CREATEREGION: return PlainRegionBands(p, size, nullptr);
    default: return true;
  }
}

// The header (in memory or on disk, its sizes those of the bytes), then every record: at least
// 3 words, within the bytes and the largest size the header names, of a function read and sound
// in its parameters; the end record last.
bool gdi::PlainBytesSound(const uint8_t* p, size_t size) {
  if (!p || size < kPlainHeader || size % 2) return false;
  WORD type = Get16(p), version = Get16(p + 4);
  if ((type != 1 && type != 2) || Get16(p + 2) != kPlainHeader / 2 || (version != 0x0100 && version != 0x0300)) return false;
  // The header counts 16-bit words; widening first keeps the doubling from wrapping.
  if (uint64_t(Get32(p + 6)) * 2 != size) return false;
  uint32_t largest = Get32(p + 12);
  size_t at = kPlainHeader;
  bool ended = false;
  while (at < size) {
    if (ended || size - at < 6) return false;
    uint64_t words = Get32(p + at);
    // At least 3 words keeps the parameter size below from wrapping under zero and makes the loop
    // advance.
    if (words < 3 || words > (size - at) / 2 || words > largest) return false;
    WORD function = Get16(p + at + 4);
    if (!PlainRecordSound(function, p + at + 6, static_cast<size_t>(words * 2 - 6))) return false;
    ended = function == META_EOF;
    at += static_cast<size_t>(words * 2);
  }
  // Still false when there were no records or the last one was not the end record.
  return ended;
}

// Takes the bytes by value, so marking them as a disk file leaves the caller's copy in its memory
// form. They must not be empty.
bool gdi::WritePlainFile(const std::string& path, std::vector<uint8_t> bytes) {
  bytes[0] = 2;  // on disk
  return WriteFileReplacing(path, bytes);
}

HMETAFILE CopyMetaFileA(HMETAFILE source, LPCSTR file) {
  EnhMetaFile* m = LookupMetaFile(source);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::vector<uint8_t> bytes = m->bytes;
  // The file is written first; if that fails, no new handle is made.
  if (file && !WritePlainFile(file, bytes)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return StoreEnhMetaFile(std::move(bytes), true);
}

BOOL DeleteMetaFile(HMETAFILE h) { return DeleteStored(h, true); }

UINT GetMetaFileBitsEx(HMETAFILE h, UINT size, void* buffer) {
  return CopyStoredBits(LookupMetaFile(h), size, buffer);
}

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bits) {
  if (!PlainBytesSound(bits, size)) return refuse();
  return StoreEnhMetaFile(std::vector<uint8_t>(bits, bits + size), true);
}

HMETAFILE GetMetaFileA(LPCSTR file) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(file, bytes)) return 0;
  return SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
}
