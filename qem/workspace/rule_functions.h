#pragma once
// Whether an edit of the table or of an exclusion set leaves the result sets valid. Each rule in
// check mode (commit false) changes nothing and answers true at the first result the edit would
// invalidate; in commit mode it removes every such result and answers whether any was removed.
// Bitmaps mark the affected positions (set = affected) from their own base index; cells are
// 1-based, 0 meaning the name row or column.
#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class DataBitmap;

QEM_API bool qemFindAlgResInvalidatedByDataEdit(RECT cells, bool commit);
QEM_API bool qemFindAlgResInvalidatedByNameEdit(RECT cells, bool commit);
QEM_API bool qemFindAlgResInvalidatedByDelete(DataBitmap* cols, DataBitmap* rows, bool commit);
QEM_API bool qemFindAlgResInvalidatedByInsert(DataBitmap* cols, DataBitmap* rows, bool commit);
QEM_API bool qemFindAlgResInvalidatedByExclude(ULONG xclHandle, DataBitmap* cols, DataBitmap* rows, bool commit);
QEM_API bool qemFindAlgResInvalidatedByInclude(ULONG xclHandle, DataBitmap* cols, DataBitmap* rows, bool commit);
QEM_API bool qemFindAlgResInvalidatedByXtoC(DataBitmap* cols, bool commit);
QEM_API bool qemFindAlgResInvalidatedByXtoY(DataBitmap* cols, bool commit);
QEM_API bool qemFindAlgResInvalidatedByCtoX(DataBitmap* cols, bool commit);
QEM_API bool qemFindAlgResInvalidatedByCtoY(DataBitmap* cols, bool commit);
QEM_API bool qemFindAlgResInvalidatedByYtoC(DataBitmap* cols, bool commit);
QEM_API bool qemFindAlgResInvalidatedByYtoX(DataBitmap* cols, bool commit);
// Drop the empties maps, then remove the results the deletion (insertion) invalidates.
QEM_API BYTE qemDelDataInvalidate(DataBitmap* cols, DataBitmap* rows);
QEM_API BYTE qemInsDataInvalidate(DataBitmap* cols, DataBitmap* rows);

// Internal functions the table view calls: true when excluding (including) the positions in the
// set invalidates nothing.
QEM_API bool qemOkToExclude(ULONG xclHandle, DataBitmap* cols, DataBitmap* rows);
QEM_API bool qemOkToInclude(ULONG xclHandle, DataBitmap* cols, DataBitmap* rows);
