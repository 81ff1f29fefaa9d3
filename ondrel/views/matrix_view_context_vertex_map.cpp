/*
 * Prepares a matrix plot for drawing by laying it out, scaling it and then building a map from
 * 1-based plot positions to data vertex numbers, with 0 for a position that has none. The size of
 * that map limits the vertex range read off the X axis. Two further parts use the axes and the
 * shared record: one clips a reference line to the axis limits, the other picks the name type per
 * axis from the record's orientation.
 */
#include <atomic>
#include <string>

#include "ondrel/views/matrix_view_context.h"
#include "shared/report_path.h"
#include "velmar/numerics/text_dumps.h"

namespace ondrel {

namespace {
// Atomic, so one thread may switch the trace while another prepares a draw.
std::atomic<bool> drawTrace{false};
}  // namespace

void SetDrawTrace(bool on) { drawTrace = on; }
bool IsDrawTraceOn() { return drawTrace; }

// Linear in the vertices; the map goes to a file only while the draw trace is on.
void MatrixViewContext::PrepareToDraw() {
  LayoutPlot();
  ScalePlot();
  buildVertexMap();
}

void MatrixViewContext::buildVertexMap() {
  ULONG n = viewData_->GetPointTotal();
  ViewDataTR* record = ViewInfoRef();
  NVectorInt* points = record ? record->TracesMap_ForVertices_Ref() : nullptr;
  ULONG size = points && points->NumDimensions() == 1 ? points->DimensionSize(0) : 0;
  Vector* map = new Vector(n, 0);
  map->IncRef();
  // The map counts from 1 and the record's points from 0. Positions past a short list, or without
  // a record, get 0.
  for (ULONG i = 1; i <= n; ++i) map->Set(i, i - 1 < size ? static_cast<float>(points->Get(i - 1)) : 0.0f);
  if (drawTrace) WriteVectorToFile(ReportFilePath("GenVtxMapFromVI.txt").c_str(), map, map->Size());
  if (vertexMap_) vertexMap_->Release();
  vertexMap_ = map;
}

ULONG MatrixViewContext::GetMaxNumPlotVertices() const { return vertexMap_ ? vertexMap_->Size() : 0; }

void MatrixViewContext::GetPlottedDataVertexRange(ULONG& first, ULONG& last) const {
  int a = 0, b = 0;
  xAxis_->GetWholePositionRange(a, b);
  ULONG n = GetMaxNumPlotVertices();
  // An out-of-range start falls back to 1 and an end to n: 0 and 10 with n = 9 give 1 and 9.
  first = a >= 2 && static_cast<ULONG>(a) <= n ? static_cast<ULONG>(a) : 1;
  last = b > 0 && static_cast<ULONG>(b) < n ? static_cast<ULONG>(b) : n;
}

bool MatrixViewContext::ComputeRefLine(RefLine* line, MvPoint& first, MvPoint& second) const {
  if (!line) return false;
  double x0, x1, y0, y1;
  xAxis_->GetLimits(x0, x1, false);
  yAxis_->GetLimits(y0, y1, false);
  RPOINT sides[4][2] = {{{x0, y0}, {x0, y1}}, {{x0, y1}, {x1, y1}}, {{x1, y1}, {x1, y0}}, {{x1, y0}, {x0, y0}}};
  MvPoint found[4];
  int count = 0;
  for (auto& side : sides) {
    RPOINT at{0, 0};
    if (line->ComputeIntercept(side[0], side[1], &at))
      found[count++] = MvPoint(xAxis_->ScaleCoord(at.x), yAxis_->ScaleCoord(at.y));
  }
  if (count < 2) return false;
  first = found[0];
  second = found[count - 1];
  // A line through a corner meets two sides at the same point, so a differing point is preferred.
  // If none differs, both ends stay equal.
  for (int i = 1; i < count; ++i)
    if (found[i] != first) {
      second = found[i];
      break;
    }
  return true;
}

LabelNamesType MatrixViewContext::GetHorizontalAxisType() const {
  ViewDataTR* r = ViewInfoRef();
  if (!r) return LN_OWN;
  return static_cast<LabelNamesType>(r->DisplayOrientLineP() == 1 ? r->NamesTypeX() : r->NamesTypeY());
}

LabelNamesType MatrixViewContext::GetVerticalAxisType() const {
  ViewDataTR* r = ViewInfoRef();
  if (!r) return LN_OWN;
  return static_cast<LabelNamesType>(r->DisplayOrientLineP() == 1 ? r->NamesTypeY() : r->NamesTypeX());
}

}  // namespace ondrel
