#pragma once
// The small steps the factor-regression plot builders share: items under a Y's folder, new
// views and names, axes, the push, expression and commit of a plot descriptor, and the
// reference lines of a Y fit.
#include <cstdio>
#include <string>

#include "grafon/plot/ref_line.h"
#include "grafon/plot/ref_line_table.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/result_functions.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/scalar.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/no_memory.h"

namespace regression_plot_parts {

constexpr char kSource[] = "FactorBasedReg::BuildPlots";

inline std::string digits(ULONG n) { return std::to_string(n); }

inline std::string numbered(const char* format, unsigned n) {
  char text[64];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// An item of the result root (y 0) or of Y y's folder, or null.
template <class T>
T* itemOf(AlgResultID* id, const char* name, ULONG y) {
  const std::string sub = digits(y);
  const char* subName = y ? sub.c_str() : nullptr;
  return id && qemAlgResAvailable(id, name, subName) ? dynamic_cast<T*>(qemGetAlgResult(id, name, subName)) : nullptr;
}

// A numeric item of the result root (a Ulong, a Scalar or a value object); false when missing.
inline bool numberOf(AlgResultID* id, const char* name, double& out) {
  DataType* d = itemOf<DataType>(id, name, 0);
  if (auto* u = dynamic_cast<Ulong*>(d)) return out = u->Get(), true;
  if (auto* s = dynamic_cast<Scalar*>(d)) return out = *s->ValuePtr(), true;
  auto* v = dynamic_cast<DataValueType*>(d);
  if (!v) return false;
  switch (v->GetValueType()) {
    case VALUE_INT: return out = *static_cast<const int*>(v->Value()), true;
    case VALUE_FLOAT: return out = *static_cast<const float*>(v->Value()), true;
    case VALUE_DOUBLE: return out = *static_cast<const double*>(v->Value()), true;
    case VALUE_ULONG: return out = *static_cast<const ULONG*>(v->Value()), true;
    default: return false;
  }
}

// The Y name of sub-result i ("1" ... "n"); empty when it has none.
inline std::string yName(AlgResultID* id, ULONG i) {
  auto* sub = id ? dynamic_cast<CALIBRes*>(qemGetAlgResult(id, digits(i).c_str(), nullptr)) : nullptr;
  MvName* name = sub ? sub->YName_GenRef() : nullptr;
  std::string out = name && name->Text() ? name->Text() : "";
  if (name) name->Release();
  return out;
}

inline Counted<MvNames> newNames() {
  Counted<MvNames> names = Counted<MvNames>::Hold(new MvNames(0u, 1u));
  NoMemoryFor(names.get(), kSource);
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

inline bool sampleAxis(ViewInfo* view, AlgResultID* id) {
  Counted<MvNames> samples = Counted<MvNames>::Hold(qemGenInclSampleNames(id->GetHXcl()));
  if (!samples) return false;
  view->AxisNamesYShareContents(samples.get());
  view->NamesTypeYSet(LNT_Samples);
  return true;
}

inline bool variableAxis(ViewInfo* view, AlgResultID* id) {
  Counted<MvNames> variables = Counted<MvNames>::Hold(qemGenInclXVarNames(id->GetHXcl()));
  if (!variables) return false;
  view->AxisNamesYShareContents(variables.get());
  view->NamesTypeYSet(LNT_Variables);
  return true;
}

inline bool push(ULONG viewId, ViewInfo* view, AlgResultID* id, const char* title, const char* bitmap) {
  Counted<PlotInfo> plot = Counted<PlotInfo>::Hold(new PlotInfo(viewId, VCL_Matrix, view, id->GetHXcl()));
  if (NoMemoryFor(plot.get(), kSource)) return false;
  plot->SetOMDisplay(title, bitmap);
  return qemPDStackAdd(plot.get());
}

// The data of the descriptor being filled: builder item asked for (identity, y, 0), filed as
// name under Y index y.
inline bool expression(AlgResultID* id, const char* item, const char* name, ULONG y) {
  Counted<Expression> e = Counted<Expression>::Hold(new Expression(item, id, LONG(y), 0));
  if (NoMemoryFor(e.get(), kSource)) return false;
  return qemPDStackAddExpression(e.get(), id->GetAlgResRootHDtm(), name, y, nullptr);
}

// The descriptor is committed in every case so that the stack is left empty.
inline bool commit(AlgResultID* id, bool ok) { return qemPDStackCommit(id->GetAlgResRootDatum()) != nullptr && ok; }

// Identity lines of measured against predicted (columns 1 and 2) and the zero line of the
// residual (column 3); with validation the same for the validated columns 4 and 5.
inline void AddFitLines(RefLineTable* lines, bool validated) {
  lines->add(0, 0, 45, 1, 1);
  lines->add(0, 0, 45, 2, 2);
  lines->add(0, 0, 45, 1, 2);
  lines->add(0, 0, 90, 3, kAnyColumn);
  lines->add(0, 0, 0, 3, 3);
  if (!validated) return;
  lines->add(0, 0, 45, 4, 4);
  lines->add(0, 0, 45, 1, 4);
  lines->add(0, 0, 45, 2, 4);
  lines->add(0, 0, 90, 5, kAnyColumn);
  lines->add(0, 0, 0, 5, 5);
}

}  // namespace regression_plot_parts
