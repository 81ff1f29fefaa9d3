// The best X variables of an exclusion set from the RankVariables component.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "grafon/windows/message_box.h"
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
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/record_conversions.h"
#include "velmar/numerics/vector.h"

namespace {

// Makes a set that keeps only the X columns a ranking picks. The request is built in the data
// store as a subset node of the set's rows and X columns, with a class subset below it when a
// class column is given. The component answers with positions among the included columns, which
// are mapped back to column numbers, and for Slatz thinned and cut to the number asked. The
// store's nodes are deleted before the set is made, since by then the positions are held locally.
constexpr char kSource[] = "qemSelectBestVariables";
constexpr ULONG kShortCaption = 10105;

// The X columns the set includes (1-based), the class name and the data store's nodes.
struct Request {
  // The order matters: the component's positions index into this list.
  std::vector<ULONG> columns;
  std::string className;
  // A zero node means not made; qemSelectBestVariables tests root to know whether there is
  // anything to delete.
  STOR_VANE_ID root = 0, subset = 0;
};

// A new mark holding the set's row bitmap (1 = left out), all 0 without one.
NMark* rowMark(Exclude* set) {
  DataBitmap* rows = set->GetRowBitmap();
  // A bitmap that yields no record is treated like no bitmap at all, which leaves every row in.
  TagRef* record = rows ? GenTagRefFromDatatype(rows) : nullptr;
  if (record) return static_cast<NMark*>(record);
  NMark* mark = new NMark(1, 1, qemGetNumSamples());
  if (NoMemoryFor(mark, kSource)) return nullptr;
  mark->Fill(0);
  return mark;
}

// A mark over the class columns that leaves in only the chosen one.
NMark* classMark(ULONG classVar) {
  NMark* mark = new NMark(1, 1, qemGetNumClassVars());
  if (NoMemoryFor(mark, kSource)) return nullptr;
  mark->Fill(1);
  // Class columns count from 1 and mark elements from 0, so class column 3 clears element 2.
  // putSubset checks the upper limit before calling.
  mark->Set(0, classVar - 1);
  return mark;
}

// A mark tagged while the request is built; the store keeps its own tags.
struct Tagged {
  explicit Tagged(NMark* m) : mark(m), tag(m ? m->Tag() : 0) {}
  ~Tagged() {
    if (mark) mark->UnTag(tag);
  }
  // A copy would give the same tag back twice.
  Tagged(const Tagged&) = delete;
  Tagged& operator=(const Tagged&) = delete;
  NMark* mark;
  ULONG tag;
};

// Can fail after the root exists. The root is left in the request then, and qemSelectBestVariables
// deletes it whatever the outcome.
bool putSubset(Exclude* set, LONG classVar, Request& r) {
  r.root = qemSvAddDataBlock(0, 3, BLOCK_X);
  if (!r.root) return false;
  Tagged rows(rowMark(set)), columns(bestsel::XColumnMark(set));
  if (!rows.mark || !columns.mark) return false;
  r.subset = qemSvAddSubsetBlock(r.root, 0, kSvNodeSubset, BLOCK_X, rows.mark, columns.mark);
  if (!r.subset) return false;
  if (classVar < 1) return true;
  const ULONG n = static_cast<ULONG>(classVar);
  // The range test comes first, so a class column past the last one adds no class block.
  if (n > qemGetNumClassVars() || !qemSvAddDataBlock(r.root, 3, BLOCK_CLASS)) return false;
  Tagged classes(classMark(n));
  // The class subset hangs below the X subset and uses the same row mark, so both cover the same
  // samples.
  if (!classes.mark || !qemSvAddSubsetBlock(r.root, r.subset, kSvNodeSubset, BLOCK_CLASS, rows.mark, classes.mark))
    return false;
  if (MvName* name = qemGenClassName(n)) {
    name->AddRef();
    r.className = name->Text() ? name->Text() : "";
    name->Release();
  }
  return true;
}

std::vector<ULONG> positionsOf(SAFEARRAY* answer) {
  DataType* d = GenDatatypeFromSA(answer, DT_Vector, 0, 0);
  // The array is finished with here even when the conversion gives nothing, and the result is then
  // empty.
  SafeArrayDestroy(answer);
  std::vector<ULONG> out;
  if (!d) return out;
  auto* v = static_cast<Vector*>(d);
  v->AddRef();
  for (ULONG i = 1; i <= v->Size(); ++i) out.push_back(static_cast<ULONG>(v->Get(i)));
  v->Release();
  return out;
}

// Asks the component; false (the failure declared) when it cannot be had or fails. Slatz ranks
// every included column; the caller's record comes back as it was.
bool rank(udtVariableSelectOptions* options, const Request& r, std::vector<ULONG>& positions) {
  auto* server = static_cast<IRankVariables*>(GetCOMInterface(CLSID_RankVariables, IID_IRankVariables, false));
  // Without the optional component the command fails and the program goes on.
  if (!server) {
    err_Declare(kSource, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, "Cannot get the RankVariables interface.");
    return false;
  }
  // Kept so that the caller's record can be put back right after the call, before its success is
  // tested.
  const udtVariableSelectOptions asked = *options;
  if (options->method == VARSEL_SLATZ) {
    // The whole ranking is asked for because the pair rule may drop columns later; keptColumns
    // makes the cut to the number wanted.
    options->number = static_cast<uint32_t>(r.columns.size());
    options->isPercent = 0;
  }
  SAFEARRAY* answer = nullptr;
  const HRESULT hr = server->Select(r.subset, options, &answer);
  *options = asked;
  // The error is read through the server, so this has to come before its release.
  if (FAILED(hr)) ProcessCOMErrorBSTR(server, IID_IRankVariables);
  server->Release();
  if (FAILED(hr)) return false;
  positions = positionsOf(answer);
  return true;
}

const char* nameOf(MvNames* names, ULONG column) {
  // Columns count from 1 while the list has its own index base; a column outside the list gives
  // null.
  return names && column >= 1 && column <= names->Size() ? names->Ref(names->GetBaseIndex() + column - 1) : nullptr;
}

// Ratio names "left/right": a later one sharing a part with one kept before is dropped.
std::vector<ULONG> uniquePairs(const std::vector<ULONG>& ranked) {
  // For the ranking a/b, c/d, b/e, e/f, the third is dropped because b is taken. Its e is not
  // recorded, so e/f is kept. Names without a slash pass through, and better ranked names win
  // because they come first.
  MvNames* names = qemGetMainVarNames();
  std::set<std::string> taken;
  std::vector<ULONG> kept;
  for (ULONG column : ranked) {
    const std::string name = nameOf(names, column) ? nameOf(names, column) : "";
    const size_t slash = name.find('/');
    if (slash != std::string::npos) {
      const std::string left = name.substr(0, slash), right = name.substr(slash + 1);
      if (taken.count(left) || taken.count(right)) continue;
      taken.insert(left);
      taken.insert(right);
    }
    kept.push_back(column);
  }
  return kept;
}

ULONG requestedCount(const udtVariableSelectOptions& o, size_t included) {
  if (o.isPercent != 1) return o.number;
  // A percentage is taken of the included columns and rounded down: 15 percent of 50 gives 7.5, so
  // 7.
  return static_cast<ULONG>(std::floor(static_cast<double>(o.number) * static_cast<double>(included) * 0.01));
}

// The column numbers kept from the ranked positions.
std::vector<ULONG> keptColumns(const udtVariableSelectOptions& o, const Request& r,
                               const std::vector<ULONG>& positions, bool unique) {
  // Positions become column numbers: with columns 2, 5, 8 and positions 3, 1 the result is 8, 2,
  // still in rank order. Positions outside the list are skipped.
  std::vector<ULONG> ranked;
  for (ULONG p : positions)
    if (p >= 1 && p <= r.columns.size()) ranked.push_back(r.columns[p - 1]);
  if (o.method != VARSEL_SLATZ) return ranked;
  // The pair rule must run before the cut, so that lower ranked columns can fill the places of
  // dropped ones.
  if (unique) ranked = uniquePairs(ranked);
  const ULONG keep = requestedCount(o, r.columns.size());
  // This only shortens the list; the pair rule may leave fewer columns than asked.
  if (ranked.size() > keep) ranked.resize(keep);
  return ranked;
}

bool makeSet(Exclude* source, const udtVariableSelectOptions& o, const Request& r, const std::vector<ULONG>& kept) {
  DataBitmap* cols = new DataBitmap(qemGetNumVariables(), false, 1);
  if (NoMemoryFor(cols, kSource)) return false;
  cols->AddRef();
  // All X columns start as left out and the kept ones are then cleared. With 6 X columns and 2 and
  // 5 kept, the bits of 1, 3, 4 and 6 remain. Variables beyond the X columns get no bit here.
  for (ULONG c = 1; c <= qemGetNumIndepVars(); ++c) cols->SetBit(c, true);
  for (ULONG c : kept) cols->SetBit(c, false);
  // The options are the caller's own again by now, so a Slatz description shows the number asked
  // for and not the full column count.
  MvName* description = qemGenBestVarDesc(&o, r.className.c_str());
  const ULONG made = bestsel::MakeSet(source, nullptr, cols, description);
  if (description) description->Release();
  cols->Release();
  return made != kNoHandle;
}

void reportShortfall(const udtVariableSelectOptions& o, const Request& r, size_t kept) {
  // Only the two weight methods report a shortfall; a Slatz selection thinned by the pair rule
  // gives no message.
  if (o.method != VARSEL_FISHER_WEIGHT && o.method != VARSEL_VARIANCE_WEIGHT) return;
  const ULONG requested = requestedCount(o, r.columns.size());
  if (kept >= requested) return;
  char text[96];
  std::snprintf(text, sizeof text, "Only %i of %i requested variables were selected.", static_cast<int>(kept),
                static_cast<int>(requested));
  const char* caption = qemLangStr(kShortCaption);
  MvhlMessageBox(caption ? caption : "", text, MB_ICONEXCLAMATION);
}

}  // namespace

bool qemSelectBestVariables(MvName* setName, udtVariableSelectOptions* options, bool unique, LONG classVar) {
  Exclude* source = setName && setName->Text() ? qemXSMFind(setName->Text()) : nullptr;
  if (!source || !options) return false;
  Request r;
  r.columns = qemIncludedPositions(source->GetColBitmap(), 1, qemGetNumIndepVars());
  std::vector<ULONG> positions;
  bool ok = !r.columns.empty() && putSubset(source, classVar, r);
  ok = ok && rank(options, r, positions);
  // Runs before ok is tested, so a request that failed halfway also gives up its root.
  if (r.root) qemSvInterface()->DeleteNode(r.root);
  if (!ok) return false;
  const std::vector<ULONG> kept = keptColumns(*options, r, positions, unique);
  if (!makeSet(source, *options, r, kept)) return false;
  // The message follows the making of the set, so a shortfall neither undoes it nor changes the
  // true result.
  reportShortfall(*options, r, kept.size());
  return true;
}
