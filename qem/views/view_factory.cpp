/*
 * Makes the view server for a view id through a replaceable function pointer. qemVSMNewView calls
 * whatever the pointer holds, at first the library's own switch; qemVSMSetViewFactory swaps it for
 * all later callers and returns the old one, so that it can be put back.
 */
#include "qem/views/view_factory.h"

#include "qem/table/data_edit_view.h"
#include "qem/views/array_plot.h"
#include "qem/views/comp_selection_view.h"
#include "qem/views/dadudiv_plot.h"
#include "qem/views/dendrogram_plot.h"
#include "qem/views/info_gram_plot.h"
#include "qem/views/multicurve_view_server.h"
#include "qem/views/scatter_gram_plot.h"

namespace {

NewViewServer libraryFactory(ULONG viewID, MvPlot* plot) {
  NewViewServer made;
  switch (viewID) {
    // Only the line plot fills serverMS; the other ids fill server, so a taker has to look at
    // both.
    case VIEW_LINE_PLOT: made.serverMS = new MulticurveViewServer(plot); break;
    case VIEW_FACTOR_SELECTION: made.server = new CompSelectionView(plot); break;
    case VIEW_MULTIPLOT: made.server = new ArrayPlot(plot); break;
    case VIEW_SCATTER_2D: made.server = new ScatterGramPlot(plot); break;
    case VIEW_PLOT_3D: made.server = new DadudivPlot(plot); break;
    case VIEW_DATA_TABLE: made.server = new DataEditView(plot); break;
    case VIEW_DENDROGRAM: made.server = new DendrogramPlot(plot); break;
    case VIEW_NOTES: made.server = new InfoGramPlot(plot); break;
    default: break;
  }
  return made;
}

ViewFactory factory = libraryFactory;

}  // namespace

NewViewServer qemVSMNewView(ULONG viewID, MvPlot* plot) { return factory(viewID, plot); }

ViewFactory qemVSMSetViewFactory(ViewFactory replacement) {
  ViewFactory previous = factory;
  // Null never gets stored, which is why qemVSMNewView can call the pointer unchecked.
  factory = replacement ? replacement : libraryFactory;
  return previous;
}
