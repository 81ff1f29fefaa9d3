// The rules that decide which result sets an edit of the table or of an exclusion set leaves
// without matching data, and remove them when told. Sets are visited in creation order from a
// handle list taken before the walk, so a set removed meanwhile is skipped; the results of a set
// are listed afresh before each question, so a result already removed is never asked again.
#include "qem/workspace/rule_functions.h"

#include <vector>

#include "qem/charts/charts_functions.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/enum_obj.h"

namespace {

// The rules compare an edit with the exclusion bitmaps of the sets and ask the algorithms only
// where the bitmaps cannot decide alone. A rule turns the edit's bitmaps into 1-based positions,
// sorts columns into blocks by the table's current sizes and lets a Walk record what it finds.
// Without commit the walk stops at the first result that would be lost and removes nothing; with
// commit it removes each such result and goes on. Since block sizes and bitmaps are read as they
// stand, a rule has to run before its edit is applied.
struct Blocks {
  ULONG x = 0, c = 0, y = 0, samples = 0;
  // The blocks follow one another as X, class, Y: with x = 3, c = 2 and y = 1, column 3 is X, 4
  // and 5 are class, 6 is Y, and 0 and 7 belong to none.
  bool isX(ULONG n) const { return n >= 1 && n <= x; }
  bool isClass(ULONG n) const { return n > x && n <= x + c; }
  bool isY(ULONG n) const { return n > x + c && n <= x + c + y; }
};

// Without a central table all sizes stay 0, so no column falls into a block.
Blocks blocks() {
  Blocks b;
  if (CentralData* t = qemLibraryState().centralData) {
    b.x = t->GetNumIndepVars();
    b.c = t->GetNumClassVars();
    b.y = t->GetNumDepVars();
    b.samples = t->GetNumSamples();
  }
  return b;
}

// The 1-based positions the bitmap marks, counted from its own base index.
std::vector<ULONG> marked(DataBitmap* bits) {
  // Bits 0 and 2 after the base index give positions 1 and 3. The list is ascending, so its front
  // is the lowest mark; a null bitmap gives an empty list.
  std::vector<ULONG> out;
  ULONG n = bits ? bits->NumBits() : 0;
  for (ULONG k = 0; k < n; ++k)
    if (bits->TestBit(bits->GetBaseIndex() + k)) out.push_back(k + 1);
  return out;
}

bool anyMarked(DataBitmap* bits) { return bits && bits->TotalSet() != 0; }

// A position is left out of a set only when its bitmap has the bit set.
bool excludes(DataBitmap* bits, ULONG n) {
  // A set without a bitmap, or a position the bitmap has no bit for, counts as included.
  if (!bits || n == 0) return false;
  ULONG i = bits->GetBaseIndex() + n - 1;
  return bits->IsBit(i) && bits->TestBit(i);
}

std::vector<ULONG> setHandles() {
  std::vector<ULONG> out;
  Buffer<ULONG>* handles = qemXSMGenHXclEnum(false);
  for (UINT k = 0; handles && k < handles->Size(); ++k) out.push_back((*handles)[handles->Begin() + static_cast<INT>(k)]);
  delete handles;
  return out;
}

// The pointers carry no reference. The callers go through the list once and do not return to a
// result they have removed.
std::vector<Datum*> resultsOf(Exclude* set) {
  std::vector<Datum*> out;
  MvEnum* handles = set ? set->EnumAlgResHandles() : nullptr;
  for (UINT k = 0; handles && k < handles->Size(); ++k) {
    EnumObj* entry = (*handles)[handles->Begin() + static_cast<INT>(k)];
    Datum* result = entry ? qemDSMGet(entry->GetValue()) : nullptr;
    if (result && result->GetDataType() == DT_AlgResults) out.push_back(result);
  }
  delete handles;
  return out;
}

// One rule's progress: in check mode the first invalidated result ends it.
class Walk {
 public:
  explicit Walk(bool commit) : commit_(commit) {}
  // With commit this stays false, so the walk goes on to every remaining set.
  bool Done() const { return found_ && !commit_; }
  bool Found() const { return found_; }
  void One(Datum* result) {
    found_ = true;
    if (commit_) qemRemoveAlgResult(result);
  }
  // Counts as a find without looking for results, so a caller first makes sure that the set has
  // some.
  void AllOfSet(Exclude* set, bool closeSetCharts) {
    found_ = true;
    if (!commit_) return;
    if (closeSetCharts) qemCloseChartsWithXclSet(set);
    for (Datum* result : resultsOf(set)) qemRemoveAlgResult(result);
  }
  void AllOfWorkspace() {
    found_ = true;
    if (!commit_) return;
    qemCloseChartsWithAlgResults(nullptr);
    // The sets are listed anew here, whichever set the outer walk has reached; the sets still
    // ahead of it then hold no results and are passed over.
    for (ULONG h : setHandles())
      for (Datum* result : resultsOf(qemXSMGet(h))) qemRemoveAlgResult(result);
  }
  // Asks every result of the set; a refusal invalidates it.
  template <class Ask>
  void EachResult(Exclude* set, Ask ask) {
    for (Datum* result : resultsOf(set)) {
      // In check mode no further result is asked once one has been refused.
      if (Done()) return;
      if (!ask(result)) One(result);
    }
  }

 private:
  bool commit_;
  bool found_ = false;
};

// The sets that hold results, visited in creation order; each is skipped when gone.
template <class Visit>
void eachSetWithResults(Walk& walk, Visit visit) {
  for (ULONG h : setHandles()) {
    // This test falls between sets only; a visitor that loops over positions has to test Done
    // itself.
    if (walk.Done()) return;
    Exclude* set = qemXSMGet(h);
    if (set && set->AlgResultsExist()) visit(set);
  }
}

void tellHostDataChanged() {
  if (MvApplication* app = qemApp()) {
    char topic[] = "DataChange";
    app->Update(topic, nullptr);
  }
  qemDataChangedSet(true);
}

void deleteRows(Walk& walk, const std::vector<ULONG>& rows) {
  eachSetWithResults(walk, [&](Exclude* set) {
    for (ULONG n : rows) {
      // An earlier row of the same edit may have cost the set its last result, and then the other
      // rows have nothing left to decide.
      if (walk.Done() || !set->AlgResultsExist()) return;
      // An included row is part of the set's data, so all its results go. With rows 2 and 5 marked
      // and only 2 excluded, row 2 leads to questions and row 5 then takes whatever is left.
      if (!excludes(set->GetRowBitmap(), n)) walk.AllOfSet(set, false);
      else walk.EachResult(set, [n](Datum* r) { return qemAlgResOKWithRowDelete(r, n) != 0; });
    }
  });
}

void deleteColumns(Walk& walk, const std::vector<ULONG>& cols, const Blocks& b) {
  eachSetWithResults(walk, [&](Exclude* set) {
    for (ULONG n : cols) {
      if (walk.Done() || !set->AlgResultsExist()) return;
      // An included X column costs the set all its results and closes its charts. Excluded X
      // columns, included Y columns and class columns lead to questions, while an excluded Y
      // column costs nothing. Class columns are numbered within their block: with 5 X columns,
      // column 7 is class column 2.
      bool included = !excludes(set->GetColBitmap(), n);
      if (b.isX(n) && included) walk.AllOfSet(set, true);
      else if (b.isX(n)) walk.EachResult(set, [n](Datum* r) { return qemAlgResOKWithExcludedXVarDelete(r, n) != 0; });
      else if (b.isY(n) && included) walk.EachResult(set, [](Datum* r) { return qemAlgResOKWithYVarDelete(r) != 0; });
      else if (b.isClass(n))
        walk.EachResult(set, [n, &b](Datum* r) { return qemAlgResOKWithCVarDelete(r, n - b.x) != 0; });
    }
  });
}

// X columns leaving the X block: an included one takes the set's results with it.
bool xLeaves(DataBitmap* cols, bool commit) {
  if (!qemAlgResultsExist()) return false;
  Walk walk(commit);
  Blocks b = blocks();
  std::vector<ULONG> marks = marked(cols);
  eachSetWithResults(walk, [&](Exclude* set) {
    for (ULONG n : marks) {
      if (walk.Done() || !set->AlgResultsExist()) return;
      if (!b.isX(n)) continue;
      // Judged like a deletion of the column, except that the set's own charts are not closed
      // here.
      if (!excludes(set->GetColBitmap(), n)) walk.AllOfSet(set, false);
      else walk.EachResult(set, [n](Datum* r) { return qemAlgResOKWithExcludedXVarDelete(r, n) != 0; });
    }
  });
  return walk.Found();
}

// Columns joining the X block: one a set includes changes every result's X data.
template <class IsFrom, class AskExcluded>
bool joinsX(DataBitmap* cols, bool commit, IsFrom isFrom, AskExcluded askExcluded) {
  if (!qemAlgResultsExist()) return false;
  Walk walk(commit);
  Blocks b = blocks();
  std::vector<ULONG> marks = marked(cols);
  bool everything = false;
  eachSetWithResults(walk, [&](Exclude* set) {
    for (ULONG n : marks) {
      // The flag is tested first, so after a clearance of the whole workspace the set is not
      // touched again.
      if (everything || walk.Done() || !set->AlgResultsExist()) return;
      if (!isFrom(b, n)) continue;
      if (!excludes(set->GetColBitmap(), n)) {
        // One set that includes the column is enough to cost every set its results, not just its
        // own.
        walk.AllOfWorkspace();
        everything = true;
      } else {
        // For a class column the difference is its number within the class block.
        walk.EachResult(set, [&](Datum* r) { return askExcluded(r, n - b.x) != 0; });
      }
    }
  });
  return walk.Found();
}

}  // namespace

bool qemFindAlgResInvalidatedByDataEdit(RECT cells, bool commit) {
  if (!qemAlgResultsExist()) return false;
  Blocks b = blocks();
  // Left and top are the first column and row of the range. Only this corner is checked against
  // the table; right and bottom go to the algorithm as they are.
  if (cells.left < 0 || cells.top < 0 || static_cast<ULONG>(cells.left) > b.x + b.c + b.y ||
      static_cast<ULONG>(cells.top) > b.samples)
    return false;
  Walk walk(commit);
  eachSetWithResults(walk, [&](Exclude* set) {
    walk.EachResult(set, [&](Datum* r) {
      // The algorithm says whether it used the cells, while EachResult wants true for a result
      // that survives, hence the comparison with 0.
      return qemAlgResUsesValuesInRange(r, cells.left, cells.top, cells.right, cells.bottom) == 0;
    });
  });
  // A check that found a result ends here without telling the host; a commit, and a check that
  // found none, go on to the notice.
  if (walk.Done()) return true;
  tellHostDataChanged();
  return walk.Found();
}

bool qemFindAlgResInvalidatedByNameEdit(RECT cells, bool commit) {
  if (!qemAlgResultsExist()) return false;
  Blocks b = blocks();
  // A range that starts in neither column 0 nor row 0 is no edit of names and finds nothing.
  if (cells.left < 0 || cells.top < 0 || cells.right < 0 || (cells.left != 0 && cells.top != 0)) return false;
  // The right edge gives the column, and only a Y column can invalidate a result through its name.
  ULONG column = static_cast<ULONG>(cells.right);
  if (static_cast<ULONG>(cells.left) > b.x + b.c + b.y || static_cast<ULONG>(cells.top) > b.samples || !b.isY(column))
    return false;
  Walk walk(commit);
  eachSetWithResults(walk, [&](Exclude* set) {
    if (!excludes(set->GetColBitmap(), column))
      walk.EachResult(set, [](Datum* r) { return qemAlgResOKWithYVarRename(r) != 0; });
  });
  return walk.Found();
}

bool qemFindAlgResInvalidatedByDelete(DataBitmap* cols, DataBitmap* rows, bool commit) {
  if (!qemAlgResultsExist()) return false;
  Walk walk(commit);
  if (anyMarked(rows)) deleteRows(walk, marked(rows));
  // A check that has its answer from the rows need not look at the columns; a commit goes on with
  // the results that are left.
  if (walk.Done()) return true;
  if (anyMarked(cols)) deleteColumns(walk, marked(cols), blocks());
  return walk.Found();
}

bool qemFindAlgResInvalidatedByInsert(DataBitmap* cols, DataBitmap* rows, bool commit) {
  if (!qemAlgResultsExist()) return false;
  Walk walk(commit);
  if (anyMarked(rows)) {
    // The lowest marked row stands for the whole insertion: marks 4, 5 and 6 lead to one question
    // about row 4.
    ULONG e = marked(rows).front();
    eachSetWithResults(walk, [&](Exclude* set) {
      walk.EachResult(set, [e](Datum* r) { return qemAlgResOKWithRowInsert(r, e) != 0; });
    });
  }
  if (walk.Done() || !anyMarked(cols)) return walk.Found();
  ULONG e = marked(cols).front();
  Blocks b = blocks();
  eachSetWithResults(walk, [&](Exclude* set) {
    // With 5 X and 2 class columns, an insertion at 5 asks about X, one at 6 about class column 1,
    // and one at 8 asks nothing.
    if (e <= b.x) walk.EachResult(set, [e](Datum* r) { return qemAlgResOKWithXVarInsert(r, e) != 0; });
    else if (b.isClass(e)) walk.EachResult(set, [e, &b](Datum* r) { return qemAlgResOKWithCVarInsert(r, e - b.x) != 0; });
  });
  return walk.Found();
}

bool qemFindAlgResInvalidatedByExclude(ULONG xclHandle, DataBitmap* cols, DataBitmap* rows, bool commit) {
  Exclude* set = qemXSMGet(xclHandle);
  if (!set || !set->AlgResultsExist()) return false;
  Walk walk(commit);
  for (ULONG n : marked(rows))
    if (!excludes(set->GetRowBitmap(), n)) {
      walk.AllOfSet(set, false);
      return true;
    }
  Blocks b = blocks();
  for (ULONG n : marked(cols)) {
    if (walk.Done() || !set->AlgResultsExist()) break;
    if (excludes(set->GetColBitmap(), n)) continue;
    if (b.isX(n)) {
      walk.AllOfSet(set, false);
      return true;
    }
    // A class column that becomes excluded leads to no question.
    if (b.isY(n)) walk.EachResult(set, [](Datum* r) { return qemAlgResOKWithYVarExclude(r) != 0; });
  }
  return walk.Found();
}

bool qemFindAlgResInvalidatedByInclude(ULONG xclHandle, DataBitmap* cols, DataBitmap* rows, bool commit) {
  Exclude* set = qemXSMGet(xclHandle);
  if (!set || !set->AlgResultsExist()) return false;
  Walk walk(commit);
  // A set that excludes no row cannot gain one, so the marks need not be looked at.
  if (anyMarked(set->GetRowBitmap()))
    for (ULONG n : marked(rows))
      if (excludes(set->GetRowBitmap(), n)) {
        walk.AllOfSet(set, false);
        return true;
      }
  // Reaching this point means the rows found nothing, and without an excluded column there is none
  // to gain either, so false is the full answer.
  if (!anyMarked(set->GetColBitmap())) return false;
  Blocks b = blocks();
  for (ULONG n : marked(cols)) {
    if (walk.Done() || !set->AlgResultsExist()) break;
    if (!excludes(set->GetColBitmap(), n)) continue;
    if (b.isX(n)) {
      walk.AllOfSet(set, false);
      return true;
    }
    if (b.isY(n)) walk.EachResult(set, [](Datum* r) { return qemAlgResOKWithYVarInclude(r) != 0; });
  }
  return walk.Found();
}

// Where the column goes makes no difference to the X data it leaves, so this move and the next
// share one rule.
bool qemFindAlgResInvalidatedByXtoC(DataBitmap* cols, bool commit) { return xLeaves(cols, commit); }

bool qemFindAlgResInvalidatedByXtoY(DataBitmap* cols, bool commit) { return xLeaves(cols, commit); }

bool qemFindAlgResInvalidatedByCtoX(DataBitmap* cols, bool commit) {
  return joinsX(
      cols, commit, [](const Blocks& b, ULONG n) { return b.isClass(n); },
      [](Datum* r, ULONG classNumber) { return qemAlgResOKWithCVarDelete(r, classNumber); });
}

// An excluded Y column joining X leaves every result as it was.
bool qemFindAlgResInvalidatedByYtoX(DataBitmap* cols, bool commit) {
  return joinsX(
      cols, commit, [](const Blocks& b, ULONG n) { return b.isY(n); }, [](Datum*, ULONG) { return 1ul; });
}

bool qemFindAlgResInvalidatedByCtoY(DataBitmap* cols, bool commit) {
  if (!qemAlgResultsExist()) return false;
  Walk walk(commit);
  Blocks b = blocks();
  std::vector<ULONG> marks = marked(cols);
  eachSetWithResults(walk, [&](Exclude* set) {
    // No test for remaining results is needed in this loop: EachResult lists them anew for each
    // column and asks nothing when the set has none.
    for (ULONG n : marks) {
      if (walk.Done() || !b.isClass(n)) continue;
      bool included = !excludes(set->GetColBitmap(), n);
      walk.EachResult(set, [&](Datum* r) {
        // For an included column the result must bear both a new Y column and the loss of the
        // class column; for an excluded one only the second question is put.
        return !(included && !qemAlgResOKWithYVarInclude(r)) && qemAlgResOKWithCVarDelete(r, n - b.x) != 0;
      });
    }
  });
  return walk.Found();
}

bool qemFindAlgResInvalidatedByYtoC(DataBitmap* cols, bool commit) {
  if (!qemAlgResultsExist()) return false;
  Walk walk(commit);
  Blocks b = blocks();
  std::vector<ULONG> marks = marked(cols);
  eachSetWithResults(walk, [&](Exclude* set) {
    // Only an included Y column counts, and it is judged as if deleted; the gain of a class column
    // is not asked about.
    for (ULONG n : marks)
      if (!walk.Done() && b.isY(n) && !excludes(set->GetColBitmap(), n))
        walk.EachResult(set, [](Datum* r) { return qemAlgResOKWithYVarDelete(r) != 0; });
  });
  return walk.Found();
}

BYTE qemDelDataInvalidate(DataBitmap* cols, DataBitmap* rows) {
  // The maps are dropped whether or not a result is lost. The rule then runs with commit, so this
  // call removes results and does not merely check.
  qemDropEmptiesMaps();
  return qemFindAlgResInvalidatedByDelete(cols, rows, true) ? 1 : 0;
}

BYTE qemInsDataInvalidate(DataBitmap* cols, DataBitmap* rows) {
  qemDropEmptiesMaps();
  return qemFindAlgResInvalidatedByInsert(cols, rows, true) ? 1 : 0;
}

bool qemOkToExclude(ULONG xclHandle, DataBitmap* cols, DataBitmap* rows) {
  // Runs as a check, so nothing is removed. An unknown set, or one without results, gives true.
  return !qemFindAlgResInvalidatedByExclude(xclHandle, cols, rows, false);
}

bool qemOkToInclude(ULONG xclHandle, DataBitmap* cols, DataBitmap* rows) {
  return !qemFindAlgResInvalidatedByInclude(xclHandle, cols, rows, false);
}
