#pragma once
// The small steps the CLS plot builders share: new views and names, axes, the push, data and
// commit of a plot descriptor, and the Y name of a sub-result.
#include <initializer_list>
#include <string>

#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/drivers/cls/cls_results.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/result_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"

namespace cls_plot_parts {

constexpr char kSource[] = "CLSAlg::MakeAlgPlots";

// An item of the result root, or null.
template <class T>
T* itemOf(AlgResultID* id, const char* name) {
  return id && qemAlgResAvailable(id, name, nullptr) ? dynamic_cast<T*>(qemGetAlgResult(id, name, nullptr)) : nullptr;
}

// The Y name of sub-result i ("1" ... "n"); empty when it has none.
inline std::string yName(AlgResultID* id, ULONG i) {
  auto* sub = itemOf<CLSRes>(id, std::to_string(i).c_str());
  Counted<MvName> name = Counted<MvName>::Adopt(sub ? sub->GenYVarName() : nullptr);
  return name && name->Text() ? name->Text() : "";
}

inline Counted<MvNames> listNames(std::initializer_list<const char*> texts) {
  Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 1u));
  if (NoMemoryFor(names.get(), kSource)) return names;
  for (const char* t : texts) names->Add(t);
  return names;
}

// A matrix view, line orientation 0, not editable.
inline Counted<ViewInfo> newView() {
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
  if (NoMemoryFor(view.get(), kSource)) return view;
  view->EditPermitted(false);
  view->DisplayOrientLinePSet(0);
  return view;
}

inline void ownAxis(ViewInfo* view, MvNames* names, bool onX, const char* label) {
  if (onX) {
    view->AxisNamesXShareContents(names);
    view->NamesTypeXSet(LNT_Own);
    if (label) view->AxisLabelXOther_Set(label);
  } else {
    view->AxisNamesYShareContents(names);
    view->NamesTypeYSet(LNT_Own);
    if (label) view->AxisLabelYOther_Set(label);
  }
}

// Rows of the included samples or the included X variables of the result's exclusion set.
inline bool dataAxis(ViewInfo* view, AlgResultID* id, bool samples) {
  Counted<MvNames> rows = Counted<MvNames>::Hold(samples ? qemGenInclSampleNames(id->GetHXcl())
                                                         : qemGenInclXVarNames(id->GetHXcl()));
  if (!rows) return false;
  view->AxisNamesYShareContents(rows.get());
  view->NamesTypeYSet(samples ? LNT_Samples : LNT_Variables);
  return true;
}

inline bool push(ULONG viewId, ViewInfo* view, AlgResultID* id, const char* title, const char* bitmap) {
  Counted<PlotInfo> plot = Counted<PlotInfo>::Hold(new PlotInfo(viewId, VCL_Matrix, view, id->GetHXcl()));
  if (NoMemoryFor(plot.get(), kSource)) return false;
  plot->SetOMDisplay(title, bitmap);
  return qemPDStackAdd(plot.get());
}

// The data of the descriptor being filled: the verb asked for (identity, index, 0).
inline bool expression(AlgResultID* id, const char* verb, const char* name, ULONG index) {
  Counted<Expression> e = Counted<Expression>::Hold(new Expression(verb, id, LONG(index), 0));
  if (NoMemoryFor(e.get(), kSource)) return false;
  return qemPDStackAddExpression(e.get(), id->GetAlgResRootHDtm(), name, index, nullptr);
}

// The descriptor is committed in every case so that the stack is left as it was.
inline bool commit(AlgResultID* id, bool ok) { return qemPDStackCommit(id->GetAlgResRootDatum()) != nullptr && ok; }

}  // namespace cls_plot_parts
