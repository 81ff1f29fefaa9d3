// The algorithm registry by id and name, the option forwarders and the questions whether a result
// survives an edit of the table.
#include <cstring>
#include <new>

#include "qem/algorithms/alg_set_manager.h"
#include "qem/library/library_state.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/mv_names.h"

namespace {

// The forwarders here find an algorithm's entry in the library state's manager and hand the call
// on to it, keeping no state of their own. An entry is found by id, by algorithm name or, for a
// result, by the name of its datum, so a result is judged by the algorithm whose name it carries.
// When no entry is found, the forwarder answers with null, 0 or false itself, and for the survival
// questions that 0 reads as a result that does not survive.
AlgSetManager* registry() { return qemLibraryState().algorithms; }

// A null result gives null just as an unregistered name does, so the functions below need one test
// for both.
Alg* entryOf(Datum* result) { return result ? qemASMGet(result->GetName()) : nullptr; }

}  // namespace

Alg* qemASMGet(ALGO_ID id) { return registry() ? registry()->Get(id) : nullptr; }

const char* qemAlgName(ALGO_ID id) {
  Alg* entry = qemASMGet(id);
  return entry ? entry->GetName() : nullptr;
}

ULONG qemASMCountAvailNames() { return registry() ? registry()->Count() : 0; }

MvNames* qemASMEnumAvailNames() { return registry() ? registry()->GetNames() : nullptr; }

char** qemEnumAlgNames() {
  MvNames* names = qemASMEnumAvailNames();
  if (!names) return nullptr;
  ULONG n = names->Size();
  // With no names the array still has one entry, which is not filled; a caller has to go by the
  // count and must not read it.
  char** copies = new (std::nothrow) char*[n ? n : 1];
  // Positions start at the list's own base index and k is only the offset: with base 1, k = 0
  // reads Ref(1).
  for (ULONG k = 0; copies && k < n; ++k) copies[k] = DupString(names->Ref(names->GetBaseIndex() + k));
  names->Release();
  return copies;
}

bool qemCanRunAlg(MvNames* names) {
  if (qemXSMPopulation() == 0 || qemGetNumSamples() < 2 || qemGetNumIndepVars() < 2) return false;
  // A null or empty list asks about the data alone; otherwise a single unregistered name refuses
  // the whole list.
  for (ULONG k = 0; names && k < names->Size(); ++k)
    if (!qemASMGet(names->Ref(names->GetBaseIndex() + k))) return false;
  return true;
}

Options* qemAlgOptGenCopy(const char* alg, bool prediction) {
  Alg* entry = qemASMGet(alg);
  return entry ? entry->CopyOptions(prediction) : nullptr;
}

bool qemAlgOptSet(const char* alg, Options* options) {
  Alg* entry = qemASMGet(alg);
  return entry && entry->SetOptions(options);
}

const char* qemAlgOptGetDlgName(const char* alg) {
  Alg* entry = qemASMGet(alg);
  return entry ? entry->GetOptionsDlgName() : nullptr;
}

ULONG qemAlgOptGetDlgNumCtrls(const char* alg) {
  Alg* entry = qemASMGet(alg);
  return entry ? entry->GetOptionsDlgNumCtrls() : 0;
}

const ULONG* qemAlgOptGenDlgCtrlList(const char* alg) {
  Alg* entry = qemASMGet(alg);
  return entry ? entry->GetOptionsDlgCtrlList() : nullptr;
}

bool qemAlgOptSetData(const char* alg, ULONG control, DlgCtrlData* data) {
  Alg* entry = qemASMGet(alg);
  return entry && entry->SetOptionsDlgCtrlData(control, data);
}

void qemAlgOptUpdateData(const char* alg, ULONG control, DlgCtrlData* data, ULONG first, ULONG second, int* enabled,
                         MvName* xclName) {
  if (Alg* entry = qemASMGet(alg)) entry->UpdateOptionsDlgCtrlData(control, data, first, second, enabled, xclName);
}

DlgCtrlData* qemGetAlgOptData(const char* alg, ULONG control, int* enabled, MvName* xclName) {
  Alg* entry = qemASMGet(alg);
  return entry ? entry->GetOptionsDlgCtrlData(control, enabled, xclName) : nullptr;
}

List* qemGenAlgCtrlSelectAction(const char* alg, ULONG control, ULONG selected, const char* text) {
  Alg* entry = qemASMGet(alg);
  return entry ? entry->CtrlSelectAction(control, selected, text) : nullptr;
}

List* qemGenAlgOptActionsIndicated(const char* alg, ULONG control, ULONG action) {
  Alg* entry = qemASMGet(alg);
  return entry ? entry->GetOptActions(control, action) : nullptr;
}

// ASK_WITH(RowDelete) defines qemAlgResOKWithRowDelete, which passes its index on to
// AlgResOKWithRowDelete of the result's entry. The name must therefore match in both places.
#define ASK_WITH(name)                                     \
  ULONG qemAlgResOKWith##name(Datum* result, ULONG index) { \
    Alg* entry = entryOf(result);                           \
    return entry ? entry->AlgResOKWith##name(result, index) : 0; \
  }
// The same without an index: the entry learns only which result is meant, not which Y column.
#define ASK(name)                                \
  ULONG qemAlgResOKWith##name(Datum* result) {  \
    Alg* entry = entryOf(result);                \
    return entry ? entry->AlgResOKWith##name(result) : 0; \
  }

ASK_WITH(CVarDelete)
ASK_WITH(CVarInsert)
ASK_WITH(ExcludedXVarDelete)
ASK_WITH(RowDelete)
ASK_WITH(RowInsert)
ASK_WITH(XVarInsert)
ASK(YVarDelete)
ASK(YVarExclude)
ASK(YVarInclude)
ASK(YVarRename)

#undef ASK
#undef ASK_WITH

ULONG qemAlgResOKWithYtoX(Datum*) { return 0; }

// Nonzero here means that the result is affected, the reverse of the questions above, so a caller
// must not treat the two alike.
ULONG qemAlgResUsesValuesInRange(Datum* result, ULONG firstCol, ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  Alg* entry = entryOf(result);
  return entry ? entry->AlgResultUsesValuesInRange(result, firstCol, firstRow, lastCol, lastRow) : 0;
}

bool qemRangeBeyondData(ULONG column, ULONG row) {
  // A position equal to the count is still inside: with 10 variables, column 10 passes and column
  // 11 is beyond. One coordinate outside is enough.
  return qemGetNumVariables() < column || qemGetNumSamples() < row;
}
