#pragma once
// The flat functions over the algorithm registry and the result sets.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class Alg;
class AlgResultID;
class Datum;
class Exclude;

// The registry entry of that name; null before start-up or for an unknown name.
QEM_API Alg* qemASMGet(const char* name);
QEM_API bool qemAlgResRename(ULONG handle, const char* oldName, const char* newName);
// Removes one result set from its exclusion set, closing its charts and announcing it.
QEM_API bool qemRemoveAlgResultFromXclSet(Datum* result, Exclude* set, bool quiet);
// The identity of the result of that handle, with one reference for the caller.
QEM_API AlgResultID* qemGetAlgResult(ULONG handle);
