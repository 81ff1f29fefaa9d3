#pragma once
// Between a view's selection bitmap (its own coordinates: the positions its exclusion set
// includes, optionally reordered by its sample map) and the stored one (full-table coordinates).
#include "platform/kernel/types.h"

class DataBitmap;
class DataType;
class Vector;

// "Sample" and "Variable" give a new bitmap (count 0), or null when the set includes nothing of
// that kind; any other name gives the stored data as it is.
DataType* qemSELMarshal(ULONG xclHandle, const char* name, DataType* stored, Vector* sampleMap);
// A view's bitmap for "Sample" or "Variable" gives a new full-size bitmap (count 0, base 0);
// anything else gives the view's data as it is.
DataType* qemSELUnmarshal(ULONG xclHandle, const char* name, DataType* viewData, Vector* sampleMap);
// A new copy of the bitmap (count 0) widened with clear bits to at least n bits; null for none.
DataBitmap* qemSELWidenedCopy(DataBitmap* bitmap, ULONG n);
