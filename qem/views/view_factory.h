#pragma once
// The view factory: the view server of a view id, serving a plot (or none, for the catalogue's
// prototypes). Tests may put a factory of their own in its place.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class MvPlot;
class ViewServer;
class ViewServerMS;

// The same plain type the drawing library gives a view id, so both headers go together.
typedef ULONG VIEWID;
constexpr VIEWID VIEW_LINE_PLOT = 1, VIEW_FACTOR_SELECTION = 2, VIEW_MULTIPLOT = 3, VIEW_SCATTER_2D = 4,
                 VIEW_PLOT_3D = 5, VIEW_DATA_TABLE = 6, VIEW_DENDROGRAM = 7, VIEW_NOTES = 8;

// A new server of one of the two kinds, which the taker owns; both null when none was made.
struct QEM_API NewViewServer {
  ViewServer* server = nullptr;
  ViewServerMS* serverMS = nullptr;
  bool Made() const { return server || serverMS; }
};

typedef NewViewServer (*ViewFactory)(ULONG viewID, MvPlot* plot);

// None for an id outside 1 to 8 or when memory runs out.
QEM_API NewViewServer qemVSMNewView(ULONG viewID, MvPlot* plot);
// Puts the factory in place of the library's own (null restores it); answers the one it replaced.
QEM_API ViewFactory qemVSMSetViewFactory(ViewFactory factory);
