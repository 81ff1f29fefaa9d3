// Counts, blocks, class values and default colours of the main table through an exclusion set.
#include "qem/workspace/block_functions.h"

#include <vector>

#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/algorithms_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/block_cut.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/workspace/xcl_set_manager.h"
#include "shared/n_vector_int.h"
#include "shared/n_vector_integer.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/color_buffer.h"
#include "velmar/errors/no_memory.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

struct Colour {
  UINT red, green, blue;
};
constexpr Colour kDefaultColours[] = {{128, 64, 64}, {255, 0, 0},   {0, 255, 0},    {255, 0, 255},
                                      {0, 0, 255},   {255, 128, 0}, {128, 128, 128}};
// Kept apart from kDefaultColours: qemGenNVDefColors copies these as they stand, and editing one
// table leaves the other unchanged.
constexpr ULONG kNVDefaultColours[] = {0x004080, 0x0000FF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x00A5FF, 0x808080};

CentralData* table() { return qemCentralTable(); }

ULONG count(ULONG (CentralData::*get)() const) {
  CentralData* t = table();
  return t ? (t->*get)() : 0;
}

// A non-null answer also proves there is a table, so callers that get a matrix here may use
// table() without testing it again.
Matrix* validMatrix() {
  CentralData* t = table();
  Matrix* m = t ? t->GetMatrix() : nullptr;
  return m && m->isValid() ? m : nullptr;
}

// A null set gives a null bitmap, which qemPositionIncluded reads as nothing left out; that is how
// a missing set comes to mean the whole block.
DataBitmap* colsOf(Exclude* set) { return set ? set->GetColBitmap() : nullptr; }
DataBitmap* rowsOf(Exclude* set) { return set ? set->GetRowBitmap() : nullptr; }

// The range end is inclusive: first 6 with n 3 covers 6 to 8, and with 7 left out the count is 2.
ULONG includedIn(DataBitmap* cols, ULONG first, ULONG n) {
  return n ? static_cast<ULONG>(qemIncludedPositions(cols, first, first + n - 1).size()) : 0;
}

std::vector<ULONG> allRows(DataBitmap* rows) { return qemIncludedPositions(rows, 1, qemGetNumSamples()); }

// range(4, 3) gives 4, 5, 6. With n 0 the list is empty, and qemCutMatrix then answers null, so
// mainBlock needs no test of its own for an empty block.
std::vector<ULONG> range(ULONG first, ULONG n) {
  std::vector<ULONG> all(n);
  for (ULONG k = 0; k < n; ++k) all[k] = first + k;
  return all;
}

// The whole block of n columns from first over every row.
Matrix* mainBlock(ULONG first, ULONG n) {
  Matrix* m = validMatrix();
  return m ? qemCutMatrix(m, range(first, n), range(1, m->GetRows())) : nullptr;
}

}  // namespace

ULONG qemGetNumIndepVars() { return count(&CentralData::GetNumIndepVars); }
ULONG qemGetNumClassVars() { return count(&CentralData::GetNumClassVars); }
ULONG qemGetNumDepVars() { return count(&CentralData::GetNumDepVars); }
ULONG qemGetNumVariables() { return qemGetNumIndepVars() + qemGetNumClassVars() + qemGetNumDepVars(); }
ULONG qemGetNumSamples() {
  CentralData* t = table();
  return t && t->GetMatrix() ? t->GetMatrix()->GetRows() : 0;
}
// Columns lie in the order X, class, Y, numbered from 1. With 5 X, 2 class and 3 Y columns the
// class block starts at 6 and the Y block at 8; the column ranges below rest on this order.
ULONG qemGetClassVarsStart() { return qemGetNumIndepVars() + 1; }
ULONG qemGetDepVarsStart() { return qemGetNumIndepVars() + qemGetNumClassVars() + 1; }

ULONG qemGetNumIndepVarsIncluded(Exclude* set) { return includedIn(colsOf(set), 1, qemGetNumIndepVars()); }

ULONG qemGetNumIndepVarsIncluded(const char* setName) {
  Exclude* set = setName ? qemXSMFind(setName) : nullptr;
  // An unknown name has to stop here: handing null on would count the whole X block instead of 0.
  return set ? qemGetNumIndepVarsIncluded(set) : 0;
}

ULONG qemGetNumDepVarsIncluded(Exclude* set) { return includedIn(colsOf(set), qemGetDepVarsStart(), qemGetNumDepVars()); }

ULONG qemGetNumClassVarsIncluded(Exclude* set) {
  return includedIn(colsOf(set), qemGetClassVarsStart(), qemGetNumClassVars());
}

ULONG qemGetNumSamplesIncluded(Exclude* set) { return static_cast<ULONG>(allRows(rowsOf(set)).size()); }

ULONG qemGetNumSamplesIncluded(const char* setName) {
  Exclude* set = setName ? qemXSMFind(setName) : nullptr;
  return set ? qemGetNumSamplesIncluded(set) : 0;
}

ULONG qemGetXclSetIVarTotal(ULONG xclHandle) {
  Exclude* set = qemXSMGet(xclHandle);
  XclSetManager* sets = qemLibraryState().xclSets;
  // The fallback applies only when the handle found nothing and is kNoHandle; with two or more
  // sets there is no telling which is meant, so the answer stays 0.
  if (!set && xclHandle == kNoHandle && sets && sets->GetCount() == 1) {
    set = sets->Begin(true);
    sets->End();
  }
  return set ? qemGetNumIndepVarsIncluded(set) : 0;
}

// Each pointer may be null and is then skipped. The others are written even when the name is
// unknown, so they never keep an old value.
bool qemGetNumVarsIncluded(const char* setName, ULONG* x, ULONG* c, ULONG* y) {
  Exclude* set = setName ? qemXSMFind(setName) : nullptr;
  if (x) *x = set ? qemGetNumIndepVarsIncluded(set) : 0;
  if (c) *c = set ? qemGetNumClassVarsIncluded(set) : 0;
  if (y) *y = set ? qemGetNumDepVarsIncluded(set) : 0;
  return set != nullptr;
}

Matrix* qemGetMainDataMatrix() { return table() ? table()->GetMatrix() : nullptr; }
MvNames* qemGetMainVarNames() { return table() ? table()->GetVarNames() : nullptr; }
MvNames* qemGetMainSmpNames() { return table() ? table()->GetSampleNames() : nullptr; }

Matrix* qemGenIncludedXBlock(ULONG xclHandle) {
  Exclude* set = qemXSMGet(xclHandle);
  Matrix* m = validMatrix();
  if (!set || !m || qemGetNumIndepVars() == 0) return nullptr;
  return qemCutMatrix(m, qemIncludedPositions(colsOf(set), 1, qemGetNumIndepVars()), allRows(rowsOf(set)));
}

Matrix* qemGenIncludedYBlock(ULONG xclHandle) {
  Exclude* set = qemXSMGet(xclHandle);
  if (!set || qemGetNumDepVarsIncluded(set) == 0) return nullptr;
  // Null bitmaps make qemGenDependentData fall back on the set's own column and row bitmaps.
  return qemGenDependentData(set, nullptr, nullptr);
}

Matrix* qemGenIncludedMatrix(ULONG xclHandle) {
  Exclude* set = qemXSMGet(xclHandle);
  Matrix* m = validMatrix();
  if (!set || !m) return nullptr;
  return qemCutMatrix(m, qemIncludedPositions(colsOf(set), 1, qemGetNumVariables()), allRows(rowsOf(set)));
}

// Each axis picks its bitmap separately, so a given column bitmap can be paired with the set's
// rows. With no set and no bitmaps the full Y block comes back.
Matrix* qemGenDependentData(Exclude* set, DataBitmap* cols, DataBitmap* rows) {
  Matrix* m = validMatrix();
  ULONG y = qemGetNumDepVars();
  if (!m || y == 0) return nullptr;
  ULONG first = qemGetDepVarsStart();
  return qemCutMatrix(m, qemIncludedPositions(cols ? cols : colsOf(set), first, first + y - 1),
                      allRows(rows ? rows : rowsOf(set)));
}

Matrix* qemGenDependentDataAlgLinked(ULONG resultHandle) {
  AlgResultID* id = qemGetAlgResult(resultHandle);
  if (!id) return nullptr;
  Exclude* set = qemXSMGet(id->GetXclHandle());
  // The exclusion handle is read before the reference is dropped, as id must not be used after
  // Release.
  id->Release();
  return set ? qemGenDependentData(set, nullptr, nullptr) : nullptr;
}

Matrix* qemGenMainIndependentData() { return mainBlock(1, qemGetNumIndepVars()); }
Matrix* qemGenMainClassData() { return mainBlock(qemGetClassVarsStart(), qemGetNumClassVars()); }
Matrix* qemGenMainDependentData() { return mainBlock(qemGetDepVarsStart(), qemGetNumDepVars()); }

Vector* qemGenClassData(ULONG n, DataBitmap* rows) {
  CentralData* t = table();
  Matrix* m = validMatrix();
  if (!m || t->GetNumClassVars() == 0) return nullptr;
  // 0 asks for the active class. The next test runs after this, so it also catches a table whose
  // active class is itself 0.
  if (n == 0) n = t->GetActiveClass();
  if (n == 0 || n > t->GetNumClassVars()) return nullptr;
  std::vector<ULONG> kept = allRows(rows);
  Vector* values = new Vector(static_cast<ULONG>(kept.size()), 0);
  if (NoMemoryFor(values, "qemGenClassData")) return nullptr;
  // Class columns follow the X columns: with 5 X columns, class 2 is column 7.
  ULONG col = t->GetNumIndepVars() + n;
  for (ULONG i = 0; i < kept.size(); ++i) values->Set(i + 1, m->Get(col, kept[i]));
  return values;
}

Vector* qemGenClassVar(ULONG xclHandle, ULONG n) { return qemGenClassData(n, qemXSMRowBitmap(xclHandle)); }

// Unlike qemGenClassData, n 0 is refused rather than taken as the active class. Values are matched
// by exact float equality; if rows 2 and 5 match, the vector holds 2 and 5, and with no match it
// has length 0.
Vector* qemGenClassIndices(DataBitmap* rows, ULONG n, float value) {
  CentralData* t = table();
  Matrix* m = validMatrix();
  if (!m || t->GetNumClassVars() == 0 || n == 0 || n > t->GetNumClassVars()) return nullptr;
  ULONG col = t->GetNumIndepVars() + n;
  std::vector<ULONG> members;
  for (ULONG r : allRows(rows))
    if (m->Get(col, r) == value) members.push_back(r);
  Vector* out = new Vector(static_cast<ULONG>(members.size()), 0);
  if (NoMemoryFor(out, "qemGenClassIndices")) return nullptr;
  for (ULONG i = 0; i < members.size(); ++i) out->Set(i + 1, static_cast<float>(members[i]));
  return out;
}

// With Y columns 8 to 10 and column 9 left out, the block is {2, 8, 10, 1, 3}: the count, the
// table columns, then the same columns counted from 1 within Y.
ULONG* qemGenDepIndices(ULONG xclHandle) {
  ULONG y = qemGetNumDepVars(), first = qemGetDepVarsStart();
  std::vector<ULONG> kept = y ? qemIncludedPositions(qemXSMColBitmap(xclHandle), first, first + y - 1)
                              : std::vector<ULONG>();
  ULONG n = static_cast<ULONG>(kept.size());
  ULONG* block = static_cast<ULONG*>(i_malloc((1 + 2 * n) * sizeof(ULONG), 0));
  if (NoMemoryFor(block, "qemGenDepIndices")) return nullptr;
  block[0] = n;
  for (ULONG k = 0; k < n; ++k) {
    block[1 + k] = kept[k];
    block[1 + n + k] = kept[k] - first + 1;
  }
  return block;
}

ColorBuffer* qemGenDefaultColors() {
  ColorBuffer* colours = new ColorBuffer(7, 0, 1, 0);
  if (NoMemoryFor(colours, "qemGenDefaultColors")) return nullptr;
  for (const Colour& c : kDefaultColours) colours->Add(c.red, c.green, c.blue);
  return colours;
}

NVectorUInt* qemGenNVDefColors() {
  constexpr ULONG n = sizeof kNVDefaultColours / sizeof kNVDefaultColours[0];
  NVectorUInt* colours = new NVectorUInt(1, n);
  if (NoMemoryFor(colours, "qemGenNVDefColors")) return nullptr;
  for (ULONG k = 0; k < n; ++k) colours->Set(kNVDefaultColours[k], k);
  return colours;
}

// Maps each showable position to its table column, both from 0: with 4 columns and the second
// hidden the map is 0, 2, 3. The reference on the bitmap is held just while the positions are
// read.
NVectorInt* qemGenShowableColIndexMap(ULONG xclHandle) {
  DataBitmap* hidden = qemGenHiddenColBitmap(xclHandle);
  if (!hidden) return nullptr;
  hidden->AddRef();
  std::vector<ULONG> shown = qemIncludedPositions(hidden, 1, hidden->NumBits());
  hidden->Release();
  NVectorInt* map = new NVectorInt(1, static_cast<ULONG>(shown.size()));
  if (NoMemoryFor(map, "qemGenShowableColIndexMap")) return nullptr;
  for (ULONG k = 0; k < shown.size(); ++k) map->Set(static_cast<int32_t>(shown[k] - 1), k);
  return map;
}
