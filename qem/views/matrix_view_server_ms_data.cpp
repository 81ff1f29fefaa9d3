// What the component draws: the curve matrix, the point exclusions and the names of the curves
// and of the points along them.
#include "interfaces/lendrow.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_plot.h"
#include "qem/views/matrix_view_server_ms.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "shared/n_mark.h"
#include "shared/n_string.h"
#include "shared/n_vector_int.h"
#include "velmar/data/mv_names.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"

namespace {

// A null map counts as empty, so loops bounded by this length never touch the pointer.
ULONG lengthOf(NVectorInt* map) { return map ? map->NumElements() : 0; }

// The record keeps its own tag; a map nobody took goes.
void shareColumnMap(ViewInfo* view, NVectorInt* map) {
  if (!map) return;
  // Sharing comes first: the view must hold its tag before ShakeTag, which drops a map that nobody
  // holds.
  view->TracesMapColLineP_Share(map);
  map->ShakeTag();
}

void shareRowMap(ViewInfo* view, NVectorInt* map) {
  if (!map) return;
  view->TracesMapRowLineP_Share(map);
  map->ShakeTag();
}

// The cells of data the maps take, in order; a map entry of 0 leaves its column or row as made.
Matrix* gather(Matrix* data, NVectorInt* columns, NVectorInt* rows, bool withColumns) {
  // Without columns the result has no columns, whatever the map says, and the loops below copy
  // nothing.
  ULONG nc = withColumns ? lengthOf(columns) : 0, nr = lengthOf(rows);
  auto* m = new Matrix(nc, nr);
  ULONG c = 1;
  // Only zero or nonzero matters in a map; an entry's value is not used as an index. The target
  // index j moves on every pass, the source index c only on a nonzero entry: columns {1, 0, 1} put
  // source column 1 into target column 1 and source column 2 into target column 3. Both loops also
  // stop when the data runs out.
  for (ULONG j = 0; j < nc && c <= data->GetCols(); ++j) {
    if (columns->Get(j) == 0) continue;
    ULONG r = 1;
    for (ULONG i = 0; i < nr && r <= data->GetRows(); ++i)
      if (rows->Get(i) != 0) m->Set(j + 1, i + 1, data->Get(c, r++));
    ++c;
  }
  return m;
}

// The names as a store of the record's own: shared from a list, copied from the view's texts.
NStringChar* storeOf(MvNames* names) {
  // The store is borrowed from the list, so the caller has to hold the list until the store has
  // been shared.
  if (!names || !names->SharedData()) return nullptr;
  return names->SharedData();
}

}  // namespace

// Trace maps the view lacks are made on the way, so this has to run before code that reads them.
// The result has one column per curve in both orientations.
Matrix* MatrixViewServerMS::GenYData() {
  ViewInfo* view = ViewInfoRef();
  MvPlot* plot = GetVSPlot();
  Matrix* data = dynamic_cast<Matrix*>(qemGetPlotData(plot ? plot->GetPlotDescriptor() : nullptr));
  if (!view || !data) return nullptr;
  plotData_ = data;
  plotData_->AddRef();
  Matrix* m = nullptr;
  if (ShowsOriginalData()) {
    // A missing map has length 0, which would match a count of 0, hence the separate null test.
    if (lengthOf(view->TracesMapColLineP_Ref()) != qemGetNumVariables() || !view->TracesMapColLineP_Ref())
      shareColumnMap(view, GenTracesMap(LNT_Variables, 0));
    if (lengthOf(view->TracesMapRowLineP_Ref()) != qemGetNumSamples() || !view->TracesMapRowLineP_Ref())
      shareRowMap(view, GenTracesMap(LNT_Samples, 0));
    m = new Matrix(data);
    // The points along a sample's curve are the independent variables alone, so the matrix is
    // brought to that width before it is transposed below.
    if (RowsAreCurves()) m->Resize(qemGetNumIndepVars(), qemGetNumSamples());
  } else {
    auto typeX = static_cast<LabelNamesType>(view->NamesTypeX());
    auto typeY = static_cast<LabelNamesType>(view->NamesTypeY());
    // Here a map that exists is kept whatever its length; only an absent one is made. Names of the
    // view's own need the size of the data, other types pass 0.
    if (!view->TracesMapRowLineP_Ref()) shareRowMap(view, GenTracesMap(typeY, typeY == LNT_Own ? data->GetRows() : 0));
    if (!view->TracesMapColLineP_Ref())
      shareColumnMap(view, GenTracesMap(typeX, typeX == LNT_Own ? data->GetCols() : 0));
    m = gather(data, view->TracesMapColLineP_Ref(), view->TracesMapRowLineP_Ref(),
               typeX == LNT_Own || typeX == LNT_Variables);
  }
  plotData_->Release();
  plotData_ = nullptr;
  if (m && RowsAreCurves()) {
    // Each row becomes a column, and Shake then disposes of the untransposed matrix, which nobody
    // holds.
    Matrix* t = m->GenTrueTranspose();
    m->Shake();
    m = t;
  }
  return m;
}

void MatrixViewServerMS::MakeVertexExclusions() {
  ViewInfo* view = ViewInfoRef();
  if (!view) return;
  NVectorInt* map = view->TracesMap_ForVertices_Ref();
  ULONG n = lengthOf(map);
  auto* marks = new NMark(1UL, BYTE(1), n);
  // A map entry of 0 marks that point as excluded; without a map the marks have length 0.
  for (ULONG k = 0; k < n; ++k)
    if (map->Get(k) == 0) marks->Set(BYTE(1), k);
  view->VertexExclBitmapLineP_Set(marks);
  marks->ShakeTag();
}

void MatrixViewServerMS::MakeNames() {
  ViewInfo* view = ViewInfoRef();
  if (!view) return;
  MvNames* x = nullptr;
  MvNames* y = nullptr;
  NStringChar* ownX = nullptr;
  NStringChar* ownY = nullptr;
  bool rows = RowsAreCurves();
  if (ShowsOriginalData()) {
    // Rows as curves: samples along independent variables; else variables along samples.
    y = rows ? qemGetMainSmpNames() : qemGetMainVarNames();
    x = rows ? qemGenMainIndependentNames() : qemGetMainSmpNames();
  } else {
    ULONG typeX = view->NamesTypeX(), typeY = view->NamesTypeY();
    if (typeX == LNT_Own && view->AxisNamesXRef()) ownX = new NStringChar(view->AxisNamesXRef(), 1);
    else if (typeX == LNT_Variables) x = qemGenMainIndependentNames();
    if (typeY == LNT_Own && view->AxisNamesYRef()) ownY = new NStringChar(view->AxisNamesYRef(), 1);
    else if (typeY == LNT_Samples) y = qemGetMainSmpNames();
    else if (typeY == LNT_Variables) y = qemGenMainIndependentNames();
  }
  // The stores taken next belong to these lists, so both are held until the view has its share.
  if (x) x->AddRef();
  if (y) y->AddRef();
  NStringChar* xs = ownX ? ownX : storeOf(x);
  NStringChar* ys = ownY ? ownY : storeOf(y);
  view->TraceNamesLineP_Share(rows ? ys : xs);
  view->VertexNamesLineP_Share(rows ? xs : ys);
  if (ownX) ownX->ShakeTag();
  if (ownY) ownY->ShakeTag();
  if (x) x->Release();
  if (y) y->Release();
}

// The exclusions and names are refreshed in the view even when there is no matrix to send. The
// result tells whether an archive was made, so it is true without a component as well.
bool MatrixViewServerMS::SendYData() {
  Matrix* m = GenYData();
  MakeVertexExclusions();
  MakeNames();
  if (!m) return false;
  m->AddRef();
  ULONG size = 0;
  unsigned char* archive = m->Archive(size);
  if (archive && component_)
    component_->SetYData(0, archive, ShowsOriginalData() ? 0 : 1, static_cast<INT>(qemGetNumIndepVars()));
  // The component gets the archive only for the length of the call; the block is freed here
  // whether or not it was passed on.
  if (archive) i_free(archive);
  m->Release();
  if (!archive) return false;
  if (!ShowsOriginalData()) UpdateIds();
  return true;
}
