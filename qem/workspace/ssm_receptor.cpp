/*
 * Keeps the stored "Variable" and "Sample" bitmaps matching the main table when data is merged in.
 * Subscribe registers for the merge verb, Receive passes its payload to mergeData, and mergeData
 * reads the old and new sizes from it and edits each matching bitmap in place. Bits stand for
 * full-table positions, so bitmaps must grow and shift with the table or they would mark the wrong
 * columns.
 */
#include "qem/workspace/ssm_receptor.h"

#include <cstring>

#include "qem/views/mv_selection.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/selection_set_manager.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/merging.h"
#include "velmar/errors/error_manager.h"

namespace {

// The merged-in columns sit at the end of each block, so the old class and Y bits move right by
// what the blocks before them grew; the new places start selected.
void adaptVariables(DataBitmap* b, const ULONG old[3], const ULONG now[3]) {
  b->Resize(now[0] + now[1] + now[2], true);
  ULONG base = b->GetBaseIndex();
  // The offsets below count from 0, so the bitmap's own base is put aside and restored at the end.
  b->SetBaseIndex(0);
  bool xChanged = old[0] != now[0], cChanged = old[1] != now[1];
  // Y moves before class, since class bits sliding right could land on Y bits not yet moved. From
  // sizes 3, 1, 2 to 5, 2, 2, Y bits 4 to 5 go to 7 to 8, then class bit 3 goes to 5.
  if (old[2] && (xChanged || cChanged)) {
    ULONG first = old[0] + old[1];
    b->Slide(first, first + old[2] - 1, static_cast<int>(now[0] + now[1]) - static_cast<int>(first));
  }
  if (old[1] && xChanged) b->Slide(old[0], old[0] + old[1] - 1, static_cast<int>(now[0]) - static_cast<int>(old[0]));
  b->SetBaseIndex(base);
}

}  // namespace

void SSMReceptor::Subscribe(CentralBroadcastFacility* hub) {
  BroadcastReceptor::Subscribe(hub);
  if (hub) hub->Subscribe(BCV_DATA_MERGED, this);
}

ULONG SSMReceptor::Receive(BROADCAST_VERB verb, RefClass* payload) {
  if (verb == BCV_GENERAL) return 1;
  if (verb == BCV_DATA_MERGED) mergeData(payload);
  return 0;
}

void SSMReceptor::mergeData(RefClass* payload) {
  Merging* merge = dynamic_cast<Merging*>(payload);
  if (!merge) {
    err_Declare("SSMReceptor::MergeData {missing pInfo}", ERR_ERROR, kCentralDataError, 0);
    return;
  }
  if (!selections_) return;
  ULONG old[3] = {}, oldSamples = 0;
  merge->GetOldDataParams(old[0], old[1], old[2], oldSamples);
  ULONG now[3] = {old[0], old[1], old[2]}, samples = oldSamples;
  merge->GetNewDataParams(now[0], now[1], now[2], samples);
  for (MvSelection* s = selections_->Begin(true); s; s = selections_->Next()) {
    DataBitmap* b = dynamic_cast<DataBitmap*>(s->GetSelection());
    const char* name = s->GetName();
    // Selections that hold something other than a bitmap are passed over; the loop goes on so that
    // End is reached.
    if (!b || !name) continue;
    if (std::strcmp(name, kVariableSelection) == 0) adaptVariables(b, old, now);
    else if (std::strcmp(name, kSampleSelection) == 0) b->Resize(samples, true);
  }
  selections_->End();
}
