// The multiplot's grids: the triangle and cell matrix, the best-ratio search, rows and columns,
// and the size all cells of one grid agree to draw at. Sizes are computed signed, so a cell of
// no width hides the sub-plots instead of wrapping round to a huge one.
#include <cmath>
#include <cstdlib>

#include "qem/charts/mv_plot.h"
#include "qem/views/array_plot.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "velmar/data/ulong.h"
#include "velmar/numerics/matrix.h"

namespace {

// An empty rectangle, used both to hide a sub-plot and as the starting value for sub-plots the
// cell matrix gives no place.
constexpr _IRC kNoCell{0, 0, 0, 0};

// Takes the number out before Shake, as the answer must not be touched afterwards. A null answer
// or one that is no Ulong counts as 0, which Negotiate passes over.
ULONG answerOf(DataType* answer) {
  Ulong* n = dynamic_cast<Ulong*>(answer);
  ULONG value = n ? n->Get() : 0;
  if (answer) answer->Shake();
  return value;
}

}  // namespace

// Finds the smallest n whose triangle n(n+1)/2 holds all cells: 6 cells give 3, 7 give 4, and 0
// gives 0.
void ArrayPlot::TriangleMatrix(ULONG cells) {
  ULONG n = 0;
  while (n * (n + 1) / 2 < cells) ++n;
  if (!cells_) {
    cells_ = new Matrix(n, n);
    cells_->AddRef();
  } else {
    cells_->Resize(n, n);
  }
  // Wiping after the resize keeps sub-plot numbers of an earlier layout from being read as cells
  // of this one.
  cells_->Set(kEmptyCell);
}

void ArrayPlot::GiveCell(MvPlot* plot, const _IRC& cell, bool invalidate) {
  plot->SetSize(cell, 0);
  plot->SetRect(cell);
  if (invalidate) plot->InvalidatePlotRect();
}

// Gives the sub-plots the empty rectangle and sends them the smallest view size used here, 1. The
// layouts come here when a cell has no width or height left.
void ArrayPlot::HideAllSubPlots(MvDC* dc) {
  ViewVerbInfo* info = new ViewVerbInfo;
  info->AddRef();
  info->SetMvDC(dc);
  info->SetViewSize(1);
  info->SetRect(kNoCell);
  for (ULONG k = 0; k < Count(); ++k) {
    MvPlot* plot = Sub(static_cast<LONG>(k));
    GiveCell(plot, kNoCell, false);
    if (DataType* answer = plot->DoVerb("SetDisplaySize", info)) answer->Shake();
  }
  info->Release();
}

// Asks the sub-plots for the size that suits their cells and settles on the smallest, starting
// from 3. Answers of 3, 0 and 2 agree on 2, since 0 does not vote. Both loops stop at the shorter
// of the cell list and the sub-plot count.
void ArrayPlot::Negotiate(const std::vector<_IRC>& cells, MvDC* dc) {
  ViewVerbInfo* info = new ViewVerbInfo;
  info->AddRef();
  info->SetMvDC(dc);
  ULONG agreed = 3;
  for (ULONG k = 0; k < cells.size() && k < Count(); ++k) {
    info->SetRect(cells[k]);
    ULONG size = answerOf(Sub(static_cast<LONG>(k))->DoVerb("GetBestSize", info));
    if (size > 0 && size < agreed) agreed = size;
  }
  info->SetViewSize(static_cast<LONG>(agreed));
  // While printing the sizes are asked for but not imposed.
  if (!printing_)
    for (ULONG k = 0; k < cells.size() && k < Count(); ++k) {
      info->SetRect(cells[k]);
      if (DataType* answer = Sub(static_cast<LONG>(k))->DoVerb("SetDisplaySize", info)) answer->Shake();
    }
  info->Release();
}

// Fills the grid row by row with a gap of 4 around the cells. A width of 404 in 4 columns gives
// (404 - 4) / 4 - 4 = 96, so the cells start at 4, 104, 204 and 304 and the last ends 4 short of
// the edge.
void ArrayPlot::GridLayout(const _IRC& r, LONG rows, LONG columns, MvDC* dc) {
  // Guards the divisions below; columns_ and rows_ keep their earlier values in that case.
  if (rows <= 0 || columns <= 0) return;
  columns_ = static_cast<ULONG>(columns);
  rows_ = static_cast<ULONG>(rows);
  const LONG w = (r.right - r.left - 4) / columns - 4, h = (r.bottom - r.top - 4) / rows - 4;
  if (w <= 0 || h <= 0) return HideAllSubPlots(dc);
  std::vector<_IRC> cells;
  for (ULONG k = 0; k < Count(); ++k) {
    LONG y = static_cast<LONG>(k) / columns, x = static_cast<LONG>(k) % columns;
    LONG left = r.left + (w + 4) * x + 4, top = r.top + (h + 4) * y + 4;
    cells.push_back(_IRC{left, top, left + w, top + h});
    GiveCell(Sub(static_cast<LONG>(k)), cells.back(), false);
  }
  Negotiate(cells, dc);
}

// Places sub-plots by the numbers in cells_, whose columns and rows count from 1. The label band
// is taken off at the left and at the bottom, so it shifts left but not top.
void ArrayPlot::CellMatrixLayout(const _IRC& r, MvDC* dc) {
  // An array that never built a matrix has one plot at most worth placing: it takes it all.
  if (!cells_ || columns_ == 0 || rows_ == 0) {
    if (Count() == 1) GiveCell(Sub(0), r, !drawing_);
    return;
  }
  const LONG e = LabelBand(dc);
  const LONG cols = static_cast<LONG>(columns_), rws = static_cast<LONG>(rows_);
  const LONG w = (r.right - r.left - 4 - e) / cols - 4, h = (r.bottom - r.top - 4 - e) / rws - 4;
  if (w <= 0 || h <= 0) return HideAllSubPlots(dc);
  std::vector<_IRC> cells(Count(), kNoCell);
  for (ULONG c = 1; c <= columns_ && c <= cells_->GetCols(); ++c)
    for (ULONG rr = 1; rr <= rows_ && rr <= cells_->GetRows(); ++rr) {
      float mark = cells_->Get(c, rr);
      // Tested before the cast, because turning a negative float into an unsigned number is
      // undefined.
      if (mark >= kEmptyCell || mark < 0) continue;
      ULONG k = static_cast<ULONG>(mark);
      // A number past the present count would index beyond both the cells and the sub-plots.
      if (k >= Count()) continue;
      LONG left = r.left + e + 4 + (w + 4) * static_cast<LONG>(c - 1);
      LONG top = r.top + 4 + (h + 4) * static_cast<LONG>(rr - 1);
      cells[k] = _IRC{left, top, left + w, top + h};
      GiveCell(Sub(static_cast<LONG>(k)), cells[k], !drawing_);
    }
  Negotiate(cells, dc);
}

// Tries grids from one row of all sub-plots down to a single column and hands the chosen one to
// GridLayout. Six sub-plots in 600 by 400 start with cells of 95 by 392, then reach 2 rows of 3
// with cells of 194 by 194, which is kept.
void ArrayPlot::BestRatioLayout(const _IRC& r, MvDC* dc) {
  const LONG count = static_cast<LONG>(Count());
  if (count == 0) return;
  LONG rows = 1, columns = count, bestRows = 1, bestColumns = count;
  double best = 0.0;
  for (;;) {
    const LONG w = (r.right - r.left - 4) / columns - 4, h = (r.bottom - r.top - 4) / rows - 4;
    if (w <= 0 || h <= 0) return HideAllSubPlots(dc);
    // The starting best of 0 lies one whole step from 1.5, so a grid must have a ratio strictly
    // between 0.5 and 2.5 to replace it. The first that does scores 0 and cannot be beaten; if
    // none does, the single row stays.
    const double a = static_cast<float>(w) / static_cast<float>(h);
    // A coarse measure: only whole steps away from 1.5 count.
    if (std::labs(static_cast<long>(a - 1.5)) < std::labs(static_cast<long>(best - 1.5))) {
      best = a;
      bestRows = rows;
      bestColumns = columns;
    }
    if (columns == 1) break;
    // Skips row counts that would leave the last row empty: 6 sub-plots in 4 rows need 2 columns,
    // but 3 rows of 2 already hold them.
    do {
      ++rows;
      columns = (count + rows - 1) / rows;
    } while (!(columns <= 1 || (rows - 1) * columns < count));
  }
  GridLayout(r, bestRows, bestColumns, dc);
}

// Numbers the sub-plots into one half of a square matrix. Mode 0 fills the lower left, 1 the upper
// right, 2 the upper left starting from the bottom row, and 3 the lower right with its rows
// running right to left.
void ArrayPlot::TriangleLayout(ULONG mode, const _IRC& r, MvDC* dc) {
  const ULONG count = Count();
  TriangleMatrix(count);
  const ULONG size = cells_->GetCols();
  ULONG k = 0;
  // Cells past the count stay empty: the matrix is triangular, the count need not be.
  auto put = [&](ULONG c, ULONG row) {
    if (k < count) cells_->Set(c, row, static_cast<float>(k));
    ++k;
  };
  if (mode == 0)
    for (ULONG row = 1; row <= size; ++row)
      for (ULONG c = 1; c <= row; ++c) put(c, row);
  if (mode == 1)
    for (ULONG row = 1; row <= size; ++row)
      for (ULONG c = row; c <= size; ++c) put(c, row);
  if (mode == 2)
    for (ULONG row = size; row >= 1; --row)
      for (ULONG c = 1; c <= size - row + 1; ++c) put(c, row);
  if (mode == 3)
    for (ULONG row = 1; row <= size; ++row)
      for (ULONG c = size; c >= size - row + 1; --c) put(c, row);
  // Has to come before the call, which lays out no matrix while either count is zero.
  columns_ = rows_ = size;
  CellMatrixLayout(r, dc);
}

// An expanded sub-plot takes the whole rectangle and the others are left alone. Without a view the
// mode is 4, which ends in the best-ratio search.
void ArrayPlot::Layout(const _IRC& r, MvDC* dc) {
  layoutDirty_ = 0;
  if (MvPlot* plot = Expanded()) {
    plot->SetSize(r, 0);
    return;
  }
  const ULONG count = Count();
  if (count == 1) return CellMatrixLayout(r, dc);
  ViewInfo* view = ViewInfoRef();
  const ULONG mode = view ? view->DspModeArry() : 4;
  const LONG n = static_cast<LONG>(count);
  const LONG s = static_cast<LONG>(std::sqrt(static_cast<double>(count)));
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 3: TriangleLayout(mode, r, dc); break;
    case 5: GridLayout(r, n, 1, dc); break;
    case 6: GridLayout(r, 1, n, dc); break;
    // Near-square with the extra column added first: 5 sub-plots give 2 rows of 3, and 7 give 3
    // rows of 3.
    case 7: {
      LONG columns = s + (s * s < n ? 1 : 0);
      GridLayout(r, s + (s * columns < n ? 1 : 0), columns, dc);
      break;
    }
    // The same with the extra row added first, so 5 sub-plots give 3 rows of 2.
    case 8: {
      LONG rows = s + (s * s < n ? 1 : 0);
      GridLayout(r, rows, s + (rows * s < n ? 1 : 0), dc);
      break;
    }
    default: BestRatioLayout(r, dc); break;
  }
}
