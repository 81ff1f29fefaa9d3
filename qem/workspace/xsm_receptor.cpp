/*
 * Responds to broadcasts about the main table by rebuilding the exclusion bitmaps of all sets, in
 * which a set bit marks an excluded row or column. Receive picks a handler by verb; a handler that
 * changes shape gathers the bitmaps of one kind, copies each into a plain vector counted from 0,
 * works out the new bits there and writes the whole bitmap back. Delete and insert maps are
 * indexed by old position, while a reorder map is indexed by new position. Removing a result
 * touches no bitmap and goes straight to the set that owns it.
 */
#include "qem/workspace/xsm_receptor.h"

#include <string>

#include "qem/workspace/central_data.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/xcl_set_manager.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/mapping.h"
#include "velmar/data/merging.h"
#include "velmar/errors/error_manager.h"

namespace {

// Returns false so that a handler can report and give up in one statement; the source text comes
// out like XSMReceptor::DeleteCols {missing pInfo}.
bool fail(const char* operation, const char* what) {
  std::string source = std::string("XSMReceptor::") + operation + " {" + what + "}";
  err_Declare(source.c_str(), ERR_ERROR, kCentralDataError, 0);
  return false;
}

std::vector<ULONG> entries(Mapping& map) {
  std::vector<ULONG> out(map.GetCount());
  // Takes the map's base index off, so out[k] belongs to the k-th position counted from 0.
  for (ULONG k = 0; k < map.GetCount(); ++k) out[k] = map[static_cast<ULONG>(map.GetBaseIndex()) + k];
  return out;
}

std::vector<bool> bitsOf(DataBitmap& b) {
  std::vector<bool> bits(b.NumBits());
  for (ULONG k = 0; k < bits.size(); ++k) bits[k] = b.TestBit(b.GetBaseIndex() + k);
  return bits;
}

void setBits(DataBitmap& b, const std::vector<bool>& bits) {
  // The fill value does not matter, because the loop below writes each bit of the new length.
  b.Resize(static_cast<UINT>(bits.size()), false);
  for (ULONG k = 0; k < bits.size(); ++k) b.SetBit(b.GetBaseIndex() + k, bits[k]);
}

}  // namespace

void XSMReceptor::Subscribe(CentralBroadcastFacility* hub) {
  // The base class is told of a null hub too; only the verb subscriptions need a real one.
  BroadcastReceptor::Subscribe(hub);
  if (!hub) return;
  for (BROADCAST_VERB verb : {BCV_DATA_CREATED, BCV_COLUMNS_DELETED, BCV_COLUMNS_INSERTED, BCV_COLUMNS_REORDERED,
                              BCV_ROWS_DELETED, BCV_ROWS_INSERTED, BCV_ROWS_REORDERED, BCV_DATA_MERGED,
                              BCV_RESULT_REMOVED})
    hub->Subscribe(verb, this);
}

ULONG XSMReceptor::Receive(BROADCAST_VERB verb, RefClass* payload) {
  // Null for a payload of another kind; the creation, merge and result branches use payload itself
  // instead.
  Mapping* map = dynamic_cast<Mapping*>(payload);
  switch (verb) {
    case BCV_GENERAL: return 1;
    case BCV_COLUMNS_DELETED: return deleteBits(map, true);
    case BCV_ROWS_DELETED: return deleteBits(map, false);
    case BCV_COLUMNS_INSERTED: return insertBits(map, true);
    case BCV_ROWS_INSERTED: return insertBits(map, false);
    // Answers 1 even if no bitmap changed, whereas delete and insert pass their own result on.
    case BCV_COLUMNS_REORDERED: reorderBits(map, true); return 1;
    case BCV_ROWS_REORDERED: reorderBits(map, false); return 1;
    case BCV_DATA_CREATED: return createData(payload);
    case BCV_DATA_MERGED: mergeData(payload); return 1;
    case BCV_RESULT_REMOVED: return removeResult(payload);
    default: return 0;
  }
}

std::vector<DataBitmap*> XSMReceptor::bitmaps(bool columns) const {
  std::vector<DataBitmap*> out;
  if (!sets_) return out;
  // Sets without a bitmap of this kind are left out. The walk is closed with End before a caller
  // changes anything.
  for (Exclude* set = sets_->Begin(true); set; set = sets_->Next())
    if (DataBitmap* b = columns ? set->GetColBitmap() : set->GetRowBitmap()) out.push_back(b);
  sets_->End();
  return out;
}

bool XSMReceptor::deleteBits(Mapping* map, bool columns) {
  const char* op = columns ? "DeleteCols" : "DeleteRows";
  if (!map) return fail(op, "missing pInfo");
  std::vector<DataBitmap*> all = bitmaps(columns);
  // Sizes are checked in a separate pass, so a mismatch in a later set cannot leave earlier sets
  // already shortened.
  for (DataBitmap* b : all)
    if (b->NumBits() != map->GetCount()) return fail(op, "bitmap/map size missmatch");
  std::vector<ULONG> pos = entries(*map);
  for (DataBitmap* b : all) {
    std::vector<bool> old = bitsOf(*b), kept;
    // Survivors close up in their old order: bits 1,0,1 with the middle entry dropped become 1,1.
    for (size_t i = 0; i < pos.size(); ++i)
      if (pos[i] != kMappingDropped) kept.push_back(old[i]);
    setBits(*b, kept);
  }
  return true;
}

// New places start excluded in every set: a column no one has looked at joins no analysis.
bool XSMReceptor::insertBits(Mapping* map, bool columns) {
  const char* op = columns ? "InsertCols" : "InsertRows";
  if (!map) return fail(op, "missing pInfo");
  std::vector<DataBitmap*> all = bitmaps(columns);
  std::vector<ULONG> pos = entries(*map);
  for (DataBitmap* b : all) {
    ULONG old = b->NumBits();
    // One entry more than the bitmap has bits means places were added at the end; that last entry
    // is the new total. It must differ from the last old place, or the map is refused.
    bool append = pos.size() == old + 1;
    ULONG appended = append ? (old == 0 ? pos.back() : pos.back() - pos[old - 1]) : 0;
    if (pos.size() != old && appended == 0) return fail(op, "bitmap/map size missmatch");
  }
  for (DataBitmap* b : all) {
    std::vector<bool> old = bitsOf(*b);
    std::vector<ULONG> places(pos.begin(), pos.begin() + old.size());
    // Old places count from 1 and must ascend, since the last one gives the new length. Three bits
    // with map 1,3,4 give four bits with place 2 excluded; map 1,3,4,6 gives six, with 2, 5 and 6
    // excluded.
    ULONG count = places.empty() ? 0 : places.back();
    if (pos.size() == old.size() + 1) count = pos.back() > count ? pos.back() : count;
    std::vector<bool> bits(count, true);
    for (size_t i = 0; i < old.size(); ++i) bits[places[i] - 1] = old[i];
    setBits(*b, bits);
  }
  return true;
}

bool XSMReceptor::reorderBits(Mapping* map, bool columns) {
  if (!map) return false;
  std::vector<ULONG> from = entries(*map);
  for (DataBitmap* b : bitmaps(columns)) {
    // A bitmap of another length is passed over without an error, and the other sets are still
    // reordered.
    if (b->NumBits() != from.size()) continue;
    std::vector<bool> old = bitsOf(*b), bits(from.size());
    bool valid = true;
    for (size_t j = 0; j < from.size(); ++j) {
      // Each entry names the old place, from 1, that moves to j: 3,1,2 turns bits a,b,c into
      // c,a,b. An entry out of range leaves this bitmap as it was.
      if (from[j] == 0 || from[j] > old.size()) valid = false;
      else bits[j] = old[from[j] - 1];
    }
    if (valid) setBits(*b, bits);
  }
  return true;
}

bool XSMReceptor::createData(RefClass* payload) {
  DataInfo* info = dynamic_cast<DataInfo*>(payload);
  if (!info) return fail("CreateData", "missing pInfo");
  // A new table starts with nothing excluded, whatever the bitmaps held before.
  for (DataBitmap* b : bitmaps(true)) setBits(*b, std::vector<bool>(info->NumTotalVars(), false));
  for (DataBitmap* b : bitmaps(false)) setBits(*b, std::vector<bool>(info->GetNumSamples(), false));
  return true;
}

bool XSMReceptor::mergeData(RefClass* payload) {
  Merging* merge = dynamic_cast<Merging*>(payload);
  if (!merge) return fail("MergeData", "missing pInfo");
  ULONG ox, oc, oy, os, nx = 0, nc = 0, ny = 0, ns = 0;
  merge->GetOldDataParams(ox, oc, oy, os);
  merge->GetNewDataParams(nx, nc, ny, ns);
  for (DataBitmap* b : bitmaps(true)) {
    std::vector<bool> old = bitsOf(*b), bits(nx + nc + ny, true);
    // Columns lie in three consecutive blocks, and each old block moves to the start of its new
    // one. Old counts 2,1,1 and new counts 3,1,2 send old columns 0,1,2,3 to 0,1,3,4; columns 2
    // and 5 stay excluded.
    ULONG from[3] = {0, ox, ox + oc}, to[3] = {0, nx, nx + nc}, count[3] = {ox, oc, oy};
    for (int k = 0; k < 3; ++k)
      for (ULONG i = 0; i < count[k] && from[k] + i < old.size() && to[k] + i < bits.size(); ++i)
        bits[to[k] + i] = old[from[k] + i];
    setBits(*b, bits);
  }
  for (DataBitmap* b : bitmaps(false)) {
    std::vector<bool> bits = bitsOf(*b);
    // Rows keep their positions; those added at the end start excluded.
    bits.resize(ns, true);
    setBits(*b, bits);
  }
  return true;
}

bool XSMReceptor::removeResult(RefClass* payload) {
  Datum* root = dynamic_cast<Datum*>(payload);
  if (!root || !sets_) return false;
  Exclude* owner = sets_->FindAlgResult(root->GetHandle());
  return owner && owner->RemoveAlgRes(root->GetHandle());
}
