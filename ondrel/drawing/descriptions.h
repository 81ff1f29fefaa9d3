#pragma once
// The window system's pen, brush and font descriptions built from parameters, and the table of
// 14 font faces (indices 0 to 13) they and MvFont start from. Each builder answers a new record
// that the caller deletes.
#include "ondrel/ondrel_api.h"
#include "platform/gdi/gdi.h"

namespace ondrel {

constexpr int kFontFaces = 14;

// The face's template (sizes, angles and styles 0 but the weight, character set and pitch and
// family), or null for an index outside the table.
ONDREL_API const LOGFONTA* FontFaceTemplate(int face);

ONDREL_API LOGPEN* GenPenDesc(UINT style, int width, COLORREF colour);
// Note the order: the colour comes first.
ONDREL_API LOGBRUSH* GenBrushDesc(COLORREF colour, UINT style, ULONG hatch);
// Null for a face outside the table.
ONDREL_API LOGFONTA* GenFontDesc(int face, int width, int height, int escapement, int orientation);

}  // namespace ondrel
