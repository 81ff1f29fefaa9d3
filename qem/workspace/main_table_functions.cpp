// The flat functions over the main table for the host and the rest of the library.
#include "qem/workspace/main_table_functions.h"

#include <string>

#include "grafon/windows/message_box.h"
#include "qem/algorithms/algorithms_functions.h"
#include "qem/charts/chart_set_manager.h"
#include "qem/charts/charts_functions.h"
#include "qem/files/slv_data.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/bit_array2.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/mapping.h"
#include "velmar/data/enum_obj.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr unsigned kYesNoQuestion = 36;

CentralData* table() { return qemLibraryState().centralData; }

void tellHost(const char* topic, AppUpdateInfo* info) {
  if (MvApplication* app = qemApp()) {
    std::string text(topic);
    app->Update(&text[0], info);
  }
}

bool chartVerb(const char* verb, const char* text) {
  BroadcastPacket packet;
  packet.SetText(text);
  return qemCSMBroadcast(verb, &packet);
}

bool storeMainData(Matrix* matrix, MvNames* varNames, MvNames* sampleNames) {
  Datum* main = new Datum(matrix, "MainData");
  if (NoMemoryFor(main, "qemDataSetCommit")) return false;
  main->AddRef();
  MvName* name = new MvName("MainData", 0);
  if (name) name->AddRef();
  bool registered = name && qemDSMAdd(main, matrix, name) != kNoHandle;
  if (name) name->Release();
  if (registered) {
    main->Add(varNames, "VarNames");
    main->Add(sampleNames, "SampleNames");
  }
  main->Release();
  return registered;
}

}  // namespace

bool qemDataChanged() {
  CentralData* data = table();
  return data && data->IsChanged();
}

// Returns its argument, not the earlier state. Setting true also drops the cached missing-value
// map, so the next qemMissingValueFind scans the table again; setting false leaves the map in
// place.
bool qemDataChangedSet(bool changed) {
  CentralData* data = table();
  if (data) data->SetChanged(changed);
  LibraryState& s = qemLibraryState();
  if (changed && s.missingValues) {
    s.missingValues->Release();
    s.missingValues = nullptr;
  }
  return changed;
}

void qemNewXclPermit() { qemLibraryState().newXclPermitted = true; }

bool qemNewXclPermitted() { return qemLibraryState().newXclPermitted; }

bool qemDataSetCommit(Matrix* matrix, MvNames* varNames, MvNames* sampleNames) {
  CentralData* data = table();
  if (!matrix || !varNames || !sampleNames || !data) return false;
  // The checks and the registration come before Reset, so a refusal up to that point leaves the
  // central table as it was. Not-a-number cells are replaced before the table receives the matrix.
  if (!storeMainData(matrix, varNames, sampleNames)) return false;
  if (matrix->ReplaceNAN(kMissingValue)) err_Declare("qemDataSetCommit", ERR_WARNING, kCommitNaNReplaced, 0);
  data->Reset();
  if (!data->SetMatrix(matrix)) {
    err_PostMessage("qemDataSetCommit: Failed to store MainData.");
    return false;
  }
  if (!data->SetVarNames(varNames)) {
    err_PostMessage("qemDataSetCommit: Failed to store ColumnNames.");
    return false;
  }
  if (!data->SetSampleNames(sampleNames)) {
    err_PostMessage("qemDataSetCommit: Failed to store RowNames.");
    return false;
  }
  qemNewXclPermit();
  return true;
}

void qemCreateEmptyDataset() {
  qemActivateObjMan();
  qemCloseAllCharts(kCloseAllCharts);
  qemFileNew();
  qemCreateNewFullDataXclSet();
  tellHost("DataChange", nullptr);
  qemUpdateMenuStates();
}

bool qemNewDataSetUnlessChanged() {
  if (qemDataChanged()) return false;
  qemFileNew();
  qemCreateNewFullDataXclSet();
  tellHost("DataChange", nullptr);
  qemUpdateMenuStates();
  return true;
}

float qemMissingValue() { return kMissingValue; }

// The map belongs to the library state and is built once, then handed out again until
// qemDataChangedSet(true) releases it; a caller keeping it longer needs a reference of its own.
// With neither a cached map nor a matrix the result is null.
BitArray2* qemMissingValueFind() {
  LibraryState& s = qemLibraryState();
  Matrix* m = table() ? table()->GetMatrix() : nullptr;
  if (s.missingValues || !m) return s.missingValues;
  BitArray2* map = new BitArray2(m->GetCols(), m->GetRows());
  if (NoMemoryFor(map, "qemMissingValueFind")) return nullptr;
  map->AddRef();
  // Matrix cells count from 1 and map bits from 0, so a missing value in column 3, row 2 sets bit
  // (2, 1).
  for (ULONG c = 1; c <= m->GetCols(); ++c)
    for (ULONG r = 1; r <= m->GetRows(); ++r)
      if (m->Get(c, r) == kMissingValue) map->Set(c - 1, r - 1, c - 1, r - 1);
  s.missingValues = map;
  return map;
}

bool qemDataSetVarTypes(ULONG independent, ULONG classVars, ULONG dependent) {
  return table() && table()->SetVarCounts(independent, classVars, dependent);
}

namespace {

// Positions count from 1. The end is clipped to the list: with 10 names, 8 to 20 becomes 8 to 10,
// while a start of 11 is refused.
bool nameRange(MvNames* names, ULONG first, ULONG last, const char* prefix) {
  if (!names || first == 0) return false;
  if (last > names->Size()) last = names->Size();
  return first <= last && names->SetNumberRange(first, last, prefix, nullptr);
}

}  // namespace

bool qemDataSetDefaultColNames(MvNames* names, ULONG first, ULONG last) { return nameRange(names, first, last, "var"); }

bool qemDataSetDefaultRowNames(MvNames* names, ULONG first, ULONG last) { return nameRange(names, first, last, "smp"); }

void qemDropEmptiesMaps() {
  if (table()) table()->InvalidateEmpties();
}

ULONG qemACGet() { return table() ? table()->GetActiveClass() : 0; }

void qemACClearSilently() {
  if (!table()) return;
  table()->SetActiveClass(0);
  qemACUpdateDisplay();
}

void qemACUpdateDisplay() {
  if (!qemApp()) return;
  MvName* text = nullptr;
  CentralData* data = table();
  if (data && data->GetActiveClass() && data->GetVarNames()) {
    // The active class counts within the class block, which follows the independent columns: with
    // 4 of these, active class 2 is column 6, five places after the list's base index. With no
    // class active the host gets a null text.
    ULONG column = data->GetNumIndepVars() + data->GetActiveClass();
    MvNames* names = data->GetVarNames();
    text = new MvName(names->Ref(names->GetBaseIndex() + column - 1), 0);
    if (text) text->AddRef();
  }
  AppUpdateInfo info{0, text};
  tellHost("SelChange", &info);
  if (text) text->Release();
}

bool qemACActivate(ULONG n) {
  CentralData* data = table();
  if (!data) return false;
  // Success is judged by whether the active class really changed, so activating the one already
  // active returns false and tells neither the charts nor the host.
  ULONG before = data->GetActiveClass();
  if (!data->SetActiveClass(n))
    if (void* pending = err_IsError()) qemErrReport(pending, true);
  if (data->GetActiveClass() == before) return false;
  chartVerb("SelChange", "ClassVarActivated");
  qemACUpdateDisplay();
  return true;
}

BYTE qemACInactivateInRange(ULONG firstColumn, ULONG lastColumn) {
  CentralData* data = table();
  if (!data || !data->GetActiveClass()) return 0;
  // Both ends of the range are table columns and count as inside: with 4 independent columns and
  // active class 2, the range 5 to 6 deactivates it and 1 to 5 does not.
  ULONG column = data->GetNumIndepVars() + data->GetActiveClass();
  if (column < firstColumn || column > lastColumn) return 0;
  return qemACActivate(0) ? 1 : 0;
}

Matrix* qemACGenClassInfo(const char* setName) {
  CentralData* data = table();
  if (!data || !data->GetNumClassVars() || !data->GetActiveClass()) return nullptr;
  Vector* values = qemGenCVarFromXclSet(setName, data->GetActiveClass());
  if (!values) return nullptr;
  values->AddRef();
  Matrix* info = values->AllNonEmptyValues() ? GetSlvClassInfo(values) : nullptr;
  values->Release();
  return info;
}

namespace {

// The current table transposed, its names swapped and the new columns put into blocks by the
// marks the old blocks left on the names; null (workspace untouched) when something is refused.
SlvData* transposedTable(CentralData* data) {
  Matrix* current = data->GetMatrix();
  if (!current || !data->GetVarNames() || !data->GetSampleNames()) return nullptr;
  SlvData* slv = new SlvData;
  if (NoMemoryFor(slv, "qemTranspose")) return nullptr;
  slv->AddRef();
  Matrix* flipped = new Matrix;
  // The untransposed matrix goes in first, with the old counts and names, because TagVariables
  // must mark the names by the old blocks before the flipped copy replaces the data.
  bool ok = !NoMemoryFor(flipped, "qemTranspose") && slv->SetData(current, false);
  if (ok) {
    slv->SetNumVars(data->GetNumIndepVars(), data->GetNumClassVars(), data->GetNumDepVars());
    ok = slv->SetSampleNames(data->GetSampleNames(), true) && slv->SetVariableNames(data->GetVarNames(), true) &&
         slv->TagVariables(true) && flipped->Copy(current, true) && slv->SetData(flipped, false);
  }
  if (ok) {
    MvNames* samples = slv->GetSampleNames();
    MvNames* vars = slv->GetVariableNames();
    // Both lists are held across the swap, since putting one in place may make slv let go of the
    // other before it is given back in its new role.
    samples->AddRef();
    vars->AddRef();
    ok = slv->SetSampleNames(vars, false) && slv->SetVariableNames(samples, false) && slv->PartitionVariables();
    samples->Release();
    vars->Release();
  }
  // A reference count of 0 means slv never took the matrix over, as when an earlier step failed,
  // so it has to be freed here.
  if (flipped && flipped->GetRefCount() == 0) delete flipped;
  if (!ok) slv->Release();
  return ok ? slv : nullptr;
}

}  // namespace

void qemTranspose() {
  CentralData* data = table();
  SlvData* slv = data ? transposedTable(data) : nullptr;
  if (!slv) return;
  MvName* file = qemFSMDataFileName();
  qemDataReset();
  qemXSMReset();
  qemACClearSilently();
  // The block counts are set only for a committed table; the new full set, the file name and the
  // changed mark follow in either case.
  if (qemDataSetCommit(slv->GetData(), slv->GetVariableNames(), slv->GetSampleNames()))
    qemDataSetVarTypes(slv->GetNumIndepVars(), slv->GetNumClassVars(), slv->GetNumDepVars());
  qemXSMNew("Full Data", nullptr, nullptr);
  qemFSMDataFileNameSet(file);
  if (file) file->Release();
  qemDataChangedSet(true);
  slv->Release();
}

namespace {

// One value per sample: 0 for those the set leaves out, the given values in order for the rest.
Vector* classColumn(ULONG xclHandle, Vector* values, ULONG samples) {
  DataBitmap* rows = qemXSMRowBitmap(xclHandle);
  Vector* column = new Vector(samples, 0);
  if (NoMemoryFor(column, "qemCreateClassVar")) return nullptr;
  column->AddRef();
  // next advances only on included samples, so values must hold one entry for each of them. With 5
  // samples, 2 and 4 left out, and values 7, 8, 9, the column becomes 7, 0, 8, 0, 9. Without a
  // bitmap every sample is included.
  ULONG next = 1;
  for (ULONG r = 1; r <= samples; ++r) {
    bool out = rows && rows->TestBit(r);
    column->Set(r, out ? 0.0f : values->Get(next));
    if (!out) ++next;
  }
  return column;
}

// The new column after the last class column: appended at the end, then moved before Y.
bool appendClassColumn(ULONG x, ULONG c, ULONG y) {
  ULONG total = x + c + y;
  Mapping* map = new Mapping(total + 1, nullptr, 1);
  if (NoMemoryFor(map, "qemCreateClassVar")) return false;
  map->AddRef();
  // The same map serves twice: as it stands it announces the column added at the end, and only
  // then may it be shifted for the reorder.
  bool ok = qemCBFBroadcast(BCV_COLUMNS_INSERTED, map) != 0;
  // With x = 4, c = 1 and y = 2 the new column 8 moves 2 places left to 6, which is x + c + 1.
  // Without Y columns it is already in place.
  if (ok && y) ok = map->Shift(total + 1, total + 1, -static_cast<int>(y));
  ok = ok && map->SetDivisions(3, x, c + 1, y) && qemCBFBroadcast(BCV_COLUMNS_REORDERED, map) != 0;
  map->Release();
  return ok;
}

}  // namespace

void qemCreateClassVar(ULONG xclHandle, Vector* values, MvName* name) {
  CentralData* data = table();
  Exclude* set = qemXSMGet(xclHandle);
  if (!data || !set || !values || !data->GetMatrix()) return;
  ULONG x = data->GetNumIndepVars(), c = data->GetNumClassVars(), y = data->GetNumDepVars();
  Vector* column = classColumn(xclHandle, values, data->GetNumSamples());
  if (!column) return;
  if (appendClassColumn(x, c, y) && data->GetMatrix()->SetColumn(x + c + 1, column, 1)) {
    // A given name is prefixed with the set's name, so set "Cal" and name "Type" make "CalType".
    // Without one the column is called by its place among the class columns, such as "C2" when
    // there was one before.
    std::string text = name && name->Text() ? std::string(set->GetName() ? set->GetName() : "") + name->Text()
                                            : "C" + std::to_string(c + 1);
    MvNames* names = data->GetVarNames();
    names->Set(names->GetBaseIndex() + x + c, text.c_str());
    chartVerb("CreateClass", "ClassData");
    qemDataChangedSet(true);
    qemACActivate(c + 1);
  }
  column->Release();
}

namespace {

// The result is kept as a handle, not a pointer, so qemOkToEdit can look it up again and skip one
// that has gone in the meantime.
struct Affected {
  Exclude* set;
  ULONG result;
};

std::vector<Affected> affectedResults(const RECT& cells) {
  std::vector<Affected> out;
  CentralData* data = table();
  // An edit starting beyond the last column or row, such as column 11 of 10, counts as touching
  // every result found, as does a missing table. Otherwise each result is tested against the
  // cells.
  bool outside = !data || static_cast<ULONG>(cells.left) > data->GetNumVars() ||
                 static_cast<ULONG>(cells.top) > data->GetNumSamples();
  Buffer<ULONG>* handles = qemXSMGenHXclEnum(false);
  for (UINT i = 0; handles && i < handles->Size(); ++i) {
    Exclude* set = qemXSMGet((*handles)[i]);
    MvEnum* results = set ? set->EnumAlgResHandles() : nullptr;
    for (UINT k = 0; results && k < results->Size(); ++k) {
      EnumObj* entry = (*results)[results->Begin() + static_cast<INT>(k)];
      ULONG h = entry ? entry->GetValue() : kNoHandle;
      Datum* result = qemDSMGet(h);
      if (result && (outside || qemAlgResUsesValuesInRange(result, cells.left, cells.top, cells.right, cells.bottom)))
        out.push_back({set, h});
    }
    delete results;
  }
  delete handles;
  return out;
}

}  // namespace

// Nothing is asked when no result depends on the cells. The empties maps are dropped first, even
// if the user then refuses the edit.
bool qemOkToEdit(RECT cells) {
  qemDropEmptiesMaps();
  if (!qemAlgResultsExist()) return true;
  std::vector<Affected> affected = affectedResults(cells);
  if (affected.empty()) return true;
  if (MvhlMessageBox(qemLangStr(kEditCaption), qemLangStr(kEditQuestion), kYesNoQuestion) != IDYES) return false;
  for (const Affected& a : affected) {
    Datum* result = qemDSMGet(a.result);
    if (!result) continue;
    // Charts using the result are closed first, before it is removed from its set.
    qemCloseChartsWithAlgResults(result);
    qemRemoveAlgResultFromXclSet(result, a.set, true);
  }
  tellHost("DataChange", nullptr);
  qemDataChangedSet(true);
  return true;
}
