#pragma once
// The flat functions over the named selections. Views see a selection marshalled: one bit per
// sample or variable their exclusion set includes, optionally reordered by their sample map; the
// workspace keeps it unmarshalled, one bit per row or column of the main table. Handles are
// exclusion-set handles unless named otherwise.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class AlgResultID;
class DataType;
class InvID;
class MvName;
class MvSelection;
class SelectionSetManager;
class Vector;

enum SelectionType : ULONG { SELECT_REPLACE = 1, SELECT_ADD = 2, SELECT_TOGGLE = 3 };
// Indexes the selection and invalidation identities of a plot descriptor.
enum SEL_TYPE : ULONG { SEL_SAMPLES = 0, SEL_VARIABLES = 1 };

QEM_API SelectionSetManager* qemSSMGet();
// The stored selection as it is, without any exclusion set; null when there is none.
QEM_API DataType* qemSSMUnmarshalledSel(const char* name);
QEM_API MvSelection* qemSSMUnmarshalledSelSet(const char* name, DataType* data);
// As qemSSMUnmarshalledSelSet, keeping a copy of a bitmap rather than the caller's object.
QEM_API MvSelection* qemSSMUnmarshalledSelUpdate(const char* name, DataType* data);
// The chosen factor count kept under a key; 0 when the key holds none. Storing 0 keeps the old.
QEM_API ULONG qemSSMGetBestI(const char* name);
QEM_API void qemSSMSetBestI(const char* name, ULONG n);

// The selection as the set shows it: a new bitmap (count 0, the caller takes a reference) for
// "Sample" and "Variable", null when the set includes none of them; any other name gives its
// stored data as it is.
QEM_API DataType* qemSELGet(ULONG xclHandle, const char* name, Vector* sampleMap);
QEM_API MvSelection* qemSELSet(ULONG xclHandle, const char* name, DataType* viewData, Vector* sampleMap);
QEM_API MvSelection* qemSELUpdate(ULONG xclHandle, SelectionType type, const char* name, DataType* viewData,
                                  Vector* sampleMap);
QEM_API SelectionType qemSelectionType(bool add, bool toggle);
// A new name (count 0): the result root's handle in decimal, then ":" and the suffix when given;
// null without a result.
QEM_API MvName* qemSELGenName(AlgResultID* result, const char* suffix);
// The plot descriptor's identities (owned by it); null for a node that holds no descriptor.
QEM_API MvName* qemSELGetID(ULONG plotHandle, SEL_TYPE type);
QEM_API MvName* qemSELGetInfoID(ULONG plotHandle);
QEM_API InvID* qemSELGetInvalidateID(ULONG plotHandle, SEL_TYPE type);
// Selections into exclusions; a null name means no selection of that kind.
QEM_API void qemSELExclude(ULONG xclHandle, const char* sampleName, const char* variableName);
QEM_API void qemSELInclude(ULONG xclHandle, const char* sampleName, const char* variableName);
// A new "Unnamed" set with the selections also excluded. Answers the new set's handle, or the
// given one when the plot (or a plot below it) shows computed data.
QEM_API ULONG qemSELCreateExclude(ULONG xclHandle, ULONG plotHandle, const char* sampleName,
                                  const char* variableName);
QEM_API ULONG qemSELCreateInclude(ULONG xclHandle, const char* sampleName, const char* variableName);
