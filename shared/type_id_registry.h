#pragma once
// Record type ids (word 0 of every tagged record) in use across the system, and the table that
// builds an empty record from its id, which is how a restore starts. Each module registers the
// record types it defines; the shared n-dimensional records and the text buffer are built in.
// A new record type takes an id that TypeIdInUse reports free.
#include "platform/kernel/types.h"
#include "velmar/velmar_api.h"

class TagRef;

enum TagRefTypeId : ULONG {
  kTypeTagRef = 0,  // also SizedArray
  kTypeNVectorChar = 1,
  kTypeNVectorUChar = 2,
  kTypeNVectorShort = 3,
  kTypeNVectorUShort = 4,
  kTypeNVectorInt = 5,
  kTypeNVectorUInt = 6,
  kTypeNVectorFloat = 9,
  kTypeNVectorDouble = 10,
  kTypeNStringChar = 12,
  kTypeNStringWChar = 13,
  kTypeNMark = 14,
  kTypeTransformOptionsTR = 15,
  kTypeFirstStoredModel = 16,  // 16-24 and 53
  kTypeLastStoredModel = 24,
  kTypeStoredModelExtra = 53,
  kTypeSubsetTR = 25,
  kTypeFirstRunOptions = 26,  // 26-35 and 41
  kTypeLastRunOptions = 35,
  kTypeRunOptionsExtra = 41,
  kTypeDataCert = 37,
  kTypeCharBuff = 40,
  kTypeViewDataTR = 1002,
  kTypeFileDlgLoadData = 1003,
  kTypeFileDlgSave = 1004,
  kTypeFileDlgLoadMulti = 1005,
  kTypeSizedArrayUInt = 1011,
  kTypeAxisInfoTR = 1014,
  kTypeViewFlagsTR = 1015,
  kTypeStackTR = 1016,
  kTypeZoomStateTR = 1017,
  kTypeZoomStackTR = 1018,
  kTypeClusterTR = 1022,
  kTypeFirstAlgResTR = 1023,  // 1023-1038
  kTypeLastAlgResTR = 1038,
};

typedef TagRef* (*TagRefMaker)();

// Whether the system already gives that id to a record type.
VELMAR_API bool TypeIdInUse(ULONG typeId);
// Registers (or replaces) the maker of a record type; false for a null maker.
VELMAR_API bool RegisterTagRefType(ULONG typeId, TagRefMaker maker);
// A new, untagged, empty record of that type; null for a type nobody registered.
VELMAR_API TagRef* CreateTagRefByType(ULONG typeId);
