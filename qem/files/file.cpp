/*
 * Moves the workspace, or a single matrix, between memory and data files by way of a tree of typed
 * nodes kept in an IShareData store. A load has the store read the file below root_, checks the
 * tree, and only then replaces the workspace's table, subsets and results; a save builds a tree of
 * the same shape and has the store write it. The fetch and insert steps share root_ and need it
 * set first, by LoadFileSv when loading and by Save or SaveMatrix when saving. Subsets and results
 * are written only for the store tree type.
 */
#include "qem/files/file.h"

#include <cstdint>
#include <string>

#include "platform/kernel/file_search.h"
#include "platform/kernel/last_error.h"
#include "qem/algorithms/algorithms_functions.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/cluster_data_set.h"
#include "qem/drivers/als/als_results.h"
#include "qem/drivers/cls/cls_results.h"
#include "qem/drivers/hca/hca_results.h"
#include "qem/drivers/knn/knn_results.h"
#include "qem/drivers/lwr/lwr_results.h"
#include "qem/drivers/mcr/cres_results.h"
#include "qem/drivers/pca/pca_results.h"
#include "qem/drivers/simca/simca_results.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/files/io_descriptor.h"
#include "qem/files/slv_data.h"
#include "qem/files/sv_stack.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/object_ident.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/cluster_tr.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/names_conversions.h"
#include "velmar/numerics/record_conversions.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr ULONG kLastFormatId = 998;
// Items nest no deeper than this below a run; a deeper tree is not one the save wrote.
constexpr ULONG kMaxItemDepth = 64;
constexpr char kSaveSource[] = "File::DoSave";
// A folder in the place of the target cannot be replaced by a file.
constexpr DWORD kTargetIsFolder = 0xFFFFFFFEu;

// One format of the walk into entry; false when any call fails.
bool readFormat(IShareData* sv, FILE_TYPE_TAG type, ULONG id, IoDescriptor& io, IoEntry& entry) {
  ULONG number = 0, code = 0;
  char extension[kIoExtensionChars] = "";
  BYTE load = 0, save = 0, third = 0;
  if (FAILED(sv->GetFormatTextNumber(type, id, &number)) ||
      FAILED(sv->GetFormatExtension(type, id, kIoExtensionChars, extension)) ||
      FAILED(sv->GetFormatCode(type, id, &code)) || FAILED(sv->GetFormatLoadFlag(type, id, &load)) ||
      FAILED(sv->GetFormatSaveFlag(type, id, &save)) || FAILED(sv->GetFormatThirdFlag(type, id, &third)))
    return false;
  // Ends the text whatever the store wrote into the buffer, so Set below cannot run past it.
  extension[kIoExtensionChars - 1] = '\0';
  const char* text = qemLangStr(number);
  entry.filter.Set(text ? text : "");
  entry.extension.Set(extension);
  entry.code = code;
  entry.saveable = save ? 1 : 0;
  // These flags belong to the whole descriptor and are only ever switched on here, so one format
  // that can load is enough to set the load flag for the type.
  if (load) io.SetLoadFlag(true);
  if (save) io.SetSaveFlag(true);
  if (third) io.SetThirdFlag(true);
  return true;
}

template <class T>
void drop(T*& slot) {
  if (slot) slot->Release();
  slot = nullptr;
}

// A record the caller made that no node took.
void discard(TagRef* record) {
  // A node that accepted the record holds a reference to it, so an unreferenced record belongs to
  // nobody and is deleted. This makes the call usable after a failure at any step of newNode.
  if (record && !record->IsReferenced()) delete record;
}

// The type is compared before the cast, because NumDimensions may be read only from a record that
// really is an NDimension. A null record fails the test.
bool isRecord(TagRef* t, ULONG type, ULONG dims) {
  return t && t->GetType() == type && static_cast<NDimension*>(t)->NumDimensions() == dims;
}

// The label of node, cut to 1024 characters.
std::string labelOf(IShareData* sv, STOR_VANE_ID node, bool& ok) {
  char buffer[1025] = "";
  // ok gathers failures across calls: once it is false the store is not asked again and the empty
  // text comes back, so callers must test ok before they use the label.
  ok = ok && SUCCEEDED(sv->GetLabel(node, sizeof buffer, buffer));
  return buffer;
}

// The names of a one-dimensional text record, as a new list of base 1.
MvNames* namesOf(NStringChar* store) { return store ? static_cast<MvNames*>(GenNamesFromTagRef(store)) : nullptr; }

// count empty names.
MvNames* emptyNames(ULONG count) {
  auto* names = new MvNames(count, 1);
  if (NoMemoryFor(names, "File::Load")) return nullptr;
  for (ULONG k = 1; k <= count; ++k) names->Set(k, "");
  return names;
}

// Dimension 0 runs over the variables and dimension 1 over the samples. InsertDataBlock creates
// its records in the same order, and an absent block counts as 0 by 0.
ULONG cols(NVectorFloat* v) { return v ? v->DimensionSize(0) : 0; }
ULONG rows(NVectorFloat* v) { return v ? v->DimensionSize(1) : 0; }

// The blocks and names of a tree, as the steps read them.
struct Blocks {
  // The order X, class, Y is fixed: it is the order of the columns in the joined matrix, of the
  // counts and of the bits in a subset's column bitmap.
  NVectorFloat* values[3] = {nullptr, nullptr, nullptr};  // X, class, Y
  NStringChar* names[3] = {nullptr, nullptr, nullptr};
  NStringChar* rowNames = nullptr;
  ULONG Rows() const {
    for (NVectorFloat* v : values)
      if (v) return rows(v);
    return 0;
  }
  bool Any() const { return values[0] || values[1] || values[2]; }
};

// The data the blocks hold, each object with one reference; defaults tells which name lists are
// empty stand-ins.
struct MainData {
  // The destructor gives back the one reference held on each object, so a function can return at
  // any point. Whoever wants to keep an object longer must take a reference of its own.
  Matrix* matrix = nullptr;
  MvNames* variables = nullptr;
  MvNames* samples = nullptr;
  bool defaultVariables = false;
  bool defaultSamples = false;
  ULONG counts[3] = {0, 0, 0};
  ~MainData() {
    drop(matrix);
    drop(variables);
    drop(samples);
  }
};

template <class T>
T* held(T* object) {
  if (object) object->AddRef();
  return object;
}

// Joins the blocks into one matrix and gives each row and column a name slot. It fails when no
// block is present, when the blocks differ in their number of rows, or when there are no cells;
// whatever was made up to then stays in d and goes with it.
bool makeMainData(Blocks& b, MainData& d) {
  ULONG n = b.Rows();
  for (NVectorFloat* v : b.values)
    if (v && rows(v) != n) return false;
  for (int k = 0; k < 3; ++k) d.counts[k] = cols(b.values[k]);
  // The sum is taken in 64 bits so that three large counts cannot wrap into a small total that
  // would pass the checks.
  uint64_t total = uint64_t(d.counts[0]) + d.counts[1] + d.counts[2];
  if (total == 0 || n == 0 || total > 0xFFFFFFFFu) return false;
  // One block is the matrix's store as it is; more are joined into a new one.
  int present = 0, only = 0;
  for (int k = 0; k < 3; ++k)
    if (b.values[k]) {
      ++present;
      only = k;
    }
  Matrix* matrix = nullptr;
  if (present == 1)
    matrix = new Matrix(b.values[only], true);
  else
    matrix = new Matrix(3, b.values[0], b.values[1], b.values[2]);
  d.matrix = held(matrix);
  if (!d.matrix || d.matrix->GetCols() != total || d.matrix->GetRows() != n) return false;
  // A block's names count only when there is one for each of its columns.
  bool anyNames = false;
  // A name list of the wrong length is dropped rather than failing the load: 4 names for 5 columns
  // leave those 5 columns with empty names.
  for (int k = 0; k < 3; ++k) {
    if (b.names[k] && (b.names[k]->NumDimensions() != 1 || b.names[k]->DimensionSize(0) != d.counts[k]))
      b.names[k] = nullptr;
    anyNames = anyNames || b.names[k];
  }
  d.variables = held(new MvNames(static_cast<ULONG>(total), 1));
  if (!d.variables || d.variables->Size() != total) return false;
  // at runs on across the blocks. With 3 X columns and 1 class column, the X names land in 1 to 3
  // and the class name in 4, while c restarts at 0 for each block's own list.
  ULONG at = 1;
  for (int k = 0; k < 3; ++k)
    for (ULONG c = 0; c < d.counts[k]; ++c, ++at) {
      const char* name = b.names[k] ? b.names[k]->Ref(c) : "";
      if (!d.variables->Set(at, name ? name : "")) return false;
    }
  d.defaultVariables = !anyNames;
  // Row names are used only when there is exactly one for each sample; otherwise empty ones take
  // their place and the flag lets loadWorkspace fill in defaults.
  if (b.rowNames && b.rowNames->NumDimensions() == 1 && b.rowNames->DimensionSize(0) == n) {
    d.samples = held(namesOf(b.rowNames));
  } else {
    d.samples = held(emptyNames(n));
    d.defaultSamples = true;
  }
  return d.samples && d.samples->Size() == n;
}

// A subset as the file holds it, checked against the data's shape before anything is created.
struct PendingSet {
  std::string name;
  DataBitmap* cols = nullptr;
  DataBitmap* rows = nullptr;
  std::vector<STOR_VANE_ID> runs;
  PendingSet() = default;
  // The bitmaps change hands without touching their counts. The source must be left null, or its
  // destructor would release what the new owner holds; this matters each time the vector grows.
  PendingSet(PendingSet&& o) noexcept : name(std::move(o.name)), cols(o.cols), rows(o.rows), runs(std::move(o.runs)) {
    o.cols = o.rows = nullptr;
  }
  PendingSet(const PendingSet&) = delete;
  ~PendingSet() {
    drop(cols);
    drop(rows);
  }
};

void declareTree(const char* source, const char* path) {
  err_Declare(source, ERR_ERROR, kFileErrTree, 1, ERR_PARAM_STRING, path ? path : "");
}

}  // namespace

File::File(FILE_TYPE_TAG type, IShareData* sv)
    : type_(type), sv_(sv), root_(0), loadFlags_(0),
      saveFlags_(type == kFileTypeWriteFlagged ? kFileWriteFlagType6 : 0) {
  if (sv_) sv_->AddRef();
}

File::~File() {
  // The root is deleted through the store, so it has to go before the store itself is released.
  dropRoot();
  if (sv_) sv_->Release();
}

bool File::refused() const { return type_ >= kFileTypeNone || type_ == kFileTypeNative || !sv_; }

void File::dropRoot() {
  if (root_ && sv_) sv_->DeleteNode(root_);
  root_ = 0;
}

// subType is a position counted from 0 in the store's format walk: 2 means the first format and
// two steps on, so the third. 0 asks the store nothing and gives no extra flags. Running off the
// end of the walk is a failure.
bool File::formatFlags(ULONG subType, ULONG& flags) {
  flags = 0;
  if (subType == 0) return true;
  ULONG id = 0;
  if (FAILED(sv_->GetFirstFormat(type_, &id))) return false;
  for (ULONG k = 0; k < subType; ++k)
    if (FAILED(sv_->GetNextFormat(type_, id, &id))) return false;
  return SUCCEEDED(sv_->GetFormatFlags(id, &flags));
}

// Reads the file below a fresh root_, first dropping the tree of an earlier call. On success root_
// is set and the caller must drop it or hand it on; on failure it is already gone. Without a
// descriptor the store is given the unknown file type instead of type_.
bool File::LoadFileSv(const char* path, IoDescriptor* io) {
  dropRoot();
  if (FAILED(sv_->CreateNode(0, 0, &root_)) || !root_) {
    root_ = 0;
    return false;
  }
  ULONG flags = loadFlags_, format = 0;
  bool ok = formatFlags(io ? io->GetSubType() : 0, format);
  ULONG fileType = io ? type_ : kFileTypeUnknown;
  STOR_VANE_ID handle = 0;
  ok = ok && SUCCEEDED(sv_->OpenFile(root_, path, flags | format, &fileType, &handle)) &&
       SUCCEEDED(sv_->ReadFile(handle, 0));
  // Opening may have worked even though reading failed, so the handle is closed whenever there is
  // one, before the root is dropped.
  if (handle) sv_->CloseFile(handle);
  if (!ok) dropRoot();
  return ok;
}

// An absent block is no error: both results stay null and the answer is true. A block with a
// record of the wrong kind fails, but unsuitable column names are just left null. No references
// are taken here, so the pointers are to be used before dropRoot.
bool File::FetchDataBlock(ULONG tag, NVectorFloat** values, NStringChar** names) {
  *values = nullptr;
  *names = nullptr;
  STOR_VANE_ID block = 0, child = 0;
  TagRef* record = nullptr;
  if (FAILED(sv_->FindChildByType(tag, root_, &block))) return false;
  if (!block) return true;
  if (FAILED(sv_->GetRecord(block, &record))) return false;
  if (!isRecord(record, kTypeNVectorFloat, 2)) return false;
  *values = static_cast<NVectorFloat*>(record);
  if (FAILED(sv_->FindChildByType(kColumnNames, block, &child))) return false;
  if (child && FAILED(sv_->GetRecord(child, &record))) return false;
  if (child && isRecord(record, kTypeNStringChar, 1)) *names = static_cast<NStringChar*>(record);
  return true;
}

// Absent names, a failing store call and a record of the wrong kind all give null, which
// makeMainData answers with empty names.
NStringChar* File::FetchNames(ULONG tag) {
  STOR_VANE_ID node = 0;
  TagRef* record = nullptr;
  if (FAILED(sv_->FindChildByType(tag, root_, &node)) || !node || FAILED(sv_->GetRecord(node, &record))) return nullptr;
  return isRecord(record, kTypeNStringChar, 1) ? static_cast<NStringChar*>(record) : nullptr;
}

ULONG File::Load(const char* name, IoDescriptor* io) {
  if (refused() || !name || !LoadFileSv(name, io)) return 0;
  bool ok = loadWorkspace(name);
  dropRoot();
  return ok ? 1 : 0;
}

namespace {

// The part of a subset's bitmap under node of that type: its bits appended to into; false when
// its bit count is not count.
bool appendPart(IShareData* sv, STOR_VANE_ID set, ULONG type, ULONG count, std::vector<bool>& into, bool& present,
                bool& ok) {
  STOR_VANE_ID node = 0;
  TagRef* record = nullptr;
  present = false;
  if (FAILED(sv->FindChildByType(type, set, &node)) || (node && FAILED(sv->GetRecord(node, &record)))) {
    ok = false;
    return false;
  }
  if (!node) {
    // A missing part still takes up its full width, so that later parts keep their place. With 5 X
    // columns and no X part, the first class bit is still the sixth entry.
    into.insert(into.end(), count, false);
    return true;
  }
  DataType* bits = GenDatatypeFromTagRef(record, DT_BitMap);
  auto* bitmap = static_cast<DataBitmap*>(bits);
  bool fits = bitmap && bitmap->NumBits() == count;
  // The stored bitmap may start at any index, so bits are read relative to its own base and end up
  // counted from 0 in the vector.
  for (ULONG k = 0; fits && k < count; ++k) into.push_back(bitmap->TestBit(bitmap->GetBaseIndex() + k));
  if (bits) bits->Shake();
  present = fits;
  return fits;
}

// The bitmap comes back with one reference, which PendingSet releases. Its base is 1, so entry 0
// of the vector becomes bit 1.
DataBitmap* bitmapOf(const std::vector<bool>& bits) {
  auto* bitmap = new DataBitmap(static_cast<ULONG>(bits.size()), false, 1);
  if (NoMemoryFor(bitmap, "File::FetchXclSets")) return nullptr;
  bitmap->AddRef();
  for (size_t k = 0; k < bits.size(); ++k)
    if (bits[k]) bitmap->SetBit(static_cast<ULONG>(k + 1), true);
  return bitmap;
}

// The subsets of the tree in file order, each with its bitmaps and run nodes; false with 10239
// declared for a part whose bit count is not its block's, and false for a failing store call.
bool pendingSets(IShareData* sv, STOR_VANE_ID root, const ULONG counts[3], ULONG samples, const char* path,
                 std::vector<PendingSet>& sets) {
  static const ULONG parts[3] = {File::kXBlock, File::kClassBlock, File::kYBlock};
  STOR_VANE_ID set = 0;
  if (FAILED(sv->FindChildByType(File::kSubset, root, &set))) return false;
  while (set) {
    PendingSet p;
    bool ok = true, anyCols = false, present = false;
    p.name = labelOf(sv, set, ok);
    std::vector<bool> colBits, rowBits;
    for (int k = 0; k < 3 && ok; ++k) {
      // A false answer has two causes: with ok still true the bit count is wrong and the tree
      // error is declared here; with ok false a store call failed and nothing is declared.
      if (!appendPart(sv, set, parts[k], counts[k], colBits, present, ok)) {
        if (ok) declareTree("File::FetchXclSets", path);
        return false;
      }
      anyCols = anyCols || present;
    }
    if (!ok || !appendPart(sv, set, File::kRowBitmap, samples, rowBits, present, ok)) {
      if (ok) declareTree("File::FetchXclSets", path);
      return false;
    }
    // The workspace takes both bitmaps or none.
    if (anyCols || present) {
      p.cols = bitmapOf(colBits);
      p.rows = bitmapOf(rowBits);
      if (!p.cols || !p.rows) return false;
    }
    STOR_VANE_ID run = 0;
    if (FAILED(sv->FindChildByType(File::kResultSet, set, &run))) return false;
    while (run) {
      p.runs.push_back(run);
      if (FAILED(sv->NextSiblingByType(File::kResultSet, run, &run))) return false;
    }
    sets.push_back(std::move(p));
    if (FAILED(sv->NextSiblingByType(File::kSubset, set, &set))) return false;
  }
  return true;
}

// Both ends of the range count: 1023 and 1038 pass, while 1022, 1028 and a null record do not. A
// type added to RegenAlgRes must pass here as well, or loadWorkspace turns its file away before
// anything is rebuilt.
bool isResultRecord(TagRef* record) {
  ULONG type = record ? record->GetType() : 0;
  return type >= 1023 && type <= 1038 && type != 1028;
}

// Whether a child of a run holds the record its type needs (types that make nothing pass).
bool itemReadable(ULONG type, TagRef* record) {
  switch (type) {
    case File::kResultSet: return !record || isResultRecord(record);
    case File::kName:
      return isRecord(record, kTypeNStringChar, 1) && static_cast<NDimension*>(record)->DimensionSize(0) > 0;
    case File::kCluster: return record && record->GetType() == kTypeClusterTR;
    case File::kTransforms: return record && record->GetType() == kTypeTransformOptionsTR;
    case File::kMatrix: return isRecord(record, kTypeNVectorFloat, 2);
    case File::kVector: return isRecord(record, kTypeNVectorFloat, 1);
    default: return true;
  }
}

// Walks the children depth first and stops at the first failure. The count starts at 1 for the run
// here but at 1 for the run's direct items in fetchBelow, so this check is one level stricter and
// a tree that passes it cannot reach the limit while being rebuilt.
bool itemsReadable(IShareData* sv, STOR_VANE_ID node, ULONG depth) {
  STOR_VANE_ID child = 0;
  bool ok = depth < kMaxItemDepth && SUCCEEDED(sv->FirstChild(node, &child));
  while (ok && child) {
    ULONG type = 0;
    TagRef* record = nullptr;
    ok = SUCCEEDED(sv->GetNodeType(child, &type)) && SUCCEEDED(sv->GetRecord(child, &record)) &&
         itemReadable(type, record) && itemsReadable(sv, child, depth + 1) &&
         SUCCEEDED(sv->NextSibling(child, &child));
  }
  return ok;
}

// Whether a run can be rebuilt: a record RegenAlgRes knows, or an installed algorithm's name,
// and items that hold what their types need.
bool runReadable(IShareData* sv, STOR_VANE_ID run) {
  TagRef* record = nullptr;
  bool ok = true;
  std::string name = labelOf(sv, run, ok);
  if (!ok || FAILED(sv->GetRecord(run, &record))) return false;
  // FetchAlgResult makes the same choice: with a record the result is rebuilt from it, without one
  // a new result is made from the algorithm's name.
  if (record ? !isResultRecord(record) : qemASMGet(name.c_str()) == nullptr) return false;
  return itemsReadable(sv, run, 1);
}

}  // namespace

// Works in two phases. Everything down to the run checks reads only the tree and can fail without
// harm to the open workspace; from the reset on, the old data is gone. Checks for new node types
// therefore belong in the first phase.
bool File::loadWorkspace(const char* path) {
  Blocks b;
  const ULONG tags[3] = {kXBlock, kClassBlock, kYBlock};
  bool ok = true;
  for (int k = 0; k < 3 && ok; ++k) ok = FetchDataBlock(tags[k], &b.values[k], &b.names[k]);
  b.rowNames = ok ? FetchNames(kRowNames) : nullptr;
  MainData d;
  if (!ok || !b.Any() || !makeMainData(b, d)) {
    declareTree("MvFile::Load", path);
    return false;
  }
  std::vector<PendingSet> checked;
  // The sets read here serve the checks alone; FetchXclSets builds its own from the tree, which
  // must therefore stay alive until it is done.
  if (!pendingSets(sv_, root_, d.counts, d.matrix->GetRows(), path, checked)) return false;
  for (const PendingSet& p : checked)
    for (STOR_VANE_ID run : p.runs)
      if (!runReadable(sv_, run)) {
        declareTree("File::FetchAlgResult", path);
        return false;
      }
  // The file passed: it replaces the workspace.
  qemDataReset();
  qemXSMReset();
  if (!qemDataSetCommit(d.matrix, d.variables, d.samples)) {
    declareTree("MvFile::Load", path);
    return false;
  }
  if (!qemDataSetVarTypes(d.counts[0], d.counts[1], d.counts[2])) {
    declareTree("MvFile::Load {Set Var Types}", path);
    return false;
  }
  ULONG total = d.matrix->GetCols(), samples = d.matrix->GetRows();
  // Default names are written into the workspace's own lists, so this has to follow the commit. It
  // is done only where the file gave no usable names.
  if (d.defaultVariables) qemDataSetDefaultColNames(qemGetMainVarNames(), 1, total);
  if (d.defaultSamples) qemDataSetDefaultRowNames(qemGetMainSmpNames(), 1, samples);
  int sets = FetchXclSets(path);
  // A file without subsets gets one called "Full Data" that excludes nothing. A negative answer
  // means a subset or run could not be rebuilt, and then no such subset is made.
  ok = sets > 0 || (sets == 0 && qemXSMNew("Full Data", nullptr, nullptr) != kNoHandle);
  if (!ok) {
    // Nothing half-built stays behind.
    qemDataReset();
    qemXSMReset();
  }
  return ok;
}

// Answers 1 when subsets were made, 0 when the tree has none and -1 on failure, possibly after
// some subsets were already created; the caller clears those. The column counts come from the
// workspace, so the data and its variable types must be set first.
int File::FetchXclSets(const char* path) {
  Matrix* m = qemGetMainDataMatrix();
  if (!m) return -1;
  const ULONG counts[3] = {qemGetNumIndepVars(), qemGetNumClassVars(), qemGetNumDepVars()};
  std::vector<PendingSet> sets;
  if (!pendingSets(sv_, root_, counts, m->GetRows(), path, sets)) return -1;
  for (PendingSet& p : sets) {
    ULONG handle = qemXSMNew(p.name.c_str(), p.cols, p.rows);
    if (handle == kNoHandle) return -1;
    // Pushing all runs before popping any rebuilds them in the reverse of their order in the tree:
    // A, B, C are made as C, B, A.
    SvStack stack;
    for (STOR_VANE_ID run : p.runs)
      if (!stack.Push(run)) return -1;
    while (!stack.Empty())
      if (!FetchAlgResult(handle, stack.Pop())) return -1;
  }
  return sets.empty() ? 0 : 1;
}

// The record's type tag picks the class and is what makes each static_cast valid, so a case must
// pair the tag with its own record type. A null or unknown record gives null.
BaseRes* File::RegenAlgRes(TagRef* record) {
  if (!record) return nullptr;
  BaseRes* made = nullptr;
  switch (record->GetType()) {
    case PCRResTR::kType: made = new PCRRes(false, static_cast<PCRResTR*>(record)); break;
    case PLSResTR::kType: made = new PLSRes(false, static_cast<PLSResTR*>(record)); break;
    case PLSDAResTR::kType: made = new PLSDARes(false, static_cast<PLSDAResTR*>(record)); break;
    case CalibSubResTR::kType: made = new CALIBRes(false, static_cast<CalibSubResTR*>(record)); break;
    case HCAResTR::kType: made = new HCARes(static_cast<HCAResTR*>(record)); break;
    case XfmResTR::kType: made = new XFormAlgRes(static_cast<XfmResTR*>(record)); break;
    case LWRResTR::kType: made = new LWRRes(false, static_cast<LWRResTR*>(record)); break;
    case CLSResTR::kType: made = new CLSSETRes(false, static_cast<CLSResTR*>(record)); break;
    case CLSSubResTR::kType: made = new CLSRes(false, static_cast<CLSSubResTR*>(record)); break;
    // Each driver's completion asks for its own result class; a common base would be discarded.
    case ALSResTR::kType: made = new ALSRes(false, static_cast<ALSResTR*>(record)); break;
    case MCRResTR::kType: made = new CRESRes(false, static_cast<MCRResTR*>(record)); break;
    case KNNResTR::kType: made = new KNNRes(false, static_cast<KNNResTR*>(record)); break;
    case PCAResTR::kType: made = new PCARes(false, static_cast<PCAResTR*>(record)); break;
    case SIMResTR::kType: made = new SIMSETRes(static_cast<SIMResTR*>(record)); break;
    case SIMSubResTR::kType: made = new SIMRes(static_cast<SIMSubResTR*>(record)); break;
    default: return nullptr;
  }
  if (NoMemoryFor(made, "File::RegenAlgRes")) return nullptr;
  // A result that holds no record after construction is of no use to a load, so it is let go and
  // counts as a failure.
  if (made->GetAlgResTR()) return made;
  made->Shake();
  return nullptr;
}

namespace {

// The object a child of a run stands for; null for a type that makes nothing. made is false
// when the child should have made something and could not.
DataType* objectOf(ULONG type, TagRef* record, bool& made) {
  DataType* object = nullptr;
  made = true;
  switch (type) {
    case File::kResultSet: {
      // made stays true on the early return below, so callers pass over such a record instead of
      // failing the load.
      ULONG t = record ? record->GetType() : 0;
      // Sub-result sets of classification and calibration; the other records make nothing.
      if (t == CalibSubResTR::kType || t == CLSSubResTR::kType || t == SIMSubResTR::kType)
        object = File::RegenAlgRes(record);
      else
        return nullptr;
      break;
    }
    case File::kName: {
      DataType* names = record ? GenNamesFromTagRef(record) : nullptr;
      auto* list = static_cast<MvNames*>(names);
      const char* text = list && list->Size() ? list->Ref(list->GetBaseIndex()) : nullptr;
      object = text ? new MvName(text, 0) : nullptr;
      // The text read above belongs to the list, so the list may go only once the name has been
      // built from it.
      if (names) names->Shake();
      break;
    }
    case File::kCluster:
      object = record && record->GetType() == kTypeClusterTR ? new ClusterDataSet(static_cast<ClusterTR*>(record))
                                                             : nullptr;
      break;
    case File::kTransforms:
      object = record && record->GetType() == kTypeTransformOptionsTR
                   ? new TransformOptions(static_cast<TransformOptionsTR*>(record))
                   : nullptr;
      break;
    case File::kMatrix: object = GenDatatypeFromTagRef(record, DT_Matrix); break;
    case File::kVector: object = GenDatatypeFromTagRef(record, DT_Vector); break;
    default: return nullptr;
  }
  made = object != nullptr;
  return object;
}

// The items below an item, added below it by its name. The save writes every item's children,
// so all of them come back, not only the matrices and vectors of a sub-result set.
bool fetchBelow(IShareData* sv, ULONG handle, STOR_VANE_ID node, const std::string& parent, ULONG depth) {
  STOR_VANE_ID child = 0;
  bool ok = depth < kMaxItemDepth && SUCCEEDED(sv->FirstChild(node, &child));
  while (ok && child) {
    ULONG type = 0;
    TagRef* record = nullptr;
    ok = SUCCEEDED(sv->GetNodeType(child, &type)) && SUCCEEDED(sv->GetRecord(child, &record));
    std::string label = labelOf(sv, child, ok);
    bool made = true;
    DataType* object = ok ? objectOf(type, record, made) : nullptr;
    ok = ok && made;
    if (object) {
      ok = qemAddDatum(handle, label.c_str(), object, parent.c_str(), true) &&
           fetchBelow(sv, handle, child, label, depth + 1);
    }
    ok = ok && SUCCEEDED(sv->NextSibling(child, &child));
  }
  return ok;
}

}  // namespace

// Rebuilds one run: first the result and its datum, then the items below it, and last the commit
// into the subset. The items need the datum's handle as their owner, so it has to exist before the
// loop.
bool File::FetchAlgResult(ULONG xclHandle, STOR_VANE_ID run) {
  bool ok = true;
  std::string alg = labelOf(sv_, run, ok);
  TagRef* record = nullptr;
  if (!ok || FAILED(sv_->GetRecord(run, &record))) return false;
  DataType* data = record ? RegenAlgRes(record) : qemGenDataType(DT_AlgResults, alg.c_str());
  auto* result = dynamic_cast<BaseRes*>(data);
  if (!result) {
    if (data) data->Shake();
    return false;
  }
  result->MarkRegistered();
  ULONG handle = qemCreateDatum(alg.c_str(), result);
  if (handle == kNoHandle) {
    result->Shake();
    return false;
  }
  STOR_VANE_ID child = 0;
  ok = SUCCEEDED(sv_->FirstChild(run, &child));
  while (ok && child) {
    ULONG type = 0;
    TagRef* childRecord = nullptr;
    ok = SUCCEEDED(sv_->GetNodeType(child, &type)) && SUCCEEDED(sv_->GetRecord(child, &childRecord));
    std::string label = labelOf(sv_, child, ok);
    // The folder name was saved as a child node but is a property of the result, so it is set
    // there and makes no datum. Its text is the node's label, not a record.
    if (ok && type == kDisplayName) {
      MvName* folder = new MvName(label.c_str(), 0);
      if (!NoMemoryFor(folder, "File::FetchAlgResult")) result->OMFolderName_Share(folder);
    } else if (ok) {
      bool made = true;
      DataType* object = objectOf(type, childRecord, made);
      ok = made;
      // A null parent puts the item directly below the run; deeper items are added by fetchBelow
      // under this item's label.
      if (object) ok = qemAddDatum(handle, label.c_str(), object, nullptr, true);
      if (ok && object) ok = fetchBelow(sv_, handle, child, label, 1);
    }
    ok = ok && SUCCEEDED(sv_->NextSibling(child, &child));
  }
  // The run joins its subset only after all of its items were added; a failure on the way skips
  // this step.
  ok = ok && qemCommitLoadedAlgResults(xclHandle, qemDSMGet(handle), false);
  return ok;
}

// Reads only the table and leaves the workspace as it is. Unlike Load it insists on an X block,
// and names missing from the file stay empty instead of becoming defaults.
SlvData* File::LoadData(MvName* name, IoDescriptor* io) {
  const char* path = name ? name->Text() : nullptr;
  if (refused() || !path || !LoadFileSv(path, io)) return nullptr;
  Blocks b;
  const ULONG tags[3] = {kXBlock, kClassBlock, kYBlock};
  bool ok = true;
  for (int k = 0; k < 3 && ok; ++k) ok = FetchDataBlock(tags[k], &b.values[k], &b.names[k]);
  b.rowNames = ok ? FetchNames(kRowNames) : nullptr;
  MainData d;
  ok = ok && b.values[0] && makeMainData(b, d);
  SlvData* data = ok ? new SlvData : nullptr;
  if (ok && !NoMemoryFor(data, "File::LoadData")) {
    data->SetData(d.matrix, false);
    data->SetSampleNames(d.samples, false);
    data->SetVariableNames(d.variables, false);
    data->SetDimensions();
    data->SetNumVars(d.counts[0], d.counts[1], d.counts[2]);
  }
  dropRoot();
  return data;
}

// The returned tree stays in the store and is the caller's to delete. root_ is cleared so that
// neither the next load nor the destructor deletes it a second time.
STOR_VANE_ID File::LoadToSv(const char* name, IoDescriptor* io) {
  if (refused()) return 0;
  if (!name) {
    err_Declare("File::LoadToSv", ERR_ERROR, kFileErrNoPath, 0);
    return 0;
  }
  if (!LoadFileSv(name, io)) return 0;
  STOR_VANE_ID root = root_;
  root_ = 0;  // the caller's now
  return root;
}

// A target that does not exist may be written. For an existing file CheckDeleteFile decides, and a
// folder gets a code that matches none of the accepted answers. Denied access is declared under
// its own error, any other obstacle under a general one.
bool File::mayReplace(const char* path) {
  DWORD attributes = GetFileAttributes(path);
  DWORD answer = attributes == INVALID_FILE_ATTRIBUTES ? ERROR_FILE_NOT_FOUND
                 : (attributes & FILE_ATTRIBUTE_DIRECTORY) ? kTargetIsFolder
                                                            : platform::CheckDeleteFile(path);
  if (answer == ERROR_SUCCESS || answer == ERROR_FILE_NOT_FOUND || answer == ERROR_PATH_NOT_FOUND) return true;
  ULONG code = answer == ERROR_ACCESS_DENIED ? kFileErrAccessDenied : kFileErrCannotReplace;
  err_Declare(kSaveSource, ERR_ERROR, code, 1, ERR_PARAM_STRING, path);
  return false;
}

// Creates a node and gives it its type, label and record in turn. owned says whether the record
// was made for this call: if so it is deleted on failure unless the node took it, while a record
// borrowed from a live result must be left alone. An unfinished node stays in the tree until the
// caller's dropRoot.
bool File::newNode(STOR_VANE_ID parent, ULONG type, const char* label, TagRef* record, bool owned, STOR_VANE_ID* node) {
  *node = 0;
  bool ok = SUCCEEDED(sv_->CreateNode(parent, 0, node)) && *node && SUCCEEDED(sv_->SetNodeType(*node, type)) &&
            (!label || SUCCEEDED(sv_->SetLabel(*node, label))) && (!record || SUCCEEDED(sv_->PutRecord(*node, record)));
  if (!ok && owned) discard(record);
  return ok;
}

bool File::InsertDataBlock(ULONG tag, Matrix* matrix, MvNames* names, ULONG first, ULONG count) {
  if (!matrix || count == 0) return true;
  ULONG n = matrix->GetRows();
  // first counts from 1. With 10 columns, first 8 and count 3 end at column 10 and fit, while
  // count 4 would end at 11 and is refused. The sum is made in 64 bits so it cannot wrap.
  if (first < 1 || uint64_t(first) + count - 1 > matrix->GetCols()) return false;
  auto* values = new NVectorFloat(2, count, n);
  if (NoMemoryFor(values, "File::InsertDataBlock")) return false;
  float* cells = reinterpret_cast<float*>(values->m_pData);
  if (!cells || values->NumElements() != count * n) {
    delete values;
    return false;
  }
  for (ULONG c = 0; c < count; ++c) {
    MatrixColumn from = matrix->Column(first - 1 + c);
    // Each variable's samples lie together: with 4 rows, the column at c = 2 starts at cell 8.
    // Column counts from 0, hence the step down from first above.
    float* to = cells + static_cast<size_t>(c) * n;
    for (ULONG r = 0; r < n; ++r) to[r] = from[r];
  }
  STOR_VANE_ID block = 0, child = 0;
  if (!newNode(root_, tag, nullptr, values, true, &block)) return false;
  auto* texts = new NStringChar(1, count);
  if (NoMemoryFor(texts, "File::InsertDataBlock")) return false;
  for (ULONG c = 0; names && c < count; ++c) {
    const char* text = names->Ref(names->GetBaseIndex() + first - 1 + c);
    texts->Set(text ? text : "", c);
  }
  // The names hang below their block, where FetchDataBlock looks for them, and not below the root
  // as the row names do.
  return newNode(block, kColumnNames, nullptr, texts, true, &child);
}

bool File::InsertNames(ULONG tag, MvNames* names) {
  TagRef* record = names ? GenTagRefFromNames(names) : nullptr;
  STOR_VANE_ID node = 0;
  return record && newNode(root_, tag, nullptr, record, true, &node);
}

// Cuts count bits out of the table-wide bitmap into one of base 1. With first 6 and count 2, bits
// 6 and 7 become bits 1 and 2; appendPart puts such pieces together again on load.
bool File::InsertXclElement(STOR_VANE_ID parent, ULONG tag, DataBitmap* bitmap, ULONG first, ULONG count) {
  auto* part = new DataBitmap(count, false, 1);
  if (NoMemoryFor(part, "File::InsertXclElement")) return false;
  part->AddRef();
  for (ULONG k = 0; k < count; ++k)
    if (bitmap->TestBit(bitmap->GetBaseIndex() + first - 1 + k)) part->SetBit(k + 1, true);
  TagRef* record = GenTagRefFromDatatype(part);
  // The record has been made from the bitmap by now, so the reference taken above can go, whether
  // or not that worked.
  part->Release();
  STOR_VANE_ID node = 0;
  return record && newNode(parent, tag, nullptr, record, true, &node);
}

bool File::InsertXclSet(DtObject* subset) {
  ObjectIdent* ident = subset->GetObjectID();
  ULONG handle = ident ? ident->GetDataHandle() : kNoHandle;
  const char* name = qemXSMXclName(handle);
  STOR_VANE_ID node = 0;
  if (!newNode(root_, kSubset, name ? name : subset->NameText(), nullptr, false, &node)) return false;
  DataBitmap* cols = qemXSMColBitmap(handle);
  DataBitmap* rows = qemXSMRowBitmap(handle);
  ULONG x = qemGetNumIndepVars(), c = qemGetNumClassVars(), y = qemGetNumDepVars(), n = qemGetNumSamples();
  if (cols) {
    if (x + c + y == 0) return false;
    // The bitmap must cover every column before it is cut up. With 5 X, 1 class and 2 Y variables
    // it needs 8 bits, the class part starting at 6 and the Y part at 7.
    if (cols->NumBits() < x + c + y) return false;
    if (x && !InsertXclElement(node, kXBlock, cols, 1, x)) return false;
    if (c && !InsertXclElement(node, kClassBlock, cols, x + 1, c)) return false;
    if (y && !InsertXclElement(node, kYBlock, cols, x + c + 1, y)) return false;
  }
  if (rows) {
    if (n == 0 || rows->NumBits() < n || !InsertXclElement(node, kRowBitmap, rows, 1, n)) return false;
  }
  return InsertAlgResults(node, subset);
}

bool File::InsertAlgResults(STOR_VANE_ID subsetNode, DtObject* subset) {
  DtObjectEnum* runs = qemEnumerateObject(subset);
  bool ok = true;
  // Enumerations count from 1 and are walked from the last entry to the first; the unsigned index
  // ends the loop when it reaches 0. Runs that cannot be saved are passed over without failing the
  // save.
  for (ULONG i = runs ? runs->GetTotal() : 0; ok && i >= 1; --i) {
    DtObject* run = (*runs)[i];
    if (!run || !run->CanSave()) continue;
    STOR_VANE_ID node = 0;
    ok = newNode(subsetNode, kResultSet, run->NameText(), nullptr, false, &node) && InsertAlgResult(node, run);
  }
  delete runs;
  return ok;
}

namespace {

Datum* datumOf(DtObject* node) {
  ObjectIdent* ident = node ? node->GetObjectID() : nullptr;
  return ident ? qemDSMGet(ident->GetDataHandle()) : nullptr;
}

}  // namespace

// Fills a run node that already carries its name. A result without a record leaves the node
// without one, and a load then makes the result from that name alone.
bool File::InsertAlgResult(STOR_VANE_ID runNode, DtObject* run) {
  Datum* datum = datumOf(run);
  DataType* data = datum ? datum->GetData() : nullptr;
  auto* result = data && datum->GetDataType() == DT_AlgResults ? dynamic_cast<BaseRes*>(data) : nullptr;
  bool ok = true;
  MvName* folder = result ? result->OMFolderName_GenRef() : nullptr;
  if (folder) {
    STOR_VANE_ID node = 0;
    ok = newNode(runNode, kDisplayName, folder->Text() ? folder->Text() : "", nullptr, false, &node);
    folder->Release();
  }
  // The record still belongs to the result, so it is put directly and not passed through newNode
  // as an owned one.
  if (ok && result && result->GetAlgResTR()) ok = SUCCEEDED(sv_->PutRecord(runNode, result->GetAlgResTR()));
  DtObjectEnum* items = ok ? qemEnumerateObject(run) : nullptr;
  for (ULONG i = items ? items->GetTotal() : 0; ok && i >= 1; --i) {
    DtObject* item = (*items)[i];
    if (item && item->CanSave()) ok = StorvaneARComponent(runNode, item);
  }
  delete items;
  return ok;
}

// Writes one item and, by calling itself, everything below it. An item without data, or of a kind
// not listed in the switch, is left out with its children and still counts as success, whereas a
// listed kind whose record cannot be had fails the save.
bool File::StorvaneARComponent(STOR_VANE_ID parent, DtObject* item) {
  Datum* datum = datumOf(item);
  DataType* data = datum ? datum->GetData() : nullptr;
  if (!data) return true;
  const char* name = item->NameText();
  bool named = name && *name;
  TagRef* record = nullptr;
  bool owned = true;
  ULONG type = 0;
  switch (datum->GetDataType()) {
    case DT_Vector:
    case DT_Matrix:
      // A matrix or vector without a name fails the save, since a load adds items by their label.
      if (!named) return false;
      type = datum->GetDataType() == DT_Vector ? kVector : kMatrix;
      record = GenTagRefFromDatatype(data);
      break;
    case DT_SubAlgResults: {
      auto* sub = dynamic_cast<BaseRes*>(data);
      type = kResultSet;
      record = sub ? sub->GetAlgResTR() : nullptr;
      // The record is lent by the live result, here and in the two cases after it, so a failing
      // newNode must not delete it. The other cases make a new record and leave owned true.
      owned = false;
      // A numbered folder of plots is no result set: it is written without a record, which a load
      // reads as nothing (its plots are made anew).
      if (!sub) {
        STOR_VANE_ID node = 0;
        return newNode(parent, type, named ? name : nullptr, nullptr, false, &node);
      }
      break;
    }
    case DT_ClusterDataSet: {
      auto* set = dynamic_cast<ClusterDataSet*>(data);
      type = kCluster;
      record = set ? set->ClusterTRRef() : nullptr;
      owned = false;
      break;
    }
    case DT_XFormOpts: {
      auto* options = dynamic_cast<TransformOptions*>(data);
      type = kTransforms;
      record = options ? options->GetTransformOptionsTR() : nullptr;
      owned = false;
      break;
    }
    case DT_MvName:
      type = kName;
      record = GenTagRefFromNames(data);
      break;
    default: return true;
  }
  STOR_VANE_ID node = 0;
  if (!record || !newNode(parent, type, named ? name : nullptr, record, owned, &node)) return false;
  DtObjectEnum* children = qemEnumerateObject(item);
  bool ok = true;
  // The children go below this item's own node, the nesting from which fetchBelow rebuilds them.
  for (ULONG i = children ? children->GetTotal() : 0; ok && i >= 1; --i) {
    DtObject* child = (*children)[i];
    if (child && child->CanSave()) ok = StorvaneARComponent(node, child);
  }
  delete children;
  return ok;
}

bool File::writeRoot(const char* path, ULONG subType, bool prepare) {
  ULONG format = 0;
  STOR_VANE_ID handle = 0;
  bool ok = formatFlags(subType, format) && SUCCEEDED(sv_->CreateFile(root_, path, type_, &handle)) && handle &&
            (!prepare || SUCCEEDED(sv_->PrepareWrite(handle, 0))) &&
            SUCCEEDED(sv_->WriteFile(handle, saveFlags_ | format));
  // The close comes first in the expression so that it runs even after a failed write, and its own
  // failure fails the save as well.
  if (handle) ok = SUCCEEDED(sv_->CloseFile(handle)) && ok;
  return ok;
}

bool File::Save(const char* name, ULONG subType) {
  if (refused() || !name || !*name) return false;
  Matrix* matrix = qemGetMainDataMatrix();
  MvNames* variables = qemGetMainVarNames();
  MvNames* samples = qemGetMainSmpNames();
  // Nothing is built until the target is known to be replaceable, so a refused save leaves the
  // file and the store as they were.
  if (!matrix || !variables || !samples || !mayReplace(name)) return false;
  dropRoot();
  if (FAILED(sv_->CreateNode(0, 0, &root_)) || !root_ || FAILED(sv_->SetNodeType(root_, kRoot))) {
    dropRoot();
    return false;
  }
  ULONG x = qemGetNumIndepVars(), c = qemGetNumClassVars(), y = qemGetNumDepVars();
  // The three blocks split the one matrix by position: X starts at column 1, class at x + 1 and Y
  // at x + c + 1. A kind with no variables writes no block, which a load accepts as absent.
  bool ok = InsertDataBlock(kXBlock, matrix, variables, 1, x) &&
            InsertDataBlock(kClassBlock, matrix, variables, x + 1, c) &&
            InsertDataBlock(kYBlock, matrix, variables, x + c + 1, y) && InsertNames(kRowNames, samples);
  if (ok && type_ == kFileTypeStoreTree) {
    DtObjectEnum* top = qemEnumerateObject();
    // The first top-level object is taken as the main data and its children as the subsets.
    DtObject* mainData = top ? (*top)[1] : nullptr;
    DtObjectEnum* subsets = mainData ? qemEnumerateObject(mainData) : nullptr;
    delete top;  // the subsets hold their parent
    // A subset that cannot be written fails the save rather than leaving its runs out of the file.
    for (ULONG i = 1; ok && subsets && i <= subsets->GetTotal(); ++i) {
      DtObject* subset = (*subsets)[i];
      if (subset && subset->CanSave()) ok = InsertXclSet(subset);
    }
    delete subsets;
  }
  ok = ok && writeRoot(name, subType, true);
  dropRoot();
  return ok;
}

bool File::SaveMatrix(const char* name, const char* title, Matrix* matrix, MvNames* columns, MvNames* rows,
                      ULONG subType) {
  if (refused() || !name || !matrix || !columns || !rows) return false;
  if (columns->Size() != matrix->GetCols() || rows->Size() != matrix->GetRows()) return false;
  if (!mayReplace(name)) return false;
  ULONG x = matrix->GetCols(), c = 0, y = 0;
  ULONG ix = 0, ic = 0, iy = 0;
  // The split into kinds is used only when it accounts for every column: 4, 1 and 2 fit a matrix
  // of 7 columns. Otherwise all columns are written as X.
  if (title && qemGetNumVarsIncluded(title, &ix, &ic, &iy) && uint64_t(ix) + ic + iy == matrix->GetCols()) {
    x = ix;
    c = ic;
    y = iy;
  }
  dropRoot();
  if (FAILED(sv_->CreateNode(0, 0, &root_)) || !root_ || FAILED(sv_->SetNodeType(root_, kRoot))) {
    dropRoot();
    return false;
  }
  bool ok = InsertDataBlock(kXBlock, matrix, columns, 1, x) &&
            InsertDataBlock(kClassBlock, matrix, columns, x + 1, c) &&
            InsertDataBlock(kYBlock, matrix, columns, x + c + 1, y) && InsertNames(kRowNames, rows) &&
            writeRoot(name, subType, false);
  dropRoot();
  return ok;
}

// Fills one entry for each format the store lists for this type. It does not ask refused(), so the
// native type gets its list too. A failing call at any format discards the whole descriptor.
IoDescriptor* File::GenIoDescriptor() {
  ULONG count = 0, id = 0;
  if (type_ >= kFileTypeNone || !sv_ || FAILED(sv_->GetFormatCount(type_, &count))) return nullptr;
  IoDescriptor* io = new IoDescriptor(count);
  if (NoMemoryFor(io, "File::GenIoDescriptor")) return nullptr;
  io->SetLoadFlag(false);  // the flags are what the formats say
  bool ok = SUCCEEDED(sv_->GetFirstFormat(type_, &id));
  // The walk ends when the entries are full or when the store gives an id above the last valid
  // one. The next id is also asked for after the final entry, and that call has to succeed too.
  for (ULONG k = 0; ok && k < io->Size() && id <= kLastFormatId; ++k) {
    ok = readFormat(sv_, type_, id, *io, (*io)[k]) && SUCCEEDED(sv_->GetNextFormat(type_, id, &id));
  }
  if (ok) return io;
  io->Shake();
  return nullptr;
}
