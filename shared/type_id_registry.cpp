/*
 * Keeps one table from record type id to a function that builds an empty record, and apart from it
 * a fixed list of the ids already given out. CreateTagRefByType looks an id up in the table and
 * calls its maker; RegisterTagRefType adds an entry or overwrites one. TypeIdInUse answers from
 * constants alone and never reads the table, so an id can be in use and still have no maker. A
 * module therefore has to register its types before the first restore that meets them.
 */
#include "shared/type_id_registry.h"

#include <map>

#include "shared/axis_info_tr.h"
#include "shared/char_buff.h"
#include "shared/file_dlg_records.h"
#include "shared/n_mark.h"
#include "shared/n_string.h"
#include "shared/n_vector_double.h"
#include "shared/n_vector_float.h"
#include "shared/n_vector_int.h"
#include "shared/sized_array_uint.h"
#include "shared/view_data_tr.h"
#include "shared/view_flags_tr.h"
#include "shared/zoom_stack_tr.h"

namespace {

// Maker for the types built from a single argument of 0. Types with another constructor have their
// own lambda in the table.
template <class R>
TagRef* make() {
  return new R(0);
}

std::map<ULONG, TagRefMaker>& makers() {
  // Built on the first call and never deleted, so a registration made while another file's statics
  // initialize finds it ready, whatever the order, and lookups during shutdown still work.
  static auto* table = new std::map<ULONG, TagRefMaker>{
      {kTypeTagRef, [] { return new TagRef; }},
      {kTypeNVectorChar, make<NVectorChar>},
      {kTypeNVectorUChar, make<NVectorUChar>},
      {kTypeNVectorShort, make<NVectorShort>},
      {kTypeNVectorUShort, make<NVectorUShort>},
      {kTypeNVectorInt, make<NVectorInt>},
      {kTypeNVectorUInt, make<NVectorUInt>},
      {kTypeNVectorFloat, make<NVectorFloat>},
      {kTypeNVectorDouble, make<NVectorDouble>},
      {kTypeNStringChar, make<NStringChar>},
      {kTypeNStringWChar, make<NStringWChar>},
      {kTypeNMark, [] { return static_cast<TagRef*>(new NMark(BYTE(0))); }},
      {kTypeCharBuff, [] { return static_cast<TagRef*>(new CharBuff); }},
      {kTypeViewDataTR, [] { return static_cast<TagRef*>(new ViewDataTR); }},
      {kTypeFileDlgLoadData, [] { return static_cast<TagRef*>(new FileDlgLoadData); }},
      {kTypeFileDlgSave, [] { return static_cast<TagRef*>(new FileDlgSave); }},
      {kTypeFileDlgLoadMulti, [] { return static_cast<TagRef*>(new FileDlgLoadMulti); }},
      {kTypeSizedArrayUInt, [] { return static_cast<TagRef*>(new SizedArrayUInt); }},
      {kTypeAxisInfoTR, [] { return static_cast<TagRef*>(new AxisInfoTR); }},
      {kTypeViewFlagsTR, [] { return static_cast<TagRef*>(new ViewFlagsTR); }},
      {kTypeStackTR, [] { return static_cast<TagRef*>(new StackTR); }},
      {kTypeZoomStateTR, [] { return static_cast<TagRef*>(new ZoomStateTR); }},
      {kTypeZoomStackTR, [] { return static_cast<TagRef*>(new ZoomStackTR); }},
  };
  return *table;
}

bool between(ULONG id, ULONG first, ULONG last) { return id >= first && id <= last; }

}  // namespace

bool TypeIdInUse(ULONG id) {
  switch (id) {
    case kTypeTagRef: case kTypeNVectorChar: case kTypeNVectorUChar: case kTypeNVectorShort:
    case kTypeNVectorUShort: case kTypeNVectorInt: case kTypeNVectorUInt: case kTypeNVectorFloat:
    case kTypeNVectorDouble: case kTypeNStringChar: case kTypeNStringWChar: case kTypeNMark:
    case kTypeTransformOptionsTR: case kTypeStoredModelExtra: case kTypeSubsetTR: case kTypeRunOptionsExtra:
    case kTypeDataCert: case kTypeCharBuff: case kTypeSizedArrayUInt: case kTypeAxisInfoTR:
    case kTypeViewFlagsTR: case kTypeStackTR: case kTypeZoomStateTR: case kTypeZoomStackTR:
    case kTypeClusterTR:
      return true;
    default:
      // Ids handed out in blocks are tested by range, both ends included: 1004 lies in 1002..1005
      // and is in use, while 1006 matches no case and no range and is free.
      return between(id, kTypeFirstStoredModel, kTypeLastStoredModel) ||
             between(id, kTypeFirstRunOptions, kTypeLastRunOptions) ||
             between(id, kTypeViewDataTR, kTypeFileDlgLoadMulti) ||
             between(id, kTypeFirstAlgResTR, kTypeLastAlgResTR);
  }
}

bool RegisterTagRefType(ULONG id, TagRefMaker maker) {
  // Refusing null here lets CreateTagRefByType call what it finds without a test.
  if (!maker) return false;
  makers()[id] = maker;
  return true;
}

TagRef* CreateTagRefByType(ULONG id) {
  // find rather than operator[], which would insert a null maker for an unknown id.
  auto found = makers().find(id);
  return found == makers().end() ? nullptr : found->second();
}
