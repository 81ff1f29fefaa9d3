/*
 * Cuts blocks, bitmaps and names out of the central table for callers elsewhere in the workspace.
 * Table columns run independent, class, then dependent variables, so a block is found from the
 * variable counts alone. A set bit in an exclusion bitmap leaves its row or column out, and
 * qemPositionIncluded and qemIncludedPositions turn that into positions to read. The generators
 * fetch the table anew on each call and answer null without one. Fresh bitmaps are handed over
 * without a reference added here, which is why error paths delete them directly.
 */
#include "qem/workspace/driver_block_functions.h"

#include <string>
#include <vector>

#include "qem/workspace/block_cut.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_vector_float.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// The first column (1-based) and the count of a block.
void blockRange(CentralData* t, BlockKind kind, ULONG& first, ULONG& count) {
  // With 5 independent and 2 class variables, X starts at column 1, the class block at 6 and Y at
  // 8.
  ULONG x = t->GetNumIndepVars(), c = t->GetNumClassVars();
  first = kind == BLOCK_X ? 1 : kind == BLOCK_CLASS ? x + 1 : x + c + 1;
  count = kind == BLOCK_X ? x : kind == BLOCK_CLASS ? c : t->GetNumDepVars();
}

// Bits are counted from 1. A bitmap that reports another size than asked is deleted, so callers
// may index 1 to n without checking again.
DataBitmap* newBitmap(ULONG n, bool value, const char* source) {
  DataBitmap* b = new DataBitmap(n, value, 1);
  if (NoMemoryFor(b, source)) return nullptr;
  if (b->NumBits() != n) {
    delete b;
    return nullptr;
  }
  return b;
}

}  // namespace

Matrix* qemGenIncludedCBlock(ULONG xclHandle) {
  CentralData* t = qemCentralTable();
  Matrix* data = t ? t->GetMatrix() : nullptr;
  if (!data || t->GetNumClassVars() == 0) return nullptr;
  // Both ends are inclusive: 5 independent and 2 class variables give columns 6 and 7.
  ULONG first = t->GetNumIndepVars() + 1, last = first + t->GetNumClassVars() - 1;
  std::vector<ULONG> cols;
  for (ULONG k = first; k <= last; ++k) cols.push_back(k);
  std::vector<ULONG> rows = qemIncludedPositions(qemXSMRowBitmap(xclHandle), 1, t->GetNumSamples());
  return qemCutMatrix(data, cols, rows);
}

NVectorFloat* qemGenBlockTR(BlockKind kind) {
  CentralData* t = qemCentralTable();
  Matrix* data = t ? t->GetMatrix() : nullptr;
  if (!data) return nullptr;
  ULONG first = 0, count = 0, samples = t->GetNumSamples();
  blockRange(t, kind, first, count);
  if (count == 0 || samples == 0) return nullptr;
  void* before = err_IsError();
  NVectorFloat* record = new NVectorFloat(2, count, samples);
  if (NoMemoryFor(record, "qemGenBlockTR")) return nullptr;
  float* cells = record->m_pData ? reinterpret_cast<float*>(record->m_pData) : nullptr;
  // The loop writes exactly count * samples cells, so nothing is copied unless the record has that
  // many elements.
  if (cells && record->NumElements() == count * samples) {
    // Storage is row-major with the sample index fastest: record row r is one table column.
    for (ULONG r = 0; r < count; ++r) {
      // Column counts from 0 while first counts from 1. For a class block starting at column 6,
      // record row 0 reads column index 5; with 100 samples, record row 1 starts at cell 100.
      MatrixColumn from = data->Column(first - 1 + r);
      float* to = cells + static_cast<size_t>(r) * samples;
      for (ULONG s = 0; s < samples; ++s) to[s] = from[s];
    }
  }
  // Only what making the record declared counts: an older warning is its caller's.
  if (!cells || err_IsError() != before) {
    delete record;
    return nullptr;
  }
  return record;
}

NVectorFloat* qemGenXBlockTR() { return qemGenBlockTR(BLOCK_X); }

NVectorFloat* qemGenCBlockTR() { return qemGenBlockTR(BLOCK_CLASS); }

NVectorFloat* qemGenYBlockTR() { return qemGenBlockTR(BLOCK_Y); }

// Class variable n counts from 1 and sits at column x + n, so with 5 independent variables n = 2
// reads column 7. Values match by exact float equality, without tolerance, so the caller must pass
// the class value just as the table stores it.
DataBitmap* qemGenClassBitmap(ULONG n, float value) {
  CentralData* t = qemCentralTable();
  if (!t || !t->GetMatrix() || t->GetNumClassVars() == 0 || n == 0 || n > t->GetNumClassVars()) return nullptr;
  ULONG samples = t->GetNumSamples(), col = t->GetNumIndepVars() + n;
  DataBitmap* rows = newBitmap(samples, false, "qemGenClassBitmap");
  if (!rows) return nullptr;
  Matrix* data = t->GetMatrix();
  for (ULONG r = 1; r <= samples; ++r)
    if (data->Get(col, r) == value) rows->SetBit(r, true);
  return rows;
}

// Counts the class rows that stay in once the given bitmap is applied. The answer 0 means that no
// such row is left, so callers must tell it apart from the negative failure value. The temporary
// class bitmap gets a reference here so that the closing Release gives it up.
LONG qemCountClassRowsOutside(DataBitmap* rows, ULONG n, float value) {
  DataBitmap* members = qemGenClassBitmap(n, value);
  if (!members) return -1;
  members->AddRef();
  LONG left = 0;
  for (ULONG r = 1; r <= members->NumBits(); ++r)
    if (members->TestBit(r) && qemPositionIncluded(rows, r)) ++left;
  members->Release();
  return left;
}

// The argument stays as it was, since only the copy grows. A bitmap of 8 bits in a table of 10
// variables gains bits 9 and 10 clear, so those variables count as included; a longer one keeps
// its length.
DataBitmap* qemGenWidenedColBitmap(DataBitmap* cols) {
  CentralData* t = qemCentralTable();
  if (!cols || !t) return nullptr;
  DataBitmap* wide = new DataBitmap(*cols);
  if (NoMemoryFor(wide, "qemGenWidenedColBitmap")) return nullptr;
  if (wide->NumBits() < t->GetNumVars() && !wide->Resize(t->GetNumVars(), false)) {
    delete wide;
    return nullptr;
  }
  return wide;
}

namespace {

// The selection at its original positions over n places: bit k of the selection goes to the
// place the map's k-th value names.
DataBitmap* layOut(DataBitmap* selection, Vector* map, ULONG n) {
  // If bit 2 of the selection is set and the map's second value is 7, bit 7 is set here. Map
  // values below 1 or above n are skipped, which keeps SetBit within the bitmap.
  DataBitmap* laid = newBitmap(n, false, "qemGenFullSelectionBitmap");
  if (!laid) return nullptr;
  for (ULONG k = 1; k <= map->Size(); ++k) {
    float at = map->Get(k);
    if (at >= 1 && at <= n && !qemPositionIncluded(selection, k)) laid->SetBit(static_cast<ULONG>(at), true);
  }
  return laid;
}

}  // namespace

// The selection has one bit per position the exclusion leaves in, so its own counter moves only on
// those. With n = 5, position 2 excluded and selection bits 1 and 3 set, positions 1, 3, 4 and 5
// take bits 1 to 4, and the result has bits 1 and 4 set. For columns with a map, the laid-out
// bitmap is read in place of the selection.
DataBitmap* qemGenFullSelectionBitmap(DataBitmap* exclusion, DataBitmap* selection, Vector* indexMap, bool rows) {
  CentralData* t = qemCentralTable();
  if (!t || !selection) return nullptr;
  ULONG n = rows ? t->GetNumSamples() : t->GetNumVars();
  DataBitmap* laid = indexMap ? layOut(selection, indexMap, n) : nullptr;
  if (indexMap && !laid) return nullptr;
  if (laid && rows) return laid;
  DataBitmap* source = laid ? laid : selection;
  DataBitmap* full = newBitmap(n, false, "qemGenFullSelectionBitmap");
  for (ULONG k = 1, next = 1; full && k <= n; ++k) {
    if (!qemPositionIncluded(exclusion, k)) continue;
    if (!qemPositionIncluded(source, next++)) full->SetBit(k, true);
  }
  // The layout is only a working copy on this path; the rows case has already returned it to the
  // caller.
  delete laid;
  return full;
}

// Starts with every column hidden and clears the bit of those that may be shown. A column whose
// bit in the cached map is clear holds no missing value and needs no scan. Others are scanned over
// the set's included rows only: a column whose one missing value lies in excluded row 7 is still
// shown.
DataBitmap* qemGenHiddenColBitmap(ULONG xclHandle) {
  CentralData* t = qemCentralTable();
  Matrix* data = t ? t->GetMatrix() : nullptr;
  if (!data) return nullptr;
  ULONG vars = t->GetNumVars();
  DataBitmap* hidden = newBitmap(vars, true, "qemGenHiddenColBitmap");
  DataBitmap* empties = t->EmptiesColumn();
  DataBitmap* cols = qemXSMColBitmap(xclHandle);
  std::vector<ULONG> rows = qemIncludedPositions(qemXSMRowBitmap(xclHandle), 1, t->GetNumSamples());
  for (ULONG c = 1; hidden && c <= vars; ++c) {
    if (!qemPositionIncluded(cols, c)) continue;
    bool shown = qemPositionIncluded(empties, c);
    if (!shown) {
      MatrixColumn cells = data->Column(c - 1);
      shown = true;
      for (ULONG r : rows)
        if (cells[r - 1] == kMissingValue) {
          shown = false;
          break;
        }
    }
    if (shown) hidden->SetBit(c, false);
  }
  return hidden;
}

// Both counts are zeroed before the set is looked up, so a caller that ignores a false answer
// still reads 0. Either pointer may be null when that count is not wanted.
bool qemXSMIncludedCounts(ULONG xclHandle, ULONG* cols, ULONG* rows) {
  if (cols) *cols = 0;
  if (rows) *rows = 0;
  if (!qemXSMGet(xclHandle)) return false;
  DataBitmap* c = qemXSMColBitmap(xclHandle);
  DataBitmap* r = qemXSMRowBitmap(xclHandle);
  if (cols && c) *cols = c->TotalUnset();
  if (rows && r) *rows = r->TotalUnset();
  return true;
}

ULONG qemFirstXColumn() { return 1; }

DataBitmap* qemEmptiesColumn() {
  CentralData* t = qemCentralTable();
  return t ? t->EmptiesColumn() : nullptr;
}

DataBitmap* qemEmptiesRow() {
  CentralData* t = qemCentralTable();
  return t ? t->EmptiesRow() : nullptr;
}

void qemEmptiesColumnInvalidate() {
  if (CentralData* t = qemCentralTable()) t->InvalidateEmpties();
}

// A null text leaves just the number part, such as "#3:" for n = 3.
bool qemSetNumberedName(MvName* name, const char* text, ULONG n) {
  if (!name) return false;
  std::string s = "#" + std::to_string(n) + ":" + (text ? text : "");
  return name->Set(s.c_str());
}

// For the text "A:B;C" and the name "N", kind 1 gives "A:N;C" and kind 2 gives "N:B;C".
MvName* qemComposeName(const char* text, const char* name, ULONG kind) {
  if (kind != 1 && kind != 2) return nullptr;
  std::string s = text ? text : "", own = name ? name : "";
  size_t colon = s.find(':'), semi = s.find(';'), lastSemi = s.rfind(';');
  std::string composed;
  if (kind == 1) {
    // A separator that is not found has the greatest position value, so the minimum ignores it;
    // with neither present, the whole text is the first part.
    composed = s.substr(0, std::min(colon, semi)) + ":" + own;
  } else {
    size_t from = colon == std::string::npos ? s.size() : colon + 1;
    // A last semicolon before the start of the middle part is passed over, as to - from would
    // otherwise wrap around.
    size_t to = lastSemi == std::string::npos || lastSemi < from ? s.size() : lastSemi;
    composed = own + ":" + s.substr(from, to - from);
  }
  if (semi != std::string::npos) composed += ";" + s.substr(semi + 1);
  MvName* out = new MvName(composed.c_str(), 0);
  NoMemoryFor(out, "qemComposeName");
  return out;
}
