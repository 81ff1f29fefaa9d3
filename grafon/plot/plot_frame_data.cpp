/*
 * Takes over the matrices a plot shows and keeps the per-curve selection bitmaps in step with
 * them. The plot holds one reference to each matrix, which ResetData gives up. Colour lookups for
 * columns and groups also live here.
 */
#include "grafon/plot/plot_frame.h"

#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"
#include "velmar/errors/no_memory.h"

namespace {

void Release(DataType*& d) {
  if (d) d->Release();
  d = nullptr;
}

}  // namespace

int ImPlot::SetPlotData(MappedMatrix* y, MappedMatrix* x) {
  // References are taken before ResetData, since passing the matrix already held could otherwise
  // destroy it.
  if (y) y->AddRef();
  if (x) x->AddRef();
  ResetData();
  yData_ = y, xData_ = x;
  numPoints_ = y ? y->GetRows() : 0;
  bitmapSize_ = y ? y->GetSourceRows() : 0;
  // Without an x matrix there is a single set of points, hence one selection bitmap.
  numCurves_ = y && x ? y->GetCols() : 1;
  for (auto* list : {&sel_, &inRect_}) {
    // Surplus bitmaps are released before the resize discards their pointers. Those that remain
    // are sized to the source rows and cleared, so no selection survives new data.
    for (size_t i = numCurves_; i < list->size(); ++i) (*list)[i]->Release();
    if (list->size() > numCurves_) list->resize(numCurves_);
    for (DataBitmap* b : *list) b->Resize(bitmapSize_, false), b->ClearAll();
    while (list->size() < numCurves_) {
      auto* b = new DataBitmap(bitmapSize_, false, 1);
      if (NoMemoryFor(b, "PlotFrameData")) break;
      b->AddRef();
      list->push_back(b);
    }
  }
  refLines_.CalculatePlotParameters(xColumn_, yColumn_);
  return 1;
}

int ImPlot::SetPlotData(Matrix* y, Matrix* x) {
  auto wrap = [](Matrix* m) {
    return m ? new MappedMatrix(m, static_cast<DataBitmap*>(nullptr), nullptr, nullptr, nullptr) : nullptr;
  };
  MappedMatrix* my = wrap(y);
  MappedMatrix* mx = wrap(x);
  // The plot holds its own references; these only bridge the call.
  if (my) my->AddRef();
  // The inner call adds references of its own, so releasing these afterwards leaves the plot as
  // holder of the wrappers.
  if (mx) mx->AddRef();
  int result = SetPlotData(my, mx);
  if (my) my->Release();
  if (mx) mx->Release();
  return result;
}

void ImPlot::ResetData() {
  DataType* y = yData_;
  DataType* x = xData_;
  Release(y);
  Release(x);
  yData_ = xData_ = nullptr;
}

void ImPlot::SetXAxisBitMap(DataBitmap* bitmap) {
  // Adding the reference first keeps the bitmap alive when the same one is set again.
  if (bitmap) bitmap->AddRef();
  if (xAxisBitmap_) xAxisBitmap_->Release();
  xAxisBitmap_ = bitmap;
}

UINT ImPlot::GetCurveColor(unsigned column, unsigned fallback) {
  if (!yData_ || !GetColorPoints()) return fallback;
  // The palette goes by position in the mapped matrix, so the source column is first traced back
  // to that position.
  for (UINT c = 1; c <= yData_->GetCols(); ++c)
    if (yData_->GetSourceCol(c) == column) return GetColorPoints()->GetPtColor(c);
  return fallback;
}

ULONG ImPlot::GroupColor(UINT ordinal) const {
  ColorPoints* groups = GetColorPoints();
  return groups && !groups->IsEmpty() ? groups->GetPtColor(ordinal) : ptColor_;
}
