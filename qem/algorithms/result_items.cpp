// The result identity and its folder, items read back, the chosen-factor keys, the array, notes
// and ellipse entries of a result, and the invalidation identities of its plots.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "grafon/plot/ref_line_table.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/distributions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// The longest key made from two Decimal texts is 10 + 1 + 10 characters and a terminator, 22
// bytes. A longer index text given to SetBestI is cut to fit.
constexpr ULONG kKeySize = 64;
constexpr char kClassVarActivated[] = "ClassVarActivated";

// The text lives inside the object, so a pointer to it is valid only while the Decimal is in
// scope.
struct Decimal {
  explicit Decimal(ULONG n) { std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(n)); }
  char text[16];
};

// Returns the name with one reference already taken, so holders use Adopt on it rather than Hold;
// a null text becomes an empty name.
MvName* newName(const char* text, const char* source) {
  MvName* name = new MvName(text ? text : "", 0);
  if (NoMemoryFor(name, source)) return nullptr;
  name->AddRef();
  return name;
}

}  // namespace

// --- registration and access ---

AlgResultID* AlgorithmServer::CreateAlgResultID(BaseRes* result, ULONG xclHandle) {
  // This overload also marks the result as registered. It passes no model name on, so the folder
  // is named after ShortName.
  if (!result) return nullptr;
  result->MarkRegistered();
  return CreateAlgResultID(result, nullptr, xclHandle);
}

AlgResultID* AlgorithmServer::CreateAlgResultID(BaseRes* result, const char* modelName, ULONG xclHandle) {
  if (!result) return nullptr;
  // The result gets its subset handle and folder name, and is validated, before qemCreateDatum
  // receives it. The identity returned at the end carries one reference that the caller must
  // release.
  result->SetHXcl(xclHandle);
  Counted<MvName> folder = Counted<MvName>::Adopt(GenResultFolderName(xclHandle, modelName));
  result->OMFolderName_Share(folder.get());
  result->Validate();
  const char* shortName = ShortName();
  ULONG handle = qemCreateDatum(shortName, result);
  if (handle == kNoHandle) return nullptr;
  Counted<MvName> name = Counted<MvName>::Adopt(newName(shortName, "AlgorithmServer::CreateAlgResultID"));
  AlgResultID* id = new AlgResultID(name.get(), handle, xclHandle);
  if (NoMemoryFor(id, "AlgorithmServer::CreateAlgResultID")) return nullptr;
  id->AddRef();
  return id;
}

MvName* AlgorithmServer::GenResultFolderName(ULONG xclHandle, const char* modelName) {
  Exclude* set = qemXSMGet(xclHandle);
  if (!set) return nullptr;
  std::string base;
  if (modelName) {
    // "M1:PCA" gives "PCA Predict": only the text after the first colon is kept, and a name
    // without a colon is used whole.
    const char* colon = std::strchr(modelName, ':');
    base = std::string(colon ? colon + 1 : modelName) + " Predict";
  } else {
    const char* shortName = ShortName();
    base = shortName ? shortName : "";
  }
  return set->GenUniqueAlgResRootFolderName(base.c_str());
}

BaseRes* AlgorithmServer::GetAlgResult(AlgResultID* id) {
  return id ? dynamic_cast<BaseRes*>(qemGetAlgResult(id, nullptr, nullptr)) : nullptr;
}

bool AlgorithmServer::AlgResAvailable(AlgResultID* id, const char* item, const char* subName) {
  return id && qemAlgResAvailable(id, item, subName);
}

// Copies one column, counted from 1, into a new Vector returned without a reference taken. A
// subIndex of 0 asks for the item with no sub-name; otherwise its decimal text is the sub-name.
Vector* AlgorithmServer::ResultColumnVector(AlgResultID* id, const char* item, ULONG column, ULONG subIndex) {
  Decimal sub(subIndex);
  const char* subName = subIndex ? sub.text : nullptr;
  if (!AlgResAvailable(id, item, subName)) return nullptr;
  DataType* data = qemGetAlgResult(id, item, subName);
  Matrix* m = dynamic_cast<Matrix*>(data);
  Vector* single = dynamic_cast<Vector*>(data);
  ULONG rows = m ? m->GetRows() : single ? single->Size() : 0;
  // A vector item counts as a single column, so only column 1 is accepted; an item of neither type
  // leaves both pointers null and is refused here.
  bool inside = m ? column >= 1 && column <= m->GetCols() : single && column == 1;
  if (!inside) return nullptr;
  Vector* out = new Vector(rows, 0);
  if (NoMemoryFor(out, "AlgorithmServer::ResultColumnVector")) return nullptr;
  for (ULONG r = 1; r <= rows; ++r) out->Set(r, m ? m->Get(column, r) : single->Get(r));
  return out;
}

IUnknown* AlgorithmServer::GetEngineObject(AlgResultID* id, bool prediction) {
  const char* item = prediction ? "IDoAlgPredict" : "IDoAlgRun";
  auto* value = id && qemAlgResAvailable(id, item, nullptr)
                    ? dynamic_cast<DataValueType*>(qemGetAlgResult(id, item, nullptr))
                    : nullptr;
  if (!value || !value->IsValueType(VALUE_INTERFACE)) return nullptr;
  IUnknown* engine = nullptr;
  // The item's bytes hold the interface pointer itself, so it is copied out and no reference is
  // added for the caller.
  std::memcpy(&engine, value->Value(), sizeof engine);
  return engine;
}

// --- chosen-factor keys ---

char* AlgorithmServer::ComposeBestIKey(ULONG resultHandle, const char* index) {
  // Handle 12 with index "3" gives "12:3", and with a null index "12". The caller frees the key
  // with delete[].
  if (resultHandle == kNoHandle) return nullptr;
  char* key = new (std::nothrow) char[kKeySize];
  if (NoMemoryFor(key, "AlgorithmServer::ComposeBestIKey")) return nullptr;
  Decimal handle(resultHandle);
  if (index)
    std::snprintf(key, kKeySize, "%s:%s", handle.text, index);
  else
    std::snprintf(key, kKeySize, "%s", handle.text);
  return key;
}

ULONG AlgorithmServer::GetBestI(ULONG resultHandle, ULONG index) {
  Decimal text(index);
  // Index 0 reads the key without an index, so its count must be stored by passing SetBestI a null
  // index; the text "0" would make a different key.
  char* key = ComposeBestIKey(resultHandle, index ? text.text : nullptr);
  ULONG count = key ? qemSSMGetBestI(key) : 0;
  delete[] key;
  return count;
}

void AlgorithmServer::SetBestI(AlgResultID* id, ULONG count, const char* index) {
  char* key = id ? ComposeBestIKey(id->GetAlgResRootHDtm(), index) : nullptr;
  if (key) qemSSMSetBestI(key, count);
  delete[] key;
}

// --- plot entries ---

namespace {

// Pushes a descriptor of a new view of that class.
bool pushEntry(ULONG viewId, ULONG viewClass, ULONG xclHandle, const char* name, const char* bitmap) {
  // Both objects are held by local references that go on every return. Callers fill in the entry
  // only after this function succeeds.
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(viewClass));
  if (NoMemoryFor(view.get(), "AlgorithmServer::AddPlotEntry")) return false;
  Counted<PlotInfo> info = Counted<PlotInfo>::Hold(new PlotInfo(viewId, viewClass, view.get(), xclHandle));
  if (NoMemoryFor(info.get(), "AlgorithmServer::AddPlotEntry")) return false;
  if (name) info->SetOMDisplay(name, bitmap);
  return qemPDStackAdd(info.get());
}

}  // namespace

void AlgorithmServer::AddResultPlotEntry(AlgResultID* id) {
  if (!id) return;
  BaseRes* result = GetAlgResult(id);
  Counted<MvName> folder = Counted<MvName>::Adopt(result ? result->OMFolderName_GenRef() : nullptr);
  Counted<MvName> path = Counted<MvName>::Adopt(qemGenXclSetPath(id->GetHXcl(), folder ? folder->Text() : ""));
  // The member is filled before the push, so it is set even when the push fails; a path too long
  // is cut and a missing one becomes empty.
  std::snprintf(folder_, sizeof folder_, "%s", path && path->Text() ? path->Text() : "");
  if (!pushEntry(VID_ArrayPlot, VCL_Array, id->GetHXcl(), nullptr, nullptr)) return;
  qemPDStackSetDataDatum(id->GetAlgResRootDatum(), nullptr, nullptr);
}

void AlgorithmServer::AddArrayPlotEntry(ULONG xclHandle, ULONG folderHandle, const char* name, const char* altName) {
  // The display text is altName if given, else name, but without a name none is set at all.
  if (!pushEntry(VID_ArrayPlot, VCL_Array, xclHandle, name ? (altName ? altName : name) : nullptr, "OM_ARRPLT"))
    return;
  qemPDStackSetNameParts(nullptr, name, altName);
  qemPDStackSetDataDatum(qemDSMGet(folderHandle), nullptr, nullptr);
}

void AlgorithmServer::AddNotesEntry(AlgResultID* id) {
  if (!id || !pushEntry(VID_Notes, VCL_Notes, id->GetHXcl(), "Notes", "OM_TEXT")) return;
  Datum* root = id->GetAlgResRootDatum();
  qemPDStackSetDataDatum(root, "INFO", nullptr);
  qemPDStackSetNameParts("Notes", nullptr, nullptr);
  // Unlike the two array entries, this one is committed here, once its data and name parts are
  // set.
  qemPDStackCommit(root);
}

// --- score ellipses and names ---

RefLineTable* AlgorithmServer::GenConfidenceOvals(Matrix* stats, ULONG n, ULONG factors, float probability) {
  // n - 2 is both a divisor and a degree of freedom: n = 2 would make it zero and n = 1 would wrap
  // the unsigned value. Rows 1 and 2 of stats are both read below.
  if (n <= 2 || !stats || stats->GetRows() < 2) return nullptr;
  factors = factors < stats->GetCols() ? factors : stats->GetCols();
  double f = static_cast<float>(FTabl(2, n - 2, probability));
  double size = static_cast<double>(n);
  // Common factor for the row 2 values. For n = 10, F is multiplied by 2 * 99 / 80 = 2.475 before
  // the root is taken.
  double d = std::sqrt(f * 2.0 * (size * size - 1.0) / (size * (size - 2.0)));
  RefLineTable* table = new (std::nothrow) RefLineTable;
  if (NoMemoryFor(table, "AlgorithmServer::GenConfidenceOvals")) return nullptr;
  // Takes each unordered pair once, a factor with itself included, so 3 factors give 6 ovals.
  for (ULONG i = 1; i <= factors; ++i)
    for (ULONG j = i; j <= factors; ++j)
      table->AddOval(stats->Get(i, 1), stats->Get(j, 1), static_cast<float>(stats->Get(i, 2) * d),
                     static_cast<float>(stats->Get(j, 2) * d), i, j);
  return table;
}

MvName* AlgorithmServer::BaselineTypeName(ULONG n) {
  static const char* const kNames[] = {"None", "Constant", "Linear", "Quadratic", "Cubic"};
  // Numbers above 4 give an empty name rather than null.
  return newName(n < 5 ? kNames[n] : "", "AlgorithmServer::BaselineTypeName");
}

bool AlgorithmServer::SetInvalidationAndCompSelLabel(bool onClassVar, ULONG keys, AlgResultID* id, ULONG index,
                                                     ULONG keyMode) {
  // With nothing to depend on, a message is posted and the descriptor stays untouched, yet the
  // result is true; false is kept for a failed allocation.
  if (keys == 0 && !onClassVar) {
    err_PostMessage("Calling SetInvalidationAndCompSelLabel when inappropriate");
    return true;
  }
  Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 1u));
  if (NoMemoryFor(names.get(), "AlgorithmServer::SetInvalidationAndCompSelLabel")) return false;
  ULONG handle = id ? id->GetAlgResRootHDtm() : kNoHandle;
  for (ULONG i = 1; i <= keys; ++i) {
    Decimal number(keys == 1 ? index : i);
    // For handle 12, one key with index 3 gives "12:3", but "12" when keyMode is 1 or index is 0.
    // Three keys give "12:1" to "12:3" whatever index and keyMode say.
    bool indexed = keys >= 2 || (index != 0 && keyMode != 1);
    char* key = ComposeBestIKey(handle, indexed ? number.text : nullptr);
    // A null id leaves the handle at kNoHandle, for which no key is composed; the class-variable
    // name can still be added below.
    if (!key) continue;
    names->Add(key);
    if (keys == 1) {
      Counted<MvName> box = Counted<MvName>::Adopt(newName(key, "AlgorithmServer::SetInvalidationAndCompSelLabel"));
      qemPDStackSetInfoBoxID(box.get());
    }
    delete[] key;
  }
  if (onClassVar) names->Add(kClassVarActivated);
  qemPDStackSetInvalidateNames(names.get());
  return true;
}

bool AlgorithmServer::PerClassSampleNames(AlgResultID* id, ULONG classVar, ULONG subModel, MvNames** names,
                                          Vector** map) {
  // Cleared first so that every false return leaves both outputs null.
  if (names) *names = nullptr;
  if (map) *map = nullptr;
  if (!id) return false;
  float value = static_cast<float>(GetSubModelClass(id, subModel));
  Counted<DataBitmap> members = Counted<DataBitmap>::Hold(qemGenClassBitmap(classVar, value));
  DataBitmap* rows = qemXSMRowBitmap(id->GetHXcl());
  MvNames* all = qemGetMainSmpNames();
  if (!members || !all) return false;
  Counted<MvNames> kept = Counted<MvNames>::Hold(new MvNames(0u, 1u));
  if (NoMemoryFor(kept.get(), "AlgorithmServer::PerClassSampleNames")) return false;
  ULONG rowBase = rows ? rows->GetBaseIndex() : 0;
  ULONG n = members->NumBits();
  for (ULONG r = 1; r <= n; ++r) {
    // r counts from 1 and is shifted to each container's own base index. A row the exclusion
    // bitmap does not cover counts as not excluded, which is why IsBit is asked before TestBit.
    bool excluded = rows && rows->IsBit(rowBase + r - 1) && rows->TestBit(rowBase + r - 1);
    if (members->TestBit(members->GetBaseIndex() + r - 1) && !excluded)
      kept->Add(all->Ref(all->GetBaseIndex() + r - 1));
  }
  Counted<Vector> indices = Counted<Vector>::Hold(qemGenClassIndices(rows, classVar, value));
  // The caller takes over what is handed out; an output not asked for is dropped by its local
  // holder.
  if (names) *names = kept.Release();
  if (map) *map = indices.Release();
  return true;
}

// Sets every field to zero or null without freeing the reference-line tables, so they must have
// been handed over before this call.
void AlgorithmServer::ClearPlotSpec() { spec_ = ResultPlotSpec{}; }
