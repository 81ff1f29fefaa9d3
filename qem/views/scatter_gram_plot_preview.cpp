// The sample picture of the scatter preferences: three rows of i times j with a threshold line.
#include "platform/gdi/gdi.h"
#include "qem/prefs/pref_functions.h"
#include "qem/views/scatter_gram.h"
#include "qem/views/scatter_gram_plot.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"

namespace {

MvNames* namesOf(const char* a, const char* b, const char* c) {
  MvNames* names = new MvNames(3, 1u);
  names->Set(1, a);
  names->Set(2, b);
  names->Set(3, c);
  return names;
}

}  // namespace

ScatterGram* ScatterGramPlot::NewPreviewGraph(const tagRECT& rect) {
  ScatterGram* g = new ScatterGram(rect, 0, nullptr, nullptr);
  Matrix* m = new Matrix(3, 3);
  // Fills the rows 1 2 3, 2 4 6 and 3 6 9. The table is symmetric, so swapping the indices changes
  // nothing; columns 1 and 2 as x and y give the points (1, 2), (2, 4) and (3, 6).
  for (ULONG i = 1; i <= 3; ++i)
    for (ULONG j = 1; j <= 3; ++j) m->Set(j, i, static_cast<float>(i * j));
  m->AddRef();
  DataBitmap none(3, false, 1);
  MappedMatrix* data = new MappedMatrix(m, &none, &none, &none, &none);
  data->AddRef();
  MvNames* columns = namesOf("VarA", "VarB", "VarC");
  MvNames* rows = namesOf("Samp1", "Samp2", "Samp3");
  g->SetColNames(columns);
  g->SetRowNames(rows);
  g->SetAxisLabelType(1);
  g->SetPointScaling(0);
  g->SetPtLabeling(1);
  g->AddRefLine(4, 4, 0);
  g->SetXColumn(1);
  g->SetYColumn(2);
  g->SetAxisCaptions("VarA", "VarB");
  g->SetScatterData(data);
  g->SetInfoBoxText("3");
  g->SetPointLabels(rows);
  g->SetColorSequence(qemCSGet());
  g->AssignPoints(data, 1);
  // Applied after the sample's own settings, so a setting both touch ends with the preference.
  ApplyPrefsTo(g);
  // Drops the two references taken above; the graph keeps what it draws from.
  data->Release();
  m->Release();
  return g;
}

// Builds, draws and deletes a graph per call, sized to the device's clip box; the view's own graph
// is not touched.
void ScatterGramPlot::ShowOptionPlot(MvDC& dc) {
  tagRECT box{0, 0, 0, 0};
  GetClipBox(dc.GetHDC(), &box);
  ScatterGram* g = NewPreviewGraph(box);
  g->DrawPlot(dc);
  delete g;
}
