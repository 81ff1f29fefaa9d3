#pragma once
// The names part of the array and record conversions (conversions.h, record_conversions.h),
// kept apart because the names header and the vector header cannot share a source file.
#include "platform/com/safearray.h"
#include "shared/tag_ref.h"
#include "velmar/data/data_type.h"
#include "velmar/velmar_api.h"

// An MvNames of base 0 from a VT_BSTR array, the texts as UTF-8; null for a refused array.
VELMAR_API DataType* GenNamesFromSA(SAFEARRAY* sa, const char* source);
// The string record of an MvNames (type DT_Names) or an MvName (DT_MvName); null otherwise.
VELMAR_API TagRef* GenTagRefFromNames(DataType* d);
// An MvNames of base 1 over a copy of a one-dimensional NStringChar; null otherwise.
VELMAR_API DataType* GenNamesFromTagRef(TagRef* t);
