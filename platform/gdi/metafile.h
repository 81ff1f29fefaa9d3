#pragma once
// Enhanced and plain metafiles: a DC that records every drawing call as its record, in the
// published little-endian layouts, and a player that replays the records through the raster
// engine. Handles are 32-bit ids; a metafile's bytes stay with its handle until it is deleted.
#include "platform/gdi/gdi.h"

#pragma GCC visibility push(default)

typedef DWORD HENHMETAFILE;

typedef struct tagRECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECTL;

typedef struct tagSIZEL {
  LONG cx;
  LONG cy;
} SIZEL;

typedef struct tagENHMETAHEADER {
  DWORD iType;
  DWORD nSize;
  RECTL rclBounds;  // device units, inclusive
  RECTL rclFrame;   // 0.01 mm, inclusive
  DWORD dSignature;
  DWORD nVersion;
  DWORD nBytes;
  DWORD nRecords;
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;  // UTF-16 units
  DWORD offDescription;
  DWORD nPalEntries;
  SIZEL szlDevice;
  SIZEL szlMillimeters;
  DWORD cbPixelFormat;
  DWORD offPixelFormat;
  DWORD bOpenGL;
  SIZEL szlMicrometers;
} ENHMETAHEADER;
static_assert(sizeof(ENHMETAHEADER) == 108, "ENHMETAHEADER keeps its 108 bytes");

constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;  // " EMF"

// Record types the recorder writes and the player reads.
constexpr DWORD EMR_HEADER = 1, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_EOF = 14, EMR_SETPIXELV = 15,
                EMR_SETBKMODE = 18, EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22,
                EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_MOVETOEX = 27, EMR_SELECTOBJECT = 37,
                EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_RECTANGLE = 43,
                EMR_LINETO = 54, EMR_FILLRGN = 71, EMR_BITBLT = 76, EMR_STRETCHBLT = 77,
                EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTW = 84;
// State records: mapping, clip and the saved states of the DC.
constexpr DWORD EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11,
                EMR_SETVIEWPORTORGEX = 12, EMR_SETMAPMODE = 17, EMR_INTERSECTCLIPRECT = 30, EMR_SAVEDC = 33,
                EMR_RESTOREDC = 34, EMR_PAINTRGN = 74, EMR_EXTSELECTCLIPRGN = 75;
// The highest record type of the published layout; a type above it is refused.
constexpr DWORD EMR_LAST_KNOWN = 122;

// A metafile DC over reference (0: the screen), written to file when one is named; frame in
// 0.01 mm (null: the bounds of what is drawn); description "application\0picture\0\0".
HDC CreateEnhMetaFileA(HDC reference, LPCSTR file, const RECT* frame, LPCSTR description);
// Ends the recording and deletes the DC: the metafile, or 0 when its file cannot be written.
HENHMETAFILE CloseEnhMetaFile(HDC hdc);
// A copy in memory (file null) or written to file.
HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE source, LPCSTR file);
// Frees the handle; a file it was written to stays.
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
// The bytes: their count with buffer null, else the count copied (0 when size is short).
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* buffer);
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header);
// Reads bytes from outside: 0, with a declared error, unless every record is sound.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* bits);
// Reads a metafile file through the same checks.
HENHMETAFILE GetEnhMetaFileA(LPCSTR file);
// Replays the records with the frame mapped onto rect.
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE metafile, const RECT* rect);

typedef DWORD HMETAFILE;

// The clipboard's picture of a plain metafile: mapping mode, extents (0.01 mm in MM_TEXT's
// stead when mm is 1, as the copies of views give them) and the metafile.
typedef struct tagMETAFILEPICT {
  LONG mm;
  LONG xExt;
  LONG yExt;
  HMETAFILE hMF;
} METAFILEPICT;
static_assert(sizeof(METAFILEPICT) == 16, "METAFILEPICT keeps its 16 bytes");

// A plain metafile DC, drawn like the screen, written to file when one is named.
HDC CreateMetaFileA(LPCSTR file);
// Ends the recording and deletes the DC: the metafile, or 0 when its file cannot be written.
HMETAFILE CloseMetaFile(HDC hdc);
HMETAFILE CopyMetaFileA(HMETAFILE source, LPCSTR file);
BOOL DeleteMetaFile(HMETAFILE metafile);  // a file it was written to stays
// The bytes: their count with buffer null, else the count copied (0 when size is short).
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, void* buffer);
// Reads bytes from outside: 0, with a declared error, unless every record is sound.
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bits);
HMETAFILE GetMetaFileA(LPCSTR file);
// Replays the records in the DC's own coordinates.
BOOL PlayMetaFile(HDC hdc, HMETAFILE metafile);

#pragma GCC visibility pop
