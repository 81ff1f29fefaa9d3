#pragma once
// The flat functions over the workspace: the change broadcast, the object tree, the main table's
// changed flag and the exclusion sets.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/workspace/broadcast.h"
#include "qem/workspace/handles.h"
#include "velmar/containers/buffer.h"
#include "velmar/data/data_type.h"

class DataBitmap;
class DataType;
class Datum;
class DtObject;
class DtObjectEnum;
class Exclude;
class Matrix;
class MvName;
class NVectorInt;
class Vector;

// Hands the verb and payload to the process's hub; 0, and nothing happens, when there is none.
// The caller keeps ownership of the payload.
QEM_API ULONG qemCBFBroadcast(BROADCAST_VERB verb, RefClass* payload);

// The object tree. Unknown handles give null or kNoHandle.
// A new map from shown column position to 0-based full column number of the set's columns.
QEM_API NVectorInt* qemGenShowableColIndexMap(ULONG xclHandle);
QEM_API Datum* qemDSMGet(ULONG handle);
// Makes the node the data's source and registers it under the name.
QEM_API ULONG qemDSMAdd(Datum* datum, DataType* data, MvName* name);
QEM_API void qemDSMInvalidateData(ULONG handle);
QEM_API bool qemDSMTerminalDtm(ULONG handle);
QEM_API ULONG qemDSMRootHandle(ULONG handle);
// Takes the node (and with recursive its descendants) out of the registry.
QEM_API Datum* qemDSMRemove(Datum* datum, bool recursive);
// The type of the data behind a node, 0 when the node has no handle.
QEM_API VarType qemObjectDataType(DtObject* node);
// The enumerations are the caller's to delete.
QEM_API DtObjectEnum* qemEnumerateObject();
QEM_API DtObjectEnum* qemEnumerateObject(DtObject* node);
QEM_API DtObjectEnum* qemEnumerateFile();
QEM_API DtObjectEnum* qemEnumerateExclusions(DtObject* parent);
QEM_API DtObjectEnum* qemEnumerateAlgResults(DtObject* node);
QEM_API DtObjectEnum* qemEnumerateAlgObject(DtObject* node);
QEM_API bool qemChangeObjectName(DtObject* node, const char* name);
QEM_API bool qemDeleteDataObjects(DtObjectEnum* nodes);
QEM_API ULONG qemDeleteObject(DtObject* node);
QEM_API bool qemSilentDelete();
QEM_API bool qemSilentDeleteSet(bool silent);
QEM_API void qemDescribeDatumFamily(Datum* datum);

// The main table's changed flag.
QEM_API bool qemDataChanged();
QEM_API bool qemDataChangedSet(bool changed);
// The values of class column n (0: the active one) over the rows not set in the bitmap.
QEM_API Vector* qemGenClassData(ULONG n, DataBitmap* rows);

// Exclusion sets. Unknown handles give null, kNoHandle or false.
QEM_API Exclude* qemXSMGet(ULONG handle);
QEM_API DataBitmap* qemXSMRowBitmap(ULONG handle);
QEM_API DataBitmap* qemXSMColBitmap(ULONG handle);
QEM_API const char* qemXSMXclName(ULONG handle);
QEM_API ULONG qemXSMFullData();
// Handles in creation order; the caller destroys the buffer.
QEM_API Buffer<ULONG>* qemXSMGenHXclEnum(bool unused);
// Without bitmaps the set excludes nothing at the table's size; one bitmap alone, or bitmaps of
// another size, give kNoHandle.
QEM_API ULONG qemXSMNew(const char* name, DataBitmap* cols, DataBitmap* rows);
QEM_API ULONG qemXSMPopulation();
QEM_API bool qemXclSetRename(ULONG handle, const char* oldName, const char* newName);
QEM_API ULONG qemCreateNewFullDataXclSet();
QEM_API Vector* qemGenCVarFromXclSet(const char* setName, ULONG n);
QEM_API Matrix* qemGenXclSetClassInfo(const char* setName, ULONG n);
QEM_API Vector* qemGenXclSetClassVar(ULONG resultHandle, ULONG n);
// A set with no bitmaps under the name (made unique).
QEM_API ULONG qemXSMCreateExclude(const char* name);
QEM_API bool qemXSMAddAlgResultRoot(ULONG setHandle, ULONG datumHandle);
QEM_API Exclude* qemXSMFind(const char* name);
QEM_API Exclude* qemXSMRemove(ULONG handle);
QEM_API void qemXSMReset();
QEM_API DataBitmap* qemXSMRowBitmapByName(MvName* name);
// Whether a plot node, or any plot below it, shows the result set or the exclusion set.
QEM_API bool qemXSMPlotShowsResult(Datum* plot, ULONG resultHandle);
QEM_API bool qemXSMPlotShowsXclSet(Datum* plot, ULONG setHandle);
