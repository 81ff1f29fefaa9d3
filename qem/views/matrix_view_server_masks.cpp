// The bitmaps that decide which columns and rows of the plot data exist and which of them show.
// Set bits leave a position out.
#include "qem/views/matrix_view_server.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// Positions count from 0 whatever the bitmap's base index: with base 1, position 0 is index 1. An
// index that IsBit refuses reads as clear.
bool bitAt(DataBitmap* bits, ULONG position) {
  ULONG i = bits->GetBaseIndex() + position;
  return bits->IsBit(i) && bits->TestBit(i);
}

void putAt(DataBitmap* bits, ULONG position) { bits->SetBit(bits->GetBaseIndex() + position, true); }

DataBitmap* copyOf(DataBitmap* bits) { return bits ? new DataBitmap(*bits) : nullptr; }

// Drops a bitmap nobody holds.
void drop(DataBitmap* bits) {
  if (bits) bits->Shake();
}

// A copy resized to the independent variables; null when that fails.
DataBitmap* resizedToIndependent(DataBitmap* bits) {
  // Works on the bitmap passed in and drops it on failure, so the caller must go on with the
  // answer and not with the old pointer.
  if (bits && !bits->Resize(qemGetNumIndepVars(), false)) {
    drop(bits);
    return nullptr;
  }
  return bits;
}

// A bitmap the view answers with one reference for the caller.
struct Taken {
  // Takes over the reference the view has already counted, so there is no AddRef here and one
  // Release on every way out.
  explicit Taken(DataBitmap* bits) : p(bits) {}
  ~Taken() {
    if (p) p->Release();
  }
  Taken(const Taken&) = delete;
  Taken& operator=(const Taken&) = delete;
  DataBitmap* p;
};

}  // namespace

// Bits are matched by position, not by index: with a based at 1 and b at 0, index 3 of b sets
// index 4 of the result. Bits of b beyond the length of a are dropped.
DataBitmap* MatrixViewServer::UniteBitmaps(DataBitmap* a, DataBitmap* b) {
  if (!a) return copyOf(b);
  if (!b) return copyOf(a);
  auto* u = new DataBitmap(a->NumBits(), false, a->GetBaseIndex());
  for (ULONG p = 0; p < a->NumBits(); ++p)
    if (bitAt(a, p) || (p < b->NumBits() && bitAt(b, p))) putAt(u, p);
  return u;
}

// With full = 0 1 0 0 1 and shown = 0 1 1, the three shown bits belong to positions 0, 2 and 3,
// the clear ones in full. The last two are set, which gives 0 1 1 1 1.
DataBitmap* MatrixViewServer::SpreadBitmap(DataBitmap* shown, DataBitmap* full) {
  if (!full) return copyOf(shown);
  DataBitmap* result = copyOf(full);
  if (!shown) return result;
  if (shown->NumBits() < full->NumBits()) {
    ULONG f = 0, n = full->NumBits();
    for (ULONG s = 0; s < shown->NumBits(); ++s, ++f) {
      while (f < n && bitAt(full, f)) ++f;
      if (f >= n) break;
      if (bitAt(shown, s)) putAt(result, f);
    }
    return result;
  }
  // A shown mask at least as long as full is taken as already laid out over all positions, so
  // nothing is spread.
  if (!result->Copy(shown)) {
    drop(result);
    return nullptr;
  }
  return result;
}

DataBitmap* MatrixViewServer::GenSampleMask() {
  DataBitmap* excluded = qemXSMRowBitmap(GetHEXCLUDE());
  ULONG base = excluded ? excluded->GetBaseIndex() : 1;
  auto* mask = new DataBitmap(qemGetNumSamples(), false, base);
  Vector* map = GetSampleMap();
  if (map) {
    // With a sample map everything starts left out and only the listed samples are cleared; the
    // exclusion bitmap then supplies just the index base. Sample 5 clears index 5 with base 1 and
    // index 4 with base 0.
    mask->SetAll();
    for (ULONG k = 1; k <= map->Size(); ++k) {
      float s = map->Get(k);
      // Entries below 1 name no sample and are passed over.
      if (s >= 1) mask->ClearBit(static_cast<ULONG>(s) + base - 1);
    }
    return mask;
  }
  DataBitmap* copy = UniteBitmaps(mask, excluded);
  drop(mask);
  return copy;
}

// The answer is null both for an unknown type and when there are no column exclusions to copy, so
// callers must accept null as no mask.
DataBitmap* MatrixViewServer::GenTypeMask(Matrix* data, ULONG type, ULONG ownCount) {
  switch (type) {
    case LNT_Own: return data ? new DataBitmap(ownCount, false, 1) : nullptr;
    case LNT_Samples: return GenSampleMask();
    case LNT_Variables: return resizedToIndependent(copyOf(qemXSMColBitmap(GetHEXCLUDE())));
    default: return nullptr;
  }
}

DataBitmap* MatrixViewServer::GenColumnMask(Matrix* data) {
  ViewInfo* view = ViewInfoRef();
  // In the original-data view every column exists, so this mask is all clear. The exclusions come
  // in through GenCurveColumnMask instead, which hides the columns without removing them.
  if (ShowsOriginalData())
    return new DataBitmap(IndependentOnly() ? qemGetNumIndepVars() : qemGetNumVariables(), false, 1);
  if (!view) return nullptr;
  return GenTypeMask(data, view->NamesTypeX(), data ? data->GetCols() : 0);
}

DataBitmap* MatrixViewServer::GenRowMask(Matrix* data) {
  ViewInfo* view = ViewInfoRef();
  if (ShowsOriginalData()) return new DataBitmap(qemGetNumSamples(), false, 1);
  if (!view) return nullptr;
  return GenTypeMask(data, view->NamesTypeY(), data ? data->GetRows() : 0);
}

DataBitmap* MatrixViewServer::GenCurveColumnMask() {
  ViewInfo* view = ViewInfoRef();
  if (!view) return nullptr;
  Taken shown(GetViewID() == 2 ? view->TracesShownCompS_GenRef() : view->ExclusionsCurveColGenRef());
  ULONG type = view->NamesTypeX();
  // Outside the original-data view the view's bits are used as they stand, with no spreading over
  // excluded positions.
  if (!ShowsOriginalData() || type == LNT_Own) return copyOf(shown.p);
  if (type == LNT_Samples) {
    DataBitmap* samples = GenSampleMask();
    DataBitmap* spread = SpreadBitmap(shown.p, samples);
    drop(samples);
    return spread;
  }
  if (type != LNT_Variables) return nullptr;
  ULONG h = GetHEXCLUDE();
  DataBitmap* full = copyOf(qemXSMColBitmap(h));
  if (!full) return nullptr;
  // Hidden columns are added to the exclusions before spreading, so the view's bits are counted
  // past them too. With independent variables only, this step is left out and the result is
  // resized at the end.
  if (!IndependentOnly()) {
    DataBitmap* hidden = qemGenHiddenColBitmap(h);
    DataBitmap* united = UniteBitmaps(full, hidden);
    drop(hidden);
    drop(full);
    full = united;
  }
  DataBitmap* spread = SpreadBitmap(shown.p, full);
  drop(full);
  return IndependentOnly() ? resizedToIndependent(spread) : spread;
}

DataBitmap* MatrixViewServer::GenCurveRowMask() {
  ViewInfo* view = ViewInfoRef();
  if (!view) return nullptr;
  Taken shown(view->ExclusionsCurveRowGenRef());
  ULONG type = view->NamesTypeY();
  if (!ShowsOriginalData() || type == LNT_Own) return copyOf(shown.p);
  if (type == LNT_Samples) {
    DataBitmap* samples = GenSampleMask();
    DataBitmap* spread = SpreadBitmap(shown.p, samples);
    drop(samples);
    return spread;
  }
  if (type != LNT_Variables) return nullptr;
  // Without column exclusions the spread is a plain copy of the view's bits. Either way the rows
  // end up as long as the independent variables.
  DataBitmap* columns = copyOf(qemXSMColBitmap(GetHEXCLUDE()));
  DataBitmap* spread = SpreadBitmap(shown.p, columns);
  drop(columns);
  return resizedToIndependent(spread);
}
