#pragma once
// Enhanced metafiles: a DC that records every drawing call as its record, in the published
// little-endian layout, and a player that replays the records through the raster engine.
// Handles are 32-bit ids; a metafile's bytes stay with its handle until DeleteEnhMetaFile.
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

#pragma GCC visibility pop
