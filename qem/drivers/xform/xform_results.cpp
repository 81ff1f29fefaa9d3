/*
 * Writes and reads the byte archive of a transform result and counts what an exclusion set leaves
 * in. Archive lays a head of three ULONGs, an optional folder name and the base class's block end
 * to end, and Restore walks the same layout. Both need a record to be held and give up at once
 * without one.
 */
#include "qem/drivers/xform/xform_results.h"

#include <algorithm>
#include <cstring>

#include "qem/library/library_state.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr const char* kRestoreSource = "XFormAlgRes::Restore";

void put(unsigned char* block, ULONG at, ULONG value) { std::memcpy(block + at, &value, sizeof value); }

ULONG get(const uint8_t* block, size_t at) {
  ULONG value;
  std::memcpy(&value, block + at, sizeof value);
  return value;
}

}  // namespace

bool IncludedCountsOf(ULONG hXcl, ULONG& xVars, ULONG& samples) {
  CentralData* data = qemLibraryState().centralData;
  xVars = data ? data->GetNumIndepVars() : 0;
  samples = data ? data->GetNumSamples() : 0;
  Exclude* set = hXcl == kNoXclHandle ? nullptr : qemXSMGet(hXcl);
  if (!set) return false;
  if (DataBitmap* cols = set->GetColBitmap(); cols && xVars) {
    // Set bits mark what is excluded. With base 1 and 10 variables the range is 1 to 10, and 3 set
    // bits leave 7. The min keeps the unsigned subtraction from wrapping below zero.
    ULONG base = cols->GetBaseIndex();
    xVars -= std::min(xVars, cols->TotalRangeSet(base, base + xVars - 1));
  }
  if (DataBitmap* rows = set->GetRowBitmap()) samples -= std::min(samples, rows->TotalSet());
  return true;
}

XFormAlgRes::XFormAlgRes(XfmResTR* record) : BaseRes(record) {
  if (!record) HoldRecord(new XfmResTR);
}

XFormAlgRes::~XFormAlgRes() = default;

unsigned char* XFormAlgRes::Archive(ULONG& size) {
  if (!GetAlgResTR()) return nullptr;
  ULONG xVars = 0, samples = 0;
  IncludedCountsOf(GetHXcl(), xVars, samples);
  ULONG baseSize = 0;
  unsigned char* base = BaseRes::Archive(baseSize);
  if (!base) return nullptr;
  MvName* folder = OMFolderName_GenRef();
  const char* text = folder ? folder->Text() : "";
  // The terminating zero is counted, so "ab" takes 3 bytes and the base block starts at 15; an
  // empty name takes none and the base block starts at 12.
  const ULONG n = text[0] ? static_cast<ULONG>(std::strlen(text)) + 1 : 0;
  const ULONG total = kHeadBytes + n + baseSize;
  auto* block = static_cast<unsigned char*>(i_malloc0(total, 0));
  if (block) {
    put(block, 0, total);
    put(block, 4, xVars);
    put(block, 8, samples);
    std::memcpy(block + kHeadBytes, text, n);
    std::memcpy(block + kHeadBytes + n, base, baseSize);
    size = total;
  }
  // The base block has been copied by now, and it is freed even when the allocation failed. In
  // that case size keeps the caller's value.
  i_free(base);
  if (folder) folder->Release();
  return block;
}

unsigned char* XFormAlgRes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

// The name is absent exactly when the base block, which begins with its own size and runs to the
// end of the archive, starts right after the head.
bool XFormAlgRes::Restore(BoundedReader& in) {
  if (!GetAlgResTR()) return false;
  if (in.Left() < kHeadBytes) return RefuseArchive(kRestoreSource, "The result archive is shorter than its head.");
  const uint8_t* b = in.pos;
  const size_t total = get(b, 0);
  if (total < kHeadBytes || total > in.Left())
    return RefuseArchive(kRestoreSource, "The result archive is not as long as it says.");
  const uint8_t* name = b + kHeadBytes;
  const size_t after = total - kHeadBytes;
  const uint8_t* rest = name;
  // With a total of 112, 100 bytes follow the head; if the first four of them read 100, they open
  // the base block and there is no name.
  if (!(after >= 4 && get(name, 0) == after)) {
    const void* end = std::memchr(name, 0, after);
    if (!end) return RefuseArchive(kRestoreSource, "The folder name of the result is not terminated.");
    OMFolderName_Share(new MvName(reinterpret_cast<const char*>(name), 0));
    rest = static_cast<const uint8_t*>(end) + 1;
  }
  BoundedReader base(rest, static_cast<size_t>(b + total - rest));
  if (!BaseRes::Restore(base)) {
    err_PostMessage("XFormAlgRes BaseRes Restore failure.");
    DropRecord();
    return false;
  }
  // The caller's reader is advanced only here, so no failing path above moves it.
  in.pos = base.pos;
  return true;
}
