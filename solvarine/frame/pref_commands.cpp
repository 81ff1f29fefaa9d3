#include "solvarine/frame/pref_commands.h"

#include "platform/owl/command_enabler.h"
#include "solvarine/frame/locale_frame.h"

#include "platform/owl/window.h"
#include "platform/user/message_box.h"
#include "qem/charts/charts_functions.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/block_functions.h"
#include "shared/held_record.h"
#include "shared/n_vector_integer.h"
#include "solvarine/dialogs/color_seq_dlg.h"
#include "solvarine/dialogs/create_pref_dlg.h"
#include "solvarine/dialogs/delete_prefs_dlg.h"
#include "solvarine/dialogs/dlg_chart_lbl_attrib.h"
#include "solvarine/dialogs/dlg_chart_win_attrib.h"
#include "solvarine/dialogs/load_prefs_dlg.h"
#include "solvarine/dialogs/pred_prefs_dlg.h"
#include "solvarine/dialogs/preference_dlg.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

// The active set's name as a name of its own.
void takeActiveName(MvName& name) {
  char* text = qemUserPrefGenActiveName();
  name.Set(text ? text : "");
  if (text) i_free(text);
}

void reportPending() {
  if (void* pending = err_IsError()) qemErrReport(pending, true);
}

HWND handleOf(TWindow* window) { return window ? window->GetHandle() : 0; }

// All sets with one reference for the caller, or null after the notice that there are none.
MvNames* setsOrNotice(TWindow* parent, const char* caption) {
  MvNames* sets = qemUserPrefGenAllSets();
  if (sets) sets->AddRef();
  if (sets && sets->Size() > 0) return sets;
  if (sets) sets->Release();
  MessageBox(handleOf(parent), "No Preference files were found.", caption, MB_OK | MB_ICONEXCLAMATION);
  return nullptr;
}

}  // namespace

void CreatePrefs(TWindow* parent, TModule* module) {
  MvName name;
  takeActiveName(name);
  CreatePrefDlg dialog(&name, parent, module);
  if (dialog.Execute() != IDOK) return;
  if (!qemUserPrefCreate(name.Text())) reportPending();
}

void DeletePrefs(TWindow* parent, TModule* module) {
  MvNames* sets = setsOrNotice(parent, "Nothing To Delete");
  if (!sets) return;
  MvName name;
  takeActiveName(name);
  DeletePrefsDlg dialog(&name, sets, parent, module);
  if (dialog.Execute() == IDOK && !qemUserPrefDelete(name.Text())) reportPending();
  sets->Release();
}

void LoadPrefs(TWindow* parent, TModule* module) {
  MvNames* sets = setsOrNotice(parent, "Nothing to Load");
  if (!sets) return;
  MvName name;
  takeActiveName(name);
  LoadPrefsDlg dialog(&name, sets, parent, module);
  if (dialog.Execute() == IDOK) {
    if (qemUserPrefLoad(name.Text()))
      qemUpdateActivePlots();
    else
      reportPending();
  }
  sets->Release();
}

void ViewPreferences(TWindow* parent, TModule* module) {
  PreferenceDlg dialog(parent, module);
  dialog.Execute();
}

void ColorSequence(TWindow* parent, TModule* module) {
  HeldRecord current, def;
  current.Share(qemCSGenTranslate());
  def.Share(qemGenNVDefColors());
  if (current.m_pRecord && def.m_pRecord) {
    ColorSeqDlg dialog(current.As<NVectorUInt>(), def.As<NVectorUInt>(), parent, module);
    dialog.Execute();
    if (dialog.Changed()) {
      qemCSSetTranslate(dialog.GetColorSequence());
      qemUpdateColorSequence();
      qemCSSave();
    }
  }
  def.Release();
  current.Release();
}

void PredictionPrefs(TWindow* parent, TModule* module) {
  PredPrefsDlg dialog(parent, module);
  dialog.Execute();
}

void PlotWindowAttributes(TWindow* parent, TModule* module) {
  DlgChartWinAttrib dialog(parent, module);
  dialog.Execute();
}

void PlotLabelAttributes(TWindow* parent, TModule* module) {
  DlgChartLblAttrib dialog(parent, module);
  dialog.Execute();
}

// The frame's commands of this topic: those with a routine above run it; the others do nothing
// until they are built.
void TLocaleFrame::OpsSelectVars() {}
void TLocaleFrame::OpsSelectSmps() {}
void TLocaleFrame::ShowCVarList() {}
void TLocaleFrame::OpsNoClass() {}
void TLocaleFrame::ObjectsDuplicate() {}
void TLocaleFrame::Preferences() {}
void TLocaleFrame::PredictPrefs() { PredictionPrefs(this, GetResModule()); }
void TLocaleFrame::CreatePrefs() { ::CreatePrefs(this, GetResModule()); }
void TLocaleFrame::DeletePrefs() { ::DeletePrefs(this, GetResModule()); }
void TLocaleFrame::LoadPrefs() { ::LoadPrefs(this, GetResModule()); }
void TLocaleFrame::ColorSequence() {}
void TLocaleFrame::SetInfoFont() {}
void TLocaleFrame::SetChartLblAttrib() { PlotLabelAttributes(this, GetResModule()); }
void TLocaleFrame::SetChartWinAttrib() { PlotWindowAttributes(this, GetResModule()); }
void TLocaleFrame::HelpSetup() {}
void TLocaleFrame::SetChartLblAttribCmdEnabler(TCommandEnabler& enabler) { enabler.Enable(true); }
void TLocaleFrame::SetChartWinAttribCmdEnabler(TCommandEnabler& enabler) { enabler.Enable(true); }
void TLocaleFrame::Objects() {}
void TLocaleFrame::EstablishDefaultChartPreferences() {}
