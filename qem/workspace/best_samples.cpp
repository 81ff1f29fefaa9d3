// The best samples of an exclusion set, class by class, from the RankSamples component.
#include <string>
#include <vector>

#include "interfaces/ranking.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/best_selection.h"
#include "qem/workspace/best_selection_functions.h"
#include "qem/workspace/block_cut.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_mark.h"
#include "velmar/com/com_access.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

namespace {

// Turns a ranking done class by class into new exclusion sets. The included samples are split into
// one member list per class, and Ranker offers each list to the component as a subset node under
// one shared root. The answers are positions within a list, which are translated to sample numbers
// and gathered in row bitmaps shared by the classes, where a set bit means left out. Sets are made
// only after the ranking of all classes has succeeded.
constexpr char kSource[] = "qemSelectBestSamples";

// The samples of each class that the set includes, by 1-based row number, and the class name.
struct Classes {
  std::vector<std::vector<ULONG>> members;
  std::string name;
};

std::vector<ULONG> positionsOf(Vector* v) {
  // Vector elements count from 1, and a null vector gives an empty list.
  std::vector<ULONG> out;
  for (ULONG i = 1; v && i <= v->Size(); ++i) out.push_back(static_cast<ULONG>(v->Get(i)));
  return out;
}

bool classesOf(Exclude* set, LONG classVar, Classes& classes) {
  DataBitmap* rows = set->GetRowBitmap();
  // Below 1 there is a single class without a name, and it must hold at least one sample.
  if (classVar < 1) {
    classes.members.push_back(qemIncludedPositions(rows, 1, qemGetNumSamples()));
    return !classes.members[0].empty();
  }
  const ULONG n = static_cast<ULONG>(classVar);
  Vector* values = qemGenCVarFromXclSet(set->GetName(), n);
  if (!values) return false;
  values->AddRef();
  Matrix* table = GetSlvClassInfo(values);
  values->Release();
  if (!table) return false;
  table->AddRef();
  // Each row of the class table gives one member list, with the class value read from it by Get(1,
  // k). A null vector still adds an empty list, so the lists stay in step with the table.
  for (ULONG k = 1; k <= table->GetRows(); ++k) {
    Vector* members = qemGenClassIndices(rows, n, table->Get(1, k));
    if (members) members->AddRef();
    classes.members.push_back(positionsOf(members));
    if (members) members->Release();
  }
  table->Release();
  if (MvName* name = qemGenClassName(n)) {
    name->AddRef();
    classes.name = name->Text() ? name->Text() : "";
    name->Release();
  }
  return !classes.members.empty();
}

// The picks of one class, read from the answer: two halves for Duplex.
struct Picks {
  std::vector<ULONG> calibration, validation;
};

bool readPicks(SAFEARRAY* answer, bool duplex, Picks& picks) {
  DataType* d = GenDatatypeFromSA(answer, DT_Vector, 0, 0);
  // The array is destroyed before the conversion is tested, so the caller must not touch it again,
  // even after a failure.
  SafeArrayDestroy(answer);
  if (!d) return false;
  auto* v = static_cast<Vector*>(d);
  v->AddRef();
  const std::vector<ULONG> all = positionsOf(v);
  v->Release();
  // Duplex answers with calibration first and validation after it: 10 positions split 5 and 5,
  // while 7 would split 3 and 4. Other methods give the whole answer to calibration.
  const size_t half = duplex ? all.size() / 2 : all.size();
  picks.calibration.assign(all.begin(), all.begin() + static_cast<long>(half));
  if (duplex) picks.validation.assign(all.begin() + static_cast<long>(half), all.end());
  return true;
}

// Every member of the class whose position is not among the picks gets its bit set.
void excludeUnpicked(const std::vector<ULONG>& members, const std::vector<ULONG>& picked, DataBitmap* bits) {
  // Positions count from 1, hence the extra element 0. With members 3, 7, 9 and picks 1 and 3,
  // only position 2 is unmarked, so sample 7 gets its bit. Picks outside the list are ignored.
  std::vector<char> kept(members.size() + 1, 0);
  for (ULONG p : picked)
    if (p >= 1 && p <= members.size()) kept[p] = 1;
  for (size_t p = 1; p <= members.size(); ++p)
    if (!kept[p]) bits->SetBit(members[p - 1], true);
}

// A row mark over every sample: 0 for the class's members, 1 for the rest.
NMark* classRowMark(const std::vector<ULONG>& members) {
  NMark* mark = new NMark(1, 1, qemGetNumSamples());
  if (NoMemoryFor(mark, kSource)) return nullptr;
  mark->Fill(1);
  // Sample numbers count from 1 and mark elements from 0, so sample 5 clears element 4.
  for (ULONG r : members) mark->Set(0, r - 1);
  return mark;
}

// The data store's part of the work: each class's subset node ranked in turn.
class Ranker {
 public:
  Ranker(IRankSamples* server, STOR_VANE_ID root, NMark* columns) : server_(server), root_(root), columns_(columns) {}

  // The two failure signals differ. A mark or node that cannot be made returns false, which stops
  // the loop in rankAll. A failed Select or an unreadable answer sets failed and returns true, so
  // the later classes are still tried and rankAll fails at the end.
  bool rankClass(const std::vector<ULONG>& members, udtSampleSelectOptions* options, DataBitmap* exclude,
                 DataBitmap* validation, bool& failed) {
    NMark* rows = classRowMark(members);
    if (!rows) return false;
    const ULONG tag = rows->Tag();
    const STOR_VANE_ID node = qemSvAddSubsetBlock(root_, 0, kSvNodeSubset, BLOCK_X, rows, columns_);
    if (!node) {
      rows->UnTag(tag);
      return false;
    }
    SAFEARRAY* answer = nullptr;
    const bool duplex = options->method == SMPSEL_DUPLEX;
    Picks picks;
    if (FAILED(server_->Select(node, options, &answer))) {
      ProcessCOMErrorBSTR(server_, IID_IRankSamples);
      failed = true;
    } else if (!readPicks(answer, duplex, picks)) {
      failed = true;
    } else {
      excludeUnpicked(members, picks.calibration, exclude);
      if (duplex) excludeUnpicked(members, picks.validation, validation);
    }
    // The class node is deleted after each class whether or not the ranking worked, while the root
    // and the column mark serve the next one.
    qemSvInterface()->DeleteNode(node);
    rows->UnTag(tag);
    return true;
  }

 private:
  IRankSamples* server_;
  STOR_VANE_ID root_;
  NMark* columns_;
};

DataBitmap* newRowBits() {
  DataBitmap* bits = new DataBitmap(qemGetNumSamples(), false, 1);
  if (NoMemoryFor(bits, kSource)) return nullptr;
  // The reference taken here is the one qemSelectBestSamples releases at its end.
  bits->AddRef();
  return bits;
}

// The set of the rows left out, named with the description, with every X column included when
// allColumns.
bool makeSet(Exclude* source, DataBitmap* rows, udtSampleSelectOptions* o, const std::string& className,
             bool validation, bool allColumns) {
  // A description that could not be built is passed on as null, and MakeSet answers that with
  // kNoHandle.
  MvName* description = qemGenBestSmpDesc(o, className.c_str(), validation);
  const ULONG made = bestsel::MakeSet(source, rows, nullptr, description);
  if (description) description->Release();
  if (made == kNoHandle) return false;
  if (allColumns) {
    DataBitmap* cols = bestsel::AllXColumns();
    if (!cols) return false;
    cols->AddRef();
    qemXSMGet(made)->MergeInclude(nullptr, cols);
    cols->Release();
  }
  return true;
}

bool rankAll(Exclude* source, const Classes& classes, udtSampleSelectOptions* options, DataBitmap* exclude,
             DataBitmap* validation) {
  const STOR_VANE_ID root = qemSvAddDataBlock(0, 3, BLOCK_X);
  // A missing root also leaves columns null, so one test covers both failures, and the root is
  // deleted only if it exists.
  NMark* columns = root ? bestsel::XColumnMark(source) : nullptr;
  if (!columns) {
    if (root) qemSvInterface()->DeleteNode(root);
    return false;
  }
  const ULONG tag = columns->Tag();
  auto* server = static_cast<IRankSamples*>(GetCOMInterface(CLSID_RankSamples, IID_IRankSamples, false));
  bool ok = server != nullptr, failed = false;
  // Without the optional component the command fails and the program goes on.
  if (!server) err_Declare(kSource, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, "Cannot get the RankSamples interface.");
  // The ranker may be built around a null server because ok is then false and the loop does not
  // call it.
  Ranker ranker(server, root, columns);
  for (size_t k = 0; ok && k < classes.members.size(); ++k)
    ok = ranker.rankClass(classes.members[k], options, exclude, validation, failed);
  if (server) server->Release();
  columns->UnTag(tag);
  // The root goes last, after the class nodes added under it, and on failure as well as success.
  qemSvInterface()->DeleteNode(root);
  // ok tells that the loop was not cut short; failed tells that some class could not be ranked.
  return ok && !failed;
}

}  // namespace

bool qemSelectBestSamples(MvName* setName, udtSampleSelectOptions* options, LONG classVar, bool complement) {
  Exclude* source = setName && setName->Text() ? qemXSMFind(setName->Text()) : nullptr;
  Classes classes;
  if (!source || !options || !classesOf(source, classVar, classes)) return false;
  // The component is sent a copy whose unused word is 0.
  udtSampleSelectOptions sent = *options;
  sent.unused = 0;
  DataBitmap* exclude = newRowBits();
  DataBitmap* validation = exclude ? newRowBits() : nullptr;
  // Each step runs only if the ones before it worked. A null validation also stands for a failed
  // exclude bitmap.
  bool ok = validation && rankAll(source, classes, &sent, exclude, validation);
  ok = ok && makeSet(source, exclude, &sent, classes.name, false, false);
  if (ok && complement) {
    // The flip must follow the first makeSet, which needs the bits as ranked. With four samples in
    // one class and picks 1 and 4, the first set leaves out 2 and 3, and this one leaves out 1 and
    // 4.
    exclude->ToggleAll();
    ok = makeSet(source, exclude, &sent, classes.name, true, true);
  }
  // The validation bits were gathered in a bitmap of their own, so the flip above does not affect
  // them.
  if (ok && sent.method == SMPSEL_DUPLEX) ok = makeSet(source, validation, &sent, classes.name, true, true);
  if (exclude) exclude->Release();
  if (validation) validation->Release();
  return ok;
}
