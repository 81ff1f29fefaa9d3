// Filling the missing values of the selected ranges: by zero, a mean, a median, linear
// interpolation along a line, an iterative low-rank estimate, a given value or a 0/1 mask.
// Every range that a fill writes is confirmed before anything is written.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "qem/library/library_functions.h"
#include "qem/table/data_table.h"
#include "qem/workspace/block_functions.h"
#include "velmar/containers/bit_array2.h"
#include "velmar/containers/list.h"
#include "velmar/numerics/factor_tests.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/svd.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr float kMissing = DataTable::kMissing;
constexpr ULONG kTooSmall = 10187;
constexpr ULONG kNoMissing = 10190;
// Bounds for estimateMarked: it stops after this many passes even if the estimates still move.
constexpr int kMaxPasses = 100;
constexpr double kConverged = 0.0001;

// The list holds its contents untyped and the cast is unchecked, so ranges_ must contain nothing
// but TableRange objects.
const TableRange& rangeAt(ListNode* n) { return *static_cast<TableRange*>(n->Content()); }

// A range's rows or columns within the table; first > last when none.
struct Span {
  ULONG first, last;
};
// Limits a range to 1..count, which drops the header at 0. With count 20, the range 0 to 50
// becomes 1 to 20, while 25 to 30 becomes 25 to 20 and is empty to a loop that runs while first <=
// last.
Span clampSpan(int32_t first, int32_t last, ULONG count) {
  ULONG f = static_cast<ULONG>(std::max<int32_t>(first, 1));
  ULONG l = last < 1 ? 0 : std::min<ULONG>(static_cast<ULONG>(last), count);
  return Span{f, l};
}

float meanOf(const std::vector<float>& v) {
  // Avoids a division by zero. FillMean then writes the missing mark back into a line that has no
  // value to average.
  if (v.empty()) return kMissing;
  float sum = 0;
  for (float x : v) sum += x;
  return sum / static_cast<float>(v.size());
}

// The usual median; the caller gives at least one value.
float medianOf(std::vector<float> v) {
  // The vector is a copy, so sorting leaves the caller's order alone. The values 3, 1, 10, 2 sort
  // to 1, 2, 3, 10 and give (2 + 3) / 2 = 2.5.
  size_t n = v.size();
  if (n == 1) return v[0];
  std::sort(v.begin(), v.end());
  if (n % 2) return v[n / 2];
  return (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

// The common end of the fills. When no cell was written, the data is not marked as changed and
// nothing is announced or refreshed.
void DataTable::afterFill(bool written) {
  if (!written) return;
  SetDataChanged(true);
  AnnounceChange();
  RefreshAfterEdit();
}

void DataTable::FillZero(MvDC& dc) {
  if (ranges_->GetNodeCount() == 0) {
    qemMessageBeep(0, 1);
    return;
  }
  // The cells are gathered first because the confirmation needs the full list before the first
  // write. Overlapping ranges may list a cell twice, which only sets it to 0 twice.
  std::vector<POINT> cells;
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    Span rows = clampSpan(r.firstRow, r.lastRow, Rows()), cols = clampSpan(r.firstCol, r.lastCol, Columns());
    for (ULONG c = cols.first; c <= cols.last; ++c)
      for (ULONG row = rows.first; row <= rows.last; ++row)
        if (data_.GetValue(c, row) == kMissing) cells.push_back(POINT{LONG(c), LONG(row)});
  }
  if (!confirmMissingCells(cells)) return;
  for (const POINT& p : cells) {
    data_.SetValue(ULONG(p.x), ULONG(p.y), 0);
    InvalidateRange(dc, ULONG(p.x), ULONG(p.y), ULONG(p.x), ULONG(p.y));
  }
  afterFill(!cells.empty());
}

// Means by columns of whole-column ranges, by rows (X block only) of every other range.
void DataTable::FillMean(MvDC& dc) {
  if (!confirmRangesEdit()) return;
  // Limits the X block to the columns the table really has, so the row means do not read past its
  // edge.
  ULONG x = std::min(qemGetNumIndepVars(), Columns());
  bool written = false;
  // Each write also invalidates its cell on the screen and records that afterFill has work to do.
  auto write = [&](ULONG c, ULONG row, float value) {
    data_.SetValue(c, row, value);
    InvalidateRange(dc, c, row, c, row);
    written = true;
  };
  std::vector<float> present;
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    Span rows = clampSpan(r.firstRow, r.lastRow, Rows()), cols = clampSpan(r.firstCol, r.lastCol, Columns());
    if (r.kind == 1) {
      for (ULONG c = cols.first; c <= cols.last; ++c) {
        present.clear();
        // The mean is taken over the whole column, though only the rows of the range are filled.
        // It is complete before the first write, so filled cells do not enter it: 1, missing, 3
        // gives 2.
        for (ULONG row = 1; row <= Rows(); ++row)
          if (float v = data_.GetValue(c, row); v != kMissing) present.push_back(v);
        float mean = meanOf(present);
        for (ULONG row = rows.first; row <= rows.last; ++row)
          if (data_.GetValue(c, row) == kMissing) write(c, row, mean);
      }
      continue;
    }
    for (ULONG row = rows.first; row <= rows.last; ++row) {
      present.clear();
      for (ULONG c = 1; c <= x; ++c)
        if (float v = data_.GetValue(c, row); v != kMissing) present.push_back(v);
      float mean = meanOf(present);
      // Values are read from the entire X block but written only where the range overlaps it;
      // class and dependent columns stay as they are.
      for (ULONG c = cols.first; c <= std::min(cols.last, x); ++c)
        if (data_.GetValue(c, row) == kMissing) write(c, row, mean);
    }
  }
  afterFill(written);
}

// Medians by columns of whole-column and whole-table ranges, by rows (X block) of the others; a
// line without a present value is left as it is.
void DataTable::FillMedian(MvDC& dc) {
  if (!confirmRangesEdit()) return;
  ULONG x = std::min(qemGetNumIndepVars(), Columns());
  bool written = false;
  std::vector<float> present;
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    Span rows = clampSpan(r.firstRow, r.lastRow, Rows()), cols = clampSpan(r.firstCol, r.lastCol, Columns());
    // One loop serves both directions: line is the column or row being filled and k runs along it.
    bool byColumns = r.kind == 1 || r.kind == 4;
    Span lines = byColumns ? cols : rows;
    for (ULONG line = lines.first; line <= lines.last; ++line) {
      present.clear();
      // The median uses the full line, not just its selected part; the selection decides only
      // which cells are written.
      ULONG across = byColumns ? Rows() : x;
      for (ULONG k = 1; k <= across; ++k) {
        float v = byColumns ? data_.GetValue(line, k) : data_.GetValue(k, line);
        if (v != kMissing) present.push_back(v);
      }
      if (present.empty()) continue;
      float median = medianOf(present);
      Span within = byColumns ? rows : Span{cols.first, std::min(cols.last, x)};
      for (ULONG k = within.first; k <= within.last; ++k) {
        ULONG c = byColumns ? line : k, row = byColumns ? k : line;
        if (data_.GetValue(c, row) != kMissing) continue;
        data_.SetValue(c, row, median);
        InvalidateRange(dc, c, row, c, row);
        written = true;
      }
    }
  }
  afterFill(written);
}

// Fills the gap around the missing position p of a column (down) or row: linearly between the
// nearest present values, flat towards an end that has none.
bool DataTable::fillLine(MvDC& dc, bool down, ULONG line, ULONG p, ULONG first, ULONG last) {
  // Translates a position on the line into a cell: going down, line is the column and k the row;
  // otherwise the two swap.
  auto at = [&](ULONG k) { return down ? data_.GetValue(line, k) : data_.GetValue(k, line); };
  auto put = [&](ULONG k, float v) {
    ULONG c = down ? line : k, row = down ? k : line;
    data_.SetValue(c, row, v);
    InvalidateRange(dc, c, row, c, row);
  };
  // Positions start at 1, so 0 can mean that no present value was found on that side.
  ULONG a = 0, b = 0;
  // The decrement comes before the read, so the search covers p - 1 down to first and does not run
  // at all when p is first.
  for (ULONG k = p; k > first;)
    if (at(--k) != kMissing) {
      a = k;
      break;
    }
  for (ULONG k = p + 1; k <= last; ++k)
    if (at(k) != kMissing) {
      b = k;
      break;
    }
  // Without a present value on either side there is nothing to interpolate from; false tells the
  // caller that nothing was written.
  if (!a && !b) return false;
  if (a && b) {
    // With 1 at position 2 and 7 at position 5 the slope is (7 - 1) / 3 = 2, so positions 3 and 4
    // receive 3 and 5.
    float va = at(a), slope = (at(b) - va) / static_cast<float>(b - a);
    for (ULONG k = a + 1; k < b; ++k) put(k, va += slope);
  } else if (a) {
    float va = at(a);
    for (ULONG k = a + 1; k <= last; ++k) put(k, va);
  } else {
    float vb = at(b);
    for (ULONG k = first; k < b; ++k) put(k, vb);
  }
  return true;
}

void DataTable::FillInterpolated(MvDC& dc) {
  // The fill refuses to start without a current range or when that range is of kind 3; the other
  // ranges are judged one by one below.
  TableRange* cur = CurrentRange();
  if (!cur || cur->kind == 3) {
    qemMessageBeep(0, 1);
    return;
  }
  if (!confirmRangesEdit()) return;
  ULONG x = std::min(qemGetNumIndepVars(), Columns());
  bool written = false;
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    if (r.kind != 1 && r.kind != 2) continue;
    Span rows = clampSpan(r.firstRow, r.lastRow, Rows()), cols = clampSpan(r.firstCol, r.lastCol, Columns());
    bool down = r.kind == 1;
    Span lines = down ? cols : rows;
    // The search for neighbours stays within the range, so a present value just outside it does
    // not serve as an end point. Rows are further limited to the X block.
    Span along = down ? rows : Span{cols.first, std::min(cols.last, x)};
    for (ULONG line = lines.first; line <= lines.last; ++line)
      for (ULONG p = along.first; p <= along.last; ++p) {
        float v = down ? data_.GetValue(line, p) : data_.GetValue(p, line);
        // The first missing position fills its whole gap, so the loop finds the rest of that gap
        // already present.
        if (v == kMissing && fillLine(dc, down, line, p, along.first, along.last)) written = true;
      }
  }
  afterFill(written);
}

// Columns are chosen by IsColumnSelected and not by the range's own limits; the range supplies
// only the rows. Ranges other than kinds 2 and 4 are passed over.
void DataTable::FillWithValue(MvDC& dc, float value) {
  if (ranges_->GetNodeCount() == 0) {
    qemMessageBeep(0, 1);
    return;
  }
  if (!confirmRangesEdit()) return;
  ULONG all = std::min(qemGetNumIndepVars() + qemGetNumClassVars() + qemGetNumDepVars(), Columns());
  bool written = false;
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    if (r.kind != 2 && r.kind != 4) continue;
    Span rows = clampSpan(r.firstRow, r.lastRow, Rows());
    for (ULONG row = rows.first; row <= rows.last; ++row)
      for (ULONG c = 1; c <= all; ++c)
        if (data_.GetValue(c, row) == kMissing && IsColumnSelected(c)) {
          data_.SetValue(c, row, value);
          InvalidateRange(dc, c, row, c, row);
          written = true;
        }
  }
  afterFill(written);
}

void DataTable::FillAsMask(MvDC& dc) {
  if (ranges_->GetNodeCount() == 0) {
    qemMessageBeep(0, 1);
    return;
  }
  if (!confirmRangesEdit()) return;
  ULONG x = std::min(qemGetNumIndepVars(), Columns());
  bool written = false;
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    if (r.kind != 2) continue;
    Span rows = clampSpan(r.firstRow, r.lastRow, Rows());
    for (ULONG row = rows.first; row <= rows.last; ++row)
      for (ULONG c = 1; c <= x; ++c)
        if (data_.GetValue(c, row) == kMissing) {
          // Present values are kept; only gaps become 0 or 1. With X columns 1 to 4, of which 2
          // and 3 are selected, a row missing 1, 2 and 4 gets 0, 1 and 0 there.
          data_.SetValue(c, row, IsColumnSelected(c) ? 1.0f : 0.0f);
          InvalidateRange(dc, c, row, c, row);
          written = true;
        }
  }
  afterFill(written);
}

namespace {

// The iterative low-rank estimate of the marked cells of m (columns are variables), in place.
// False, with m's marked cells at their last estimate, when a numeric step fails.
bool estimateMarked(Matrix& m, BitArray2& marks) {
  // The baseline is taken from the starting values the caller put into the marked cells, so these
  // must be set before the call.
  double s0 = Matrix_SumOfMarkedSquares(&m, &marks);
  int k = 0;
  for (int pass = 1; pass <= kMaxPasses; ++pass) {
    // Scaling works in place, so it gets a copy and m keeps its own units. The offsets are
    // computed anew in each pass because new estimates shift the column means.
    Matrix centred(&m);
    Vector offsets, factors;
    if (!ColScaleData(SCALING_MEAN_CENTER, &centred, &offsets, &factors)) return false;
    if (pass == 1) {
      // The number of factors is chosen once and kept, so later passes refine the same model. A
      // negative result is a failure, while 0 is raised to 1 so that there is a component to
      // estimate from.
      k = OptimalFacBootstrap(&centred, 5);
      if (k < 0) return false;
      k = std::max(k, 1);
    }
    SVD svd(&centred, std::min(centred.GetRows(), centred.GetCols()));
    if (!svd.Run(true)) return false;
    // The scores are handed over to this function, and the unique_ptr frees them on every return.
    std::unique_ptr<Matrix> scores(svd.GetBestiScores(static_cast<ULONG>(k)));
    if (!scores) return false;
    Matrix loadings(svd.GetLoadings());
    Matrix estimate(m.GetCols(), m.GetRows());
    // The loadings are cut to as many columns as there are scores; the product of the two is then
    // the low-rank estimate of the centred data.
    if (!loadings.LimitColumns(scores->GetCols()) || !estimate.maT(scores.get(), &loadings)) return false;
    // The offsets are put back before the copy, since m holds uncentred values. Only marked cells
    // are then replaced, so measured values stay fixed through all passes.
    if (!ColUnscaleData(SCALING_MEAN_CENTER, &estimate, &offsets, &factors)) return false;
    Matrix_CopyMarkedData(&m, &estimate, &marks);
    double s1 = Matrix_SumOfMarkedSquares(&m, &marks);
    // A sum of 0 (every estimate 0) has no relative change: the change itself decides.
    double change = s0 == 0 ? std::fabs(s1 - s0) : std::fabs(s1 - s0) / s0;
    if (change < kConverged) break;
    s0 = s1;
  }
  // Reached on convergence and also when the passes run out; the caller is not told which.
  return true;
}

}  // namespace

bool DataTable::FillSVD(MvDC& dc) {
  ULONG x = qemGetNumIndepVars(), samples = qemGetNumSamples();
  for (ULONG c = 1; c <= Columns(); ++c)
    if (IsColumnSelected(c) && !IsIndependentColumn(c)) {
      showStop("All selected variables must be in the xblock.");
      return false;
    }
  // The flags are indexed from 1 like the table, hence the extra element. They also merge
  // overlapping ranges, so that a variable or sample enters the model once.
  std::vector<bool> varSel(x + 1, false), smpSel(samples + 1, false);
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    if (r.kind == 1)
      for (Span s = clampSpan(r.firstCol, r.lastCol, x); s.first <= s.last; ++s.first) varSel[s.first] = true;
    if (r.kind == 2)
      for (Span s = clampSpan(r.firstRow, r.lastRow, samples); s.first <= s.last; ++s.first) smpSel[s.first] = true;
  }
  std::vector<ULONG> vars, smps;
  for (ULONG c = 1; c <= x; ++c)
    if (varSel[c]) vars.push_back(c);
  for (ULONG s = 1; s <= samples; ++s)
    if (smpSel[s]) smps.push_back(s);
  // A direction without a selection takes part in full: with only rows 3 to 8 selected, the model
  // uses these six samples and all X variables.
  if (vars.empty())
    for (ULONG c = 1; c <= x; ++c) vars.push_back(c);
  if (smps.empty())
    for (ULONG s = 1; s <= samples; ++s) smps.push_back(s);

  Matrix* main = qemGetMainDataMatrix();
  if (!main || vars.empty() || smps.empty()) return false;
  ULONG nv = static_cast<ULONG>(vars.size()), ns = static_cast<ULONG>(smps.size());
  Matrix sub(nv, ns);
  BitArray2 marks(nv, ns);
  std::vector<POINT> missing;
  for (ULONG i = 1; i <= nv; ++i)
    for (ULONG j = 1; j <= ns; ++j) {
      float v = main->Get(vars[i - 1], smps[j - 1]);
      sub.Set(i, j, v);
      if (v == kMissing) {
        // The marks count from 0 and the matrices from 1, so each access to marks subtracts 1. The
        // missing list keeps table positions, which the confirmation needs.
        marks.Set(i - 1, j - 1, i - 1, j - 1);
        missing.push_back(POINT{LONG(vars[i - 1]), LONG(smps[j - 1])});
      }
    }
  if (missing.empty()) {
    showStopText(kNoMissing);
    return false;
  }
  // The larger side must reach 5: 4 variables by 3 samples is refused, 5 by 2 is accepted.
  if (std::max(nv, ns) <= 4) {
    char text[256];
    std::snprintf(text, sizeof text, qemLangStr(kTooSmall), static_cast<int>(std::max(nv, ns)), 5);
    showStop(text);
    return false;
  }
  for (ULONG i = 1; i <= nv; ++i) {
    // A gap starts from the variable's mean over the chosen samples, else from its mean over all
    // samples, else from 0. The missing mark must not stay in sub, where it would be taken for a
    // number.
    float start = sub.GetCol(i)->MeanIgnoreValue(kMissing);
    if (start == kMissing) start = main->GetCol(vars[i - 1])->MeanIgnoreValue(kMissing);
    if (start == kMissing) start = 0;
    for (ULONG j = 1; j <= ns; ++j)
      if (marks.Test(i - 1, j - 1, i - 1, j - 1)) sub.Set(i, j, start);
  }
  // The work is done on sub, so a failed estimate leaves the main matrix untouched and the user is
  // not asked at all.
  if (!estimateMarked(sub, marks)) return false;
  // The estimate replaces cells that stored results may have used.
  if (!confirmMissingCells(missing)) return false;
  for (ULONG i = 1; i <= nv; ++i)
    for (ULONG j = 1; j <= ns; ++j)
      if (marks.Test(i - 1, j - 1, i - 1, j - 1)) {
        // vars and smps lead from positions in sub back to those in the main matrix; only cells
        // that were missing are overwritten.
        main->Set(vars[i - 1], smps[j - 1], sub.Get(i, j));
        InvalidateRange(dc, vars[i - 1], smps[j - 1], vars[i - 1], smps[j - 1]);
      }
  afterFill(true);
  return true;
}

// Whether the range's cells within the table (and at most to lastColumn) hold a missing value.
bool DataTable::rangeHasMissing(const TableRange& r, ULONG lastColumn, bool selectedOnly) const {
  Span rows = clampSpan(r.firstRow, r.lastRow, Rows());
  // The smaller of the two limits applies, so a caller may pass a column count larger than the
  // table's.
  Span cols = clampSpan(r.firstCol, r.lastCol, std::min(Columns(), lastColumn));
  for (ULONG c = cols.first; c <= cols.last; ++c) {
    if (selectedOnly && !IsColumnSelected(c)) continue;
    for (ULONG row = rows.first; row <= rows.last; ++row)
      if (data_.GetValue(c, row) == kMissing) return true;
  }
  return false;
}

// One missing value in a range of any kind but 3 is enough. The mean, interpolation and SVD tests
// build on this one.
bool DataTable::CanFillZero() const {
  if (!originalData_) return false;
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    if (r.kind != 3 && rangeHasMissing(r, Columns(), false)) return true;
  }
  return false;
}

bool DataTable::CanFillMean() const {
  // FillMean reads X variables and samples by table position, so the table must have exactly the
  // size of the data set and carry sample and variable labels.
  if (!CanFillZero() || Rows() != qemGetNumSamples() || Columns() != qemGetNumVariables()) return false;
  auto labelled = [](LabelNamesType t) { return t == LNT_Samples || t == LNT_Variables; };
  if (!labelled(rowType_) || !labelled(colType_)) return false;
  ListNode* head = ranges_->FirstListNode();
  // A single whole-table range is refused. Several ranges must share one kind, either 1 or 2, so
  // that the direction of the means is the same for all.
  if (!head || (!head->NxtNode() && rangeAt(head).kind == 4)) return false;
  if (head->NxtNode())
    for (ListNode* n = head; n; n = n->NxtNode())
      if (rangeAt(n).kind != rangeAt(head).kind || (rangeAt(n).kind != 1 && rangeAt(n).kind != 2)) return false;
  ULONG x = std::min(qemGetNumIndepVars(), Columns());
  for (ListNode* n = head; n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    // Only the position of the range's first column is tested here; that something is missing in
    // the selection was established by CanFillZero.
    if (r.kind == 1 && r.firstCol >= 1 && ULONG(r.firstCol) <= x) return true;
    if (r.kind != 2) continue;
    for (Span rows = clampSpan(r.firstRow, r.lastRow, Rows()); rows.first <= rows.last; ++rows.first) {
      bool missing = false, present = false;
      // The conditional picks which of the two flags to set. A row counts only if it has both a
      // gap to fill and a value to average.
      for (ULONG c = 1; c <= x; ++c) (data_.GetValue(c, rows.first) == kMissing ? missing : present) = true;
      if (missing && present) return true;
    }
  }
  return false;
}

bool DataTable::CanFillInterpolated() const {
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode())
    if (rangeAt(n).kind == 4) return false;
  return CanFillZero();
}

// Counts distinct variables and samples by the same rules as FillSVD, with an empty direction
// counting in full. Both counts must exceed 1; FillSVD still applies its own limit of 5 when it
// runs.
bool DataTable::CanFillSVD() const {
  if (!CanFillZero()) return false;
  ULONG x = qemGetNumIndepVars(), samples = qemGetNumSamples();
  std::vector<bool> vars(x + 1, false), smps(samples + 1, false);
  ULONG nv = 0, ns = 0;
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    if (r.kind == 1)
      for (Span s = clampSpan(r.firstCol, r.lastCol, x); s.first <= s.last; ++s.first)
        if (!vars[s.first]) vars[s.first] = true, ++nv;
    if (r.kind == 2)
      for (Span s = clampSpan(r.firstRow, r.lastRow, samples); s.first <= s.last; ++s.first)
        if (!smps[s.first]) smps[s.first] = true, ++ns;
  }
  return (nv ? nv : x) > 1 && (ns ? ns : samples) > 1;
}

bool DataTable::CanFillWithValue() const {
  ListNode* head = ranges_->FirstListNode();
  for (ListNode* n = head; n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    // The whole table counts only as the sole range. For the test, the range is widened to all
    // columns and then narrowed to the selected ones, as FillWithValue does.
    bool wholeTable = r.kind == 4 && !head->NxtNode();
    if ((wholeTable || r.kind == 2) && rangeHasMissing(TableRange{1, r.firstRow, int32_t(Columns()), r.lastRow, r.kind},
                                                       Columns(), true))
      return true;
  }
  return false;
}

bool DataTable::CanFillAsMask() const {
  ULONG x = std::min(qemGetNumIndepVars(), Columns());
  // The result waits until the loop ends because a later whole-table range still turns the command
  // off.
  bool some = false;
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    if (r.kind == 4) return false;
    if (r.kind == 2 && rangeHasMissing(TableRange{1, r.firstRow, int32_t(x), r.lastRow, 2}, x, false)) some = true;
  }
  return some;
}

// Decides by name whether a fill command is available. Mean and median share one test, as do the
// two value commands; a null or unknown name is disabled.
bool DataTable::FillEnabled(const char* verb) const {
  if (!verb) return false;
  std::string v(verb);
  if (v == "FillZero") return CanFillZero();
  if (v == "FillMean" || v == "FillMedian") return CanFillMean();
  if (v == "FillInterpolated") return CanFillInterpolated();
  if (v == "FillSVD") return CanFillSVD();
  if (v == "FillValueDlg" || v == "FillWithValue") return CanFillWithValue();
  if (v == "FillAsMask") return CanFillAsMask();
  return false;
}
