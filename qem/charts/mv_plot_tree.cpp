// Building a plot over its descriptor tree: copying the tree, making the sub-plots and the view.
#include <cstring>

#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_state.h"
#include "qem/views/view_verb_info.h"
#include "qem/views/view_server.h"
#include "qem/views/view_server_ms.h"
#include "qem/workspace/data_set_manager.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/errors/error_manager.h"

namespace {

PlotDescriptor* descriptorOf(Datum* datum) {
  return datum && datum->GetDataType() == DT_PlotDescriptor ? dynamic_cast<PlotDescriptor*>(datum->GetData())
                                                             : nullptr;
}

// A registered copy of the node's descriptor and, unless a multiplot of matrix data builds its
// cells itself, of every descriptor below it; null when a copy cannot be registered.
Datum* copyTree(Datum* source) {
  PlotDescriptor* pd = descriptorOf(source);
  if (!pd) return nullptr;
  PlotDescriptor* dup = new PlotDescriptor(*pd);
  Datum* node = new Datum(dup, source->GetName());
  DataSetManager* registry = qemLibraryState().dataSets;
  if (!registry || registry->Add(node) == kNoHandle) {
    err_PostMessage("qemDSMRegister returned NULL_DATUM");
    delete node;
    return nullptr;
  }
  dup->SetDataSource(node);
  // An id that named the source node now names the copy, and ids for other nodes stay. With source
  // handle 12 and copy handle 30, an id holding 12 becomes 30 and one holding 7 is left alone.
  dup->UpdateInvalidateID(source->GetHandle(), node->GetHandle());
  if (pd->GetViewID() == 3 && pd->GetViewClass() == 2) return node;
  for (ULONG i = 0; i < source->NumChildren(); ++i)
    if (descriptorOf(source->Child(i)))
      if (Datum* child = copyTree(source->Child(i))) node->Add(child->GetHandle(), nullptr);
  return node;
}

}  // namespace

ULONG MvPlot::CopyPlotDescTree(ULONG handle) {
  Datum* copy = copyTree(handle == kNoHandle ? datum_ : qemDSMGet(handle));
  return copy ? copy->GetHandle() : kNoHandle;
}

bool MvPlot::Build(bool copy, bool keepValid) {
  built_ = false;
  if (copy) {
    // kNoHandle asks for a copy of this plot's own tree. The new node is referenced before the old
    // one is released, and a failed copy returns before datum_ changes.
    Datum* made = qemDSMGet(CopyPlotDescTree(kNoHandle));
    if (!made) return false;
    made->AddRef();
    if (datum_) datum_->Release();
    datum_ = made;
  }
  PlotDescriptor* pd = GetPlotDescriptor();
  if (!pd) return false;
  // Contents marked stale make ValidateContents run the descriptor's expression again; with
  // keepValid it returns at once for valid contents that have a view.
  if (pd->GetViewInfo() && !keepValid) pd->InvalidateContents();
  if (!pd->ValidateContents()) return false;
  SetNewViewObject(pd->GetViewID(), pd->GetViewClass());
  // Sub-plots from an earlier Build go first, so building again replaces them instead of adding to
  // them.
  FreeAllSubPlots();
  for (ULONG i = 0; i < datum_->NumChildren(); ++i)
    if (descriptorOf(datum_->Child(i))) {
      MvPlot* sub = new MvPlot(kPlotSingle, datum_->Child(i), this);
      // The result is not checked: a sub-plot whose contents fail keeps its place with IsBuilt()
      // false. Copy is false because a wanted copy of the tree was already made above.
      sub->Build(false, false);
      AddSubPlot(sub);
    }
  ViewVerbInfo info;
  DataType* answer = DoVerb("SetPlotData", &info);
  // Only DT_NotProcessed counts as a refusal; a null answer, which DoVerb also gives without a
  // view server, passes.
  const bool refused = answer && answer->IsType(DT_NotProcessed);
  if (answer) answer->Shake();
  if (refused) return false;
  // Sub-plots are built with copy false, so the sub-focus goes to the plot at the top.
  if (copy) {
    SetSubFocus(this);
    EnableSubFocus();
  }
  return built_ = true;
}

MvPlot* MvPlot::AddSubPlot(ULONG handle) {
  Datum* datum = qemDSMGet(handle);
  if (!datum) return nullptr;
  if (datum->GetDataType() == DT_Matrix || datum->GetDataType() == DT_AlgResults) {
    // When no child holds a descriptor this stays null, and the check below then returns null.
    Datum* first = nullptr;
    for (ULONG i = 0; i < datum->NumChildren() && !first; ++i)
      if (descriptorOf(datum->Child(i))) first = datum->Child(i);
    datum = first;
  }
  if (!descriptorOf(datum)) return nullptr;
  MvPlot* sub = new MvPlot(kPlotSingle, datum, this);
  sub->Build(false, false);
  AddSubPlot(sub);
  return sub;
}

MvPlot* MvPlot::AddSubPlot_forMP(Datum* datum) {
  if (!descriptorOf(datum)) return nullptr;
  MvPlot* sub = new MvPlot(kPlotSingle, datum, this);
  sub->Build(false, true);
  AddSubPlot(sub);
  return sub;
}
