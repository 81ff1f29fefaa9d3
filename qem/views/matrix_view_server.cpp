/*
 * Connects a plot's data and the pointer events to the graph that draws them. GenMappedMatrix
 * wraps the plot's matrix with the masks that leave rows and columns out, and GenIndexMatrix
 * builds a matching matrix of item numbers from that result. Pointer events pass through
 * PointerEvt to one virtual handler per kind, which forwards them to the graph. The mapped matrix
 * is held by reference count, while the graph is a plain pointer that is not released here.
 */
#include "qem/views/matrix_view_server.h"

#include "grafon/windows/mv_event.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_plot.h"
#include "qem/views/mv_plot_data.h"
#include "qem/views/view_info.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"

MatrixViewServer::MatrixViewServer(MvPlot* plot) : ViewServer(plot) {}

MatrixViewServer::~MatrixViewServer() { SetMappedMatrix(nullptr); }

// The new matrix is referenced before the old one is released, so setting the matrix already held
// cannot destroy it in between.
void MatrixViewServer::SetMappedMatrix(MappedMatrix* m) {
  if (m) m->AddRef();
  if (mapped_) mapped_->Release();
  mapped_ = m;
}

bool MatrixViewServer::ShowsOriginalData() const {
  ViewInfo* view = ViewInfoRef();
  return view && view->OriginalData();
}

int MatrixViewServer::SetSize(int left, int top, int right, int bottom, int invalidate) {
  SetRect(left, top, right, bottom);
  if (invalidate && GetVSPlot()) GetVSPlot()->InvalidateARect(_IRC{left, top, right, bottom});
  if (graph_) graph_->SetPlotRect(left, top, right, bottom);
  return 1;
}

// Events count as unhandled until the graph is open. The handlers test only for a null graph, so a
// direct call to one of them skips the open check.
int MatrixViewServer::PointerEvt(MvPointerEvent& event) {
  if (!graph_ || !graph_->IsOpened()) return 0;
  switch (event.kind) {
    case kPointerLeftDown: return LButtonDown(event);
    case kPointerLeftUp: return LButtonUp(event);
    case kPointerLeftDouble: return LButtonDblClk(event);
    case kPointerRightDown: return RButtonDown(event);
    case kPointerRightUp: return RButtonUp(event);
    case kPointerRightDouble: return RButtonDblClk(event);
    case kPointerMove: return MouseMove(event);
    case kPointerCursorQuery: return SetCursor(event);
    default: return 0;
  }
}

namespace {

bool shiftOrControl(const MvPointerEvent& e) {
  return (e.keyFlags & (MvPlotData::kShiftKey | MvPlotData::kControlKey)) != 0;
}

}  // namespace

int MatrixViewServer::LButtonDown(MvPointerEvent& e) { return graph_ ? graph_->LButtonDown(e) : 0; }

int MatrixViewServer::LButtonUp(MvPointerEvent& e) { return graph_ ? graph_->LButtonUp(e) : 0; }

// With Shift or Control down a double-click is left unhandled, so it never reaches the graph;
// single clicks go through with either key.
int MatrixViewServer::LButtonDblClk(MvPointerEvent& e) {
  if (!graph_ || shiftOrControl(e)) return 0;
  return graph_->LButtonDblClk(e);
}

int MatrixViewServer::RButtonDown(MvPointerEvent& e) { return graph_ ? graph_->RButtonDown(e) : 0; }

int MatrixViewServer::RButtonUp(MvPointerEvent& e) { return graph_ ? graph_->RButtonUp(e) : 0; }

int MatrixViewServer::RButtonDblClk(MvPointerEvent& e) {
  if (!graph_ || shiftOrControl(e)) return 0;
  return graph_->RButtonDblClk(e);
}

int MatrixViewServer::MouseMove(MvPointerEvent& e) { return graph_ ? graph_->MouseMove(e) : 0; }

int MatrixViewServer::SetCursor(MvPointerEvent&) {
  if (!graph_) return 0;
  graph_->UpdateCursor();
  return 1;
}

namespace {

// One reference for the scope; the object goes with the last one.
template <class T>
struct Held {
  // Wrapping a new object with count 0 makes this its only reference, so it goes at the end of the
  // scope unless something else has taken one.
  explicit Held(T* object = nullptr) : p(object) {
    if (p) p->AddRef();
  }
  ~Held() {
    if (p) p->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* p;
};

// The map of a mapped matrix's rows (columns), rebuilt from what the matrix answers: the
// reference map holds the source positions that exist, the index map the shown ones among them.
Buffer<ULONG>* referenceMap(MappedMatrix* m, bool rows) {
  // Counts first, because the buffer gets its size when it is made, then fills it from index 1.
  // With five source rows of which row 2 maps to 0, the entries are 1, 3, 4, 5.
  ULONG n = rows ? m->GetMatrix()->GetRows() : m->GetMatrix()->GetCols();
  auto present = [&](ULONG src) { return (rows ? m->MapRowIndex(src) : m->MapColIndex(src)) != 0; };
  ULONG count = 0;
  for (ULONG src = 1; src <= n; ++src) count += present(src) ? 1 : 0;
  auto* map = new Buffer<ULONG>(count, 1, 0);
  INT k = 0;
  for (ULONG src = 1; src <= n; ++src)
    if (present(src)) (*map)[++k] = src;
  return map;
}

// Goes from shown position to source position and then to the mapped index. If shown row 2 comes
// from source row 4 and MapRowIndex(4) answers 3, entry 2 is 3.
Buffer<ULONG>* indexMap(MappedMatrix* m, bool rows) {
  ULONG n = rows ? m->GetRows() : m->GetCols();
  auto* map = new Buffer<ULONG>(n, 1, 0);
  for (ULONG i = 1; i <= n; ++i) {
    ULONG src = rows ? m->GetSourceRow(i) : m->GetSourceCol(i);
    (*map)[static_cast<INT>(i)] = rows ? m->MapRowIndex(src) : m->MapColIndex(src);
  }
  return map;
}

}  // namespace

MappedMatrix* MatrixViewServer::GenMappedMatrix() {
  Matrix* data = dynamic_cast<Matrix*>(qemGetPlotData(GetVSPlot() ? GetVSPlot()->GetPlotDescriptor() : nullptr));
  if (!data) return nullptr;
  // These references end when the function returns, so the mapped matrix has to hold whatever
  // masks it keeps. A null mask is passed on as null.
  Held<DataBitmap> columns(GenColumnMask(data)), rows(GenRowMask(data));
  Held<DataBitmap> curveColumns(GenCurveColumnMask()), curveRows(GenCurveRowMask());
  auto* m = new MappedMatrix(data, columns.p, rows.p, curveColumns.p, curveRows.p);
  // GenIndexMatrix reads this mark to decide that items are numbered along the rows.
  m->SetTransposed(true);
  return m;
}

MappedMatrix* MatrixViewServer::GenIndexMatrix(MappedMatrix* m) {
  if (!m || !m->GetMatrix()) return nullptr;
  bool rows = m->IsTransposed();
  ULONG n = rows ? m->GetMatrix()->GetRows() : m->GetMatrix()->GetCols();
  // The numbers form a single line of n cells, laid along the same direction as the items of m.
  // Set takes its two indexes in the order in which the constructor takes the extents.
  Held<Matrix> numbers(new Matrix(rows ? 1 : n, rows ? n : 1));
  for (ULONG i = 1; i <= n; ++i) numbers.p->Set(rows ? 1 : i, rows ? i : 1, static_cast<float>(i));
  Held<Buffer<ULONG>> map(ShowsOriginalData() ? indexMap(m, rows) : referenceMap(m, rows));
  // The numbers shown are the map's entries: item k of the view is number map[k].
  if (rows) return new MappedMatrix(numbers.p, nullptr, nullptr, nullptr, map.p);
  return new MappedMatrix(numbers.p, nullptr, nullptr, map.p, nullptr);
}
