// The options panel the factor regressions share (controls 300 to 316 over CALOptions): what
// each control shows, what a stored control changes, and the controls that follow a change.
#include <algorithm>
#include <cstdio>
#include <string>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/drivers/regression/factor_based_reg.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/main_table_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kSource[] = "FactorBasedReg::GetOptionsDlgCtrlData";
// This text doubles as a marker: SetOptionsDlgCtrlData compares a sole list item with it to tell
// an empty class list from a real choice, so both places must use this constant.
constexpr char kNoClassVariable[] = "None available";
// The choices are the counts 0 to 3, so a list position is itself the OSC component count and is
// stored without conversion.
constexpr ULONG kOSCChoices = 4;

// Controls and their kinds: 1 static text, 2 edit field, 4 check box, 8 combo box, 9 group box.
// Control 313 is a combo box for PLS-DA only (the list answered for it decides).
constexpr ULONG kControls[2 * FactorBasedReg::kDialogControls] = {
    300, 1, 301, 1, 302, 8, 303, 1, 304, 2, 305, 9, 306, 1, 307, 8, 308, 1,
    309, 2, 310, 1, 311, 1, 312, 1, 313, 1, 314, 8, 315, 4, 316, 1};
// The same flat list of number and kind pairs as kControls, differing only in 313, which is kind 8
// here. A control added to one list must be added to the other and counted in kDialogControls.
constexpr ULONG kPLSDAControls[2 * FactorBasedReg::kDialogControls] = {
    300, 1, 301, 1, 302, 8, 303, 1, 304, 2, 305, 9, 306, 1, 307, 8, 308, 1,
    309, 2, 310, 1, 311, 1, 312, 1, 313, 8, 314, 8, 315, 4, 316, 1};

DlgCtrlData* textData(const std::string& text) {
  auto* d = new DlgCtrlData;
  if (NoMemoryFor(d, kSource)) return nullptr;
  d->text = text;
  return d;
}

// Fills the list from count consecutive language strings starting at firstText. Positions must
// follow the enum's values, because the selection is the enum cast to a number and is cast back
// when stored.
DlgCtrlData* comboData(ULONG firstText, ULONG count, ULONG selected) {
  auto* d = new DlgCtrlData;
  if (NoMemoryFor(d, kSource)) return nullptr;
  for (ULONG k = 0; k < count; ++k) {
    // A missing string still takes up an entry, which keeps the later positions matched to their
    // values.
    const char* text = qemLangStr(firstText + k);
    d->items.push_back(text ? text : "");
  }
  d->selected = static_cast<LONG>(selected);
  return d;
}

// The range a count field accepts; at most one byte's worth.
std::string range(long last) {
  // A limit of 0 or below shows an empty range. A limit of 12 gives "(1-12)" and 300 gives
  // "(1-255)".
  if (last < 1) return "(0-0)";
  return "(1-" + std::to_string(std::min(last, long(FactorBasedReg::kMaxFactorCount))) + ")";
}

// An edit field's text as a count; false when it does not read as one.
bool parsed(const DlgCtrlData* data, ULONG& n) {
  // Only the leading number is read, so "12 x" counts as 12. On failure n is left untouched.
  unsigned value = 0;
  if (!data || std::sscanf(data->text.c_str(), "%u", &value) != 1) return false;
  n = value;
  return true;
}

// Tells whether the leave-out controls 308 to 310 apply: they are disabled without validation and
// for validation value 3.
bool validatedByFolds(VALIDATING v) { return v != VALIDATING_NONE && ULONG(v) != 3; }

// The class table of the active class variable over the included samples (new, count 0), or null.
Matrix* activeClassTable(ULONG xclHandle) {
  // Column 0 means that no class variable is active.
  const ULONG column = qemACGet();
  if (!column || xclHandle == kNoHandle) return nullptr;
  Counted<Vector> classes = Counted<Vector>::Hold(qemGenClassVar(xclHandle, column));
  return classes ? GetSlvClassInfo(classes.get()) : nullptr;
}

}  // namespace

ULONG FactorBasedReg::GetOptionsDlgNumCtrls() { return kDialogControls; }

const ULONG* FactorBasedReg::GetOptionsDlgCtrlList() {
  return GetAlgoID() == kPLSDAAlgoID ? kPLSDAControls : kControls;
}

// The largest factor count the options accept for these counts (limit less the centring flag).
int FactorBasedReg::DialogLimit(ULONG samples, ULONG xVars, Matrix* classInfo) {
  // The result can be zero or negative for small sets, so callers compare it as a signed number
  // and clamp at 0 before storing it.
  int limit = 0, reduction = 0;
  MaxComponentsForValidation(static_cast<int>(samples), xVars, &limit, &reduction, classInfo);
  return limit - reduction;
}

DlgCtrlData* FactorBasedReg::GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context) {
  // Controls start enabled, and the cases below only switch them off where a condition fails.
  if (enabled) *enabled = 1;
  CALOptions* o = Current();
  if (!o) return nullptr;
  ULONG xVars = 0, samples = 0;
  const ULONG xcl = context ? context->hXcl : kNoHandle;
  // Both counts are zeroed together when the set is unknown, and the cases that clamp an option
  // test for zero first so that they leave it alone.
  if (xcl == kNoHandle || !IncludedCountsOf(xcl, xVars, samples)) xVars = samples = 0;
  const bool plsda = GetAlgoID() == kPLSDAAlgoID;
  auto setEnabled = [&](bool on) {
    if (enabled) *enabled = on ? 1 : 0;
  };
  switch (control) {
    case 302: return comboData(1200, 6, ULONG(o->GetScaling()));
    case 304: {
      if (samples && xVars) {
        Counted<Matrix> classes = Counted<Matrix>::Hold(plsda ? nullptr : activeClassTable(xcl));
        const long most = std::min<long>(DialogLimit(samples, xVars, classes.get()), kMaxFactorCount);
        // Reading this control can change the options: with 12 components stored and a limit of 9,
        // the count becomes 9 before it is shown. A negative limit stores 0.
        if (long(o->GetComponents()) > most) o->SetComponents(ULONG(std::max(0L, most)));
      }
      return textData(std::to_string(o->GetComponents()));
    }
    // PLS-DA is offered values 0 to 2 only, leaving out validation value 3.
    case 307: return comboData(1261, plsda ? 3 : 4, ULONG(o->GetValidation()));
    // A static label has no data to hand over; only its enabled state matters.
    case 308: setEnabled(validatedByFolds(o->GetValidation())); return nullptr;
    case 309: {
      setEnabled(validatedByFolds(o->GetValidation()));
      if (samples) {
        ULONG leaveOut = o->GetLeaveOut();
        // The count is adjusted to the samples and written back, so this read can also change the
        // options.
        LimitComponents(samples, &leaveOut);
        o->SetLeaveOut(leaveOut);
      }
      return textData(std::to_string(o->GetLeaveOut()));
    }
    case 310:
      setEnabled(validatedByFolds(o->GetValidation()));
      return textData(range(long(MaxComponentsAllowed(samples))));
    case 313: {
      if (!plsda) return nullptr;
      Counted<MvNames> names = Counted<MvNames>::Hold(qemGenMainClassNames());
      auto* d = new DlgCtrlData;
      if (NoMemoryFor(d, kSource)) return nullptr;
      for (ULONG k = 0; names && k < names->Size(); ++k) {
        // The list's first index is not assumed to be 0, hence the offset from GetBaseIndex.
        const char* n = names->Ref(names->GetBaseIndex() + k);
        d->items.push_back(n ? n : "");
      }
      if (d->items.empty()) {
        d->items.push_back(kNoClassVariable);
        d->selected = 0;
        setEnabled(false);
      } else if (o->GetClassVarIndexForYs() >= 1) {
        // The option counts class variables from 1 and uses 0 for none, while the list counts from
        // 0: option 3 selects item 2.
        d->selected = LONG(o->GetClassVarIndexForYs()) - 1;
      }
      return d;
    }
    case 314: {
      auto* d = new DlgCtrlData;
      if (NoMemoryFor(d, kSource)) return nullptr;
      for (ULONG k = 0; k < kOSCChoices; ++k) d->items.push_back(std::to_string(k));
      d->selected = LONG(o->GetOSCComponents());
      return d;
    }
    case 315: {
      if (plsda) return nullptr;
      auto* d = new DlgCtrlData;
      if (NoMemoryFor(d, kSource)) return nullptr;
      d->check = o->GetCalibTransfer() ? 1 : 0;
      return d;
    }
    case 316: {
      Counted<Matrix> classes = Counted<Matrix>::Hold(activeClassTable(xcl));
      return textData(range(DialogLimit(samples, xVars, classes.get())));
    }
    default: return nullptr;
  }
}

bool FactorBasedReg::SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) {
  CALOptions* o = Current();
  if (!o || !data) return false;
  ULONG n = 0;
  switch (control) {
    // A negative selection is stored as 0, here and for the other combo boxes.
    case 302: o->SetScaling(static_cast<SCALING>(std::max<LONG>(0, data->selected))); return true;
    case 304:
      // A count past one byte is refused as an unreadable one, so none is ever kept modulo 256.
      componentsValid_ = parsed(data, n) && n <= kMaxFactorCount;
      // Unreadable text leaves the last good count in the options. The call still returns true,
      // and the failure is kept in the flag that ComponentsValid reports.
      if (componentsValid_) o->SetComponents(n);
      return true;
    case 307: o->SetValidation(static_cast<VALIDATING>(std::max<LONG>(0, data->selected))); return true;
    case 309:
      leaveOutValid_ = parsed(data, n);
      if (leaveOutValid_) o->SetLeaveOut(n);
      return true;
    case 313:
      // Without a list there is no choice to read, so the stored index stays as it is.
      if (data->items.empty()) return true;
      if (data->items.size() == 1 && data->items[0] == kNoClassVariable)
        o->SetClassVarIndexForYs(0);
      else
        o->SetClassVarIndexForYs(ULONG(std::max<LONG>(0, data->selected)) + 1);
      return true;
    case 314: o->SetOSCComponents(ULONG(std::max<LONG>(0, data->selected))); return true;
    case 315: o->SetCalibTransfer(data->check == 1 ? 1 : 0); return true;
    default: return false;
  }
}

// Refreshes one dependent control after another has changed. The new value must already be in the
// options, since limits and states are worked out from them and not from the changed control's
// data.
void FactorBasedReg::UpdateOptionsDlgCtrlData(ULONG control, DlgCtrlData* data, ULONG changed, ULONG,
                                              int* enabled, ULONG samples, ULONG xVars, Matrix* classInfo) {
  CALOptions* o = Current();
  if (!o) return;
  const bool limitChange = changed == 302 || changed == 307 || changed == 309;
  switch (control) {
    case 304: {
      if (!limitChange) return;
      // Without the panel's set there is nothing to clamp against.
      if (samples && xVars) {
        // Unlike in GetOptionsDlgCtrlData, the class table comes from the caller and is not
        // released here.
        const long most = std::min<long>(DialogLimit(samples, xVars, classInfo), kMaxFactorCount);
        if (long(o->GetComponents()) > most) o->SetComponents(ULONG(std::max(0L, most)));
      }
      // The text is rewritten even when nothing was clamped, so the field shows the stored count
      // in place of unreadable or refused input.
      if (data) data->text = std::to_string(o->GetComponents());
      return;
    }
    case 308:
    case 309:
    case 310:
      // The panel stores the changed validation before it asks for its dependants.
      if (changed == 307 && enabled) *enabled = validatedByFolds(o->GetValidation()) ? 1 : 0;
      return;
    case 316:
      if (limitChange && data) data->text = range(DialogLimit(samples, xVars, classInfo));
      return;
    default: return;
  }
}
