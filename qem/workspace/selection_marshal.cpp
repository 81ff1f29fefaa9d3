/*
 * Converts selection bitmaps between the positions a view shows and those of the full table. Both
 * directions first read the exclusion set as one flag per row or column. Marshalling then drops
 * the excluded positions and applies the sample map, while unmarshalling undoes the map and
 * spreads the bits back. For samples a map names full-table rows, so with one the drop and spread
 * steps are skipped; for variables it names places among the included columns. The bitmaps made
 * here start with count 0, so the caller must take a reference.
 */
#include "qem/workspace/selection_marshal.h"

#include <cstring>
#include <vector>

#include "qem/workspace/block_cut.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/vector.h"

namespace {

using Bits = std::vector<bool>;

enum class Axis { Other, Samples, Variables };

// The comparison is exact and case-sensitive. A null name counts as Other, which both conversions
// pass through untouched.
Axis axisOf(const char* name) {
  if (name && std::strcmp(name, kSampleSelection) == 0) return Axis::Samples;
  if (name && std::strcmp(name, kVariableSelection) == 0) return Axis::Variables;
  return Axis::Other;
}

// Bit p (0-based) of the bitmap, clear outside it.
bool bitAt(DataBitmap* b, size_t p) {
  if (!b || p >= b->NumBits()) return false;
  return b->TestBit(b->GetBaseIndex() + static_cast<ULONG>(p));
}

Bits bitsOf(DataBitmap* b) {
  Bits out(b ? b->NumBits() : 0);
  for (size_t p = 0; p < out.size(); ++p) out[p] = bitAt(b, p);
  return out;
}

// The set's exclusions along the axis, at the full size: the set's bitmap size, or the table's.
Bits exclusionsOf(ULONG xclHandle, Axis axis) {
  // Any axis but Variables reads the rows, so callers must have turned Other away before this.
  DataBitmap* excl = axis == Axis::Variables ? qemXSMColBitmap(xclHandle) : qemXSMRowBitmap(xclHandle);
  if (excl) return bitsOf(excl);
  CentralData* t = qemCentralTable();
  ULONG n = t ? (axis == Axis::Variables ? t->GetNumVars() : t->GetNumSamples()) : 0;
  return Bits(n, false);
}

// The 0-based position map entry k (1-based) names within n places, or n when it names none.
size_t mapped(Vector* map, ULONG k, size_t n) {
  float at = map->Get(k);
  return at >= 1 && at <= static_cast<float>(n) ? static_cast<size_t>(at) - 1 : n;
}

DataBitmap* toBitmap(const Bits& bits, const char* source) {
  DataBitmap* b = new DataBitmap(static_cast<ULONG>(bits.size()), false, 0);
  if (NoMemoryFor(b, source)) return nullptr;
  // The SetBit calls below need every position to exist, so a bitmap of another size is dropped.
  // Nobody holds a reference yet, so a plain delete is right.
  if (b->NumBits() != bits.size()) {
    delete b;
    return nullptr;
  }
  for (size_t p = 0; p < bits.size(); ++p)
    if (bits[p]) b->SetBit(static_cast<ULONG>(p), true);
  return b;
}

// One bit per included position, in order.
Bits compact(const Bits& excluded, DataBitmap* selection) {
  // With the second of four positions excluded, stored bits 0 1 1 0 become 0 1 0: the bit on the
  // excluded position is lost to the view.
  Bits out;
  for (size_t p = 0; p < excluded.size(); ++p)
    if (!excluded[p]) out.push_back(bitAt(selection, p));
  return out;
}

// The compact bits spread back over the included positions; excluded ones stay clear.
Bits spread(const Bits& excluded, const Bits& view) {
  Bits out(excluded.size(), false);
  for (size_t p = 0, c = 0; p < excluded.size(); ++p)
    if (!excluded[p]) {
      // c counts included positions only. With the second of four excluded, view bits 0 1 0 become
      // 0 0 1 0. A view that is too short leaves the rest clear, and surplus bits are ignored.
      out[p] = c < view.size() && view[c];
      ++c;
    }
  return out;
}

size_t included(const Bits& excluded) {
  size_t n = 0;
  for (bool e : excluded) n += e ? 0 : 1;
  return n;
}

}  // namespace

DataType* qemSELMarshal(ULONG xclHandle, const char* name, DataType* stored, Vector* sampleMap) {
  Axis axis = axisOf(name);
  if (axis == Axis::Other) return stored;
  DataBitmap* selection = dynamic_cast<DataBitmap*>(stored);
  Bits excluded = exclusionsOf(xclHandle, axis);
  // Null means there is nothing to show. A missing selection is different: it gives a bitmap with
  // all bits clear, because bitAt answers false for a null bitmap.
  if (excluded.empty() || included(excluded) == 0) return nullptr;
  Bits shown;
  // The map will pick rows by their table position, so the bits must stay at full size here;
  // compacting them would shift every row after an excluded one.
  if (axis == Axis::Samples && sampleMap) {
    shown.resize(excluded.size());
    for (size_t p = 0; p < shown.size(); ++p) shown[p] = bitAt(selection, p);
  } else {
    shown = compact(excluded, selection);
  }
  if (sampleMap) {
    // The result has one bit per map entry, in map order. Rows 0 0 1 0 with map 3, 1 give 1 0.
    // Entries that name no position give a clear bit.
    Bits ordered(sampleMap->Size());
    for (ULONG k = 1; k <= sampleMap->Size(); ++k) {
      size_t at = mapped(sampleMap, k, shown.size());
      ordered[k - 1] = at < shown.size() && shown[at];
    }
    shown.swap(ordered);
  }
  return toBitmap(shown, "qemSELGet");
}

DataType* qemSELUnmarshal(ULONG xclHandle, const char* name, DataType* viewData, Vector* sampleMap) {
  Axis axis = axisOf(name);
  DataBitmap* view = dynamic_cast<DataBitmap*>(viewData);
  if (axis == Axis::Other || !view) return viewData;
  Bits excluded = exclusionsOf(xclHandle, axis);
  Bits bits = bitsOf(view);
  if (sampleMap) {
    // Back to the positions the map names: the full table's for samples, the set's for variables.
    size_t n = axis == Axis::Samples ? excluded.size() : included(excluded);
    Bits placed(n, false);
    for (ULONG k = 1; k <= sampleMap->Size(); ++k) {
      size_t at = mapped(sampleMap, k, n);
      // View bits 1 0 with map 3, 1 over four rows give 0 0 1 0. Positions the map leaves out stay
      // clear, and one named twice is set if either of its bits is.
      if (at < n && k - 1 < bits.size() && bits[k - 1]) placed[at] = true;
    }
    // These are already full-table rows, so spreading them would move them a second time.
    if (axis == Axis::Samples) return toBitmap(placed, "qemSELSet");
    bits.swap(placed);
  }
  return toBitmap(spread(excluded, bits), "qemSELSet");
}

// Never shortens: n = 0 makes a plain copy, and a bitmap already longer than n keeps its length.
DataBitmap* qemSELWidenedCopy(DataBitmap* bitmap, ULONG n) {
  if (!bitmap) return nullptr;
  DataBitmap* copy = new DataBitmap(*bitmap);
  if (NoMemoryFor(copy, "qemSELWidenedCopy")) return nullptr;
  if (copy->NumBits() < n && !copy->Resize(n, false)) {
    delete copy;
    return nullptr;
  }
  return copy;
}
