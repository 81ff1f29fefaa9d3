/*
 * Constructs the plot frame and, on destruction, drops its data, bitmap references and curve pens.
 */
#include "grafon/plot/plot_frame.h"

#include "velmar/containers/data_bitmap.h"

ImPlot::ImPlot(ViewDataTR* viewData, VIEWID viewId) : ImGraph(viewData, viewId) {}

ImPlot::~ImPlot() {
  ResetData();
  SetXAxisBitMap(nullptr);
  for (auto* list : {&sel_, &inRect_})
    for (DataBitmap* b : *list) b->Release();
  FreePens();
}
