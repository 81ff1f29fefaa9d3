/*
 * Carries out the frame's commands for selections, the active class, fonts, colours and preference
 * sets. The frame's methods mostly just pass themselves and their resource module to a free
 * function, which runs a dialog and hands the result to qem. Where a qem step reports failure, the
 * user sees either the pending qem error or a fixed notice. Reference-counted names and lists are
 * held across the dialog and released at the end, while option structures and fonts are deleted or
 * handed on. The object manager is created on first use and registered with the callback object,
 * where later commands find it.
 */
#include "solvarine/frame/pref_commands.h"

#include "grafon/drawing/font.h"
#include "interfaces/ranking.h"
#include "platform/owl/command_enabler.h"
#include "platform/owl/window.h"
#include "platform/user/cursor.h"
#include "platform/user/font_chooser.h"
#include "platform/user/message_box.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/best_selection_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "shared/held_record.h"
#include "shared/n_vector_integer.h"
#include "solvarine/dialogs/color_seq_dlg.h"
#include "solvarine/dialogs/create_pref_dlg.h"
#include "solvarine/dialogs/delete_prefs_dlg.h"
#include "solvarine/dialogs/dlg_chart_lbl_attrib.h"
#include "solvarine/dialogs/dlg_chart_win_attrib.h"
#include "solvarine/dialogs/help_setup_dlg.h"
#include "solvarine/dialogs/load_prefs_dlg.h"
#include "solvarine/dialogs/pred_prefs_dlg.h"
#include "solvarine/dialogs/preference_dlg.h"
#include "solvarine/dialogs/sel_active_c_dlg.h"
#include "solvarine/dialogs/sel_best_dlg.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/locale_frame.h"
#include "solvarine/frame/qem_callback.h"
#include "solvarine/frame/solvarine_app.h"
#include "solvarine/objman/object_manager.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Point sizes for the font dialog, which heeds them only because CF_LIMITSIZE is set.
constexpr int kSmallestInfoPoints = 4, kLargestInfoPoints = 24;
constexpr int kObjectManagerWidth = 360;
constexpr unsigned kSlatzMethod = 3;  // the one method that filters variable names
constexpr char kPlacementSection[] = "Solvarine";

// The active set's name as a name of its own.
void takeActiveName(MvName& name) {
  // The generated text belongs to this function and is freed after use. Without an active set the
  // name becomes empty rather than staying unset.
  char* text = qemUserPrefGenActiveName();
  name.Set(text ? text : "");
  if (text) i_free(text);
}

// qem's pending error (all: with every older one too). A step that only logged why it failed
// leaves nothing pending; the notice then tells the user it failed all the same.
void reportFailure(bool all, const char* notice) {
  // Pass true for all when a step may have left several errors, as the two selections do; the
  // preference-set commands pass false.
  if (void* pending = err_IsError())
    qemErrReport(pending, all);
  else
    qemRespondToErrorRetVal(notice);
}

constexpr char kNotSelected[] = "The selection could not be made.";
constexpr char kNotCreated[] = "The preference set could not be saved.";
constexpr char kNotDeleted[] = "The preference set could not be deleted.";
constexpr char kNotLoaded[] = "The preference set could not be loaded.";

HWND handleOf(TWindow* window) { return window ? window->GetHandle() : 0; }

// All sets with one reference for the caller, or null after the notice that there are none.
MvNames* setsOrNotice(TWindow* parent, const char* caption) {
  MvNames* sets = qemUserPrefGenAllSets();
  // The reference is taken before the size is read. An empty list is released here, so a caller
  // has something to release only when the result is not null.
  if (sets) sets->AddRef();
  if (sets && sets->Size() > 0) return sets;
  if (sets) sets->Release();
  MessageBox(handleOf(parent), "No Preference files were found.", caption, MB_OK | MB_ICONEXCLAMATION);
  return nullptr;
}

// The wait cursor while a selection runs.
class WaitCursor {
 public:
  // SetCursor returns the cursor it replaces, which the destructor puts back.
  WaitCursor() : kept_(SetCursor(LoadCursor(0, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(kept_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR kept_;
};

}  // namespace

Font* ReadInfoFont() {
  // The caller owns the new font and must delete it or hand it to the object manager.
  // kInfoFontDefault is passed along as the fallback description.
  Font* font = new Font;
  qemUserPrefFontGet(kInfoFontSection, kInfoFontKey, kInfoFontDefault, font);
  return font;
}

void SelectBestVariables(TWindow* parent, TModule* module) {
  // The first argument sets the dialog's mode: 1 for variables here, 0 for samples in
  // SelectBestSamples.
  SelBestDlg dialog(1, parent, module);
  if (dialog.Execute() != IDOK) return;
  MvName* name = dialog.GenXclSetName();
  name->AddRef();
  udtVariableSelectOptions* options = dialog.GenXVarSelOptions();
  // The dialog's filter choice counts only for method 3; for every other method it is not even
  // asked.
  bool filter = options->method == kSlatzMethod && dialog.FilterVarNames();
  LONG classVar = static_cast<LONG>(dialog.GetClassVarInx());
  bool made;
  {
    // The inner block ends the wait cursor before a failure is reported, so the user does not meet
    // the message with an hourglass.
    WaitCursor wait;
    made = qemSelectBestVariables(name, options, filter, classVar);
  }
  if (!made) reportFailure(true, kNotSelected);
  name->Release();
  // The options were generated for this call and are deleted here whether or not the selection
  // worked. After a cancel they are never made.
  delete options;
}

void SelectBestSamples(TWindow* parent, TModule* module) {
  SelBestDlg dialog(0, parent, module);
  if (dialog.Execute() != IDOK) return;
  MvName* name = dialog.GenXclSetName();
  name->AddRef();
  udtSampleSelectOptions* options = dialog.GenSmpSelOptions();
  LONG classVar = static_cast<LONG>(dialog.GetClassVarInx());
  bool made;
  {
    WaitCursor wait;
    // As for the variables, but with no name filter; instead the dialog says whether the
    // complement set is made as well.
    made = qemSelectBestSamples(name, options, classVar, dialog.MakeComplementSet());
  }
  if (!made) reportFailure(true, kNotSelected);
  name->Release();
  delete options;
}

void ChooseActiveClass(TWindow* parent, TModule* module) {
  SelActiveCDlg dialog(parent, module);
  dialog.Execute();
  ULONG chosen = dialog.GetClassVarInx();
  // The dialog's result code is not consulted. What counts is whether its class differs from the
  // active one, so an unchanged choice costs no redraw.
  if (chosen == qemACGet()) return;
  qemACActivate(chosen);
  MvChart* chart = qemGetActiveChart();
  // Only the plot showing in the active chart is redrawn. Without a chart or a plot the new class
  // is still active.
  if (MvPlot* plot = chart ? chart->GetShowingPlot() : nullptr) plot->UpdateView(0);
}

void ChooseInfoFont(TWindow* parent, ObjectManager* manager) {
  // This function owns the font until the end, where it either passes to the manager or is
  // deleted.
  Font* font = ReadInfoFont();
  LOGFONTA description = font->GetLogFont();
  CHOOSEFONT choose{};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = handleOf(parent);
  choose.lpLogFont = &description;
  // CF_INITTOLOGFONTSTRUCT opens the dialog on the current font, and CF_EFFECTS lets the user pick
  // the colour that is read back below.
  choose.Flags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_EFFECTS | CF_FORCEFONTEXIST | CF_LIMITSIZE |
                 CF_INITTOLOGFONTSTRUCT;
  choose.rgbColors = font->GetColor();
  choose.nSizeMin = kSmallestInfoPoints;
  choose.nSizeMax = kLargestInfoPoints;
  // On cancel neither the stored preference nor the manager's font changes.
  if (!ChooseFont(&choose)) {
    delete font;
    return;
  }
  ULONG colour = choose.rgbColors;
  font->Set(&description, &colour);
  // Stored before the font is handed over, since the manager owns it from then on. If no text can
  // be made, the font still applies but is not stored.
  if (char* text = qemUserPrefGenFontToStr(font)) {
    qemUserPrefFontSet(kInfoFontSection, kInfoFontKey, text);
    i_free(text);
  }
  if (manager)
    manager->SetInfoFont(font);
  else
    delete font;
}

void CreatePrefs(TWindow* parent, TModule* module) {
  // The dialog works on this same name: it starts as the active set's, and whatever it holds after
  // OK is the set to create.
  MvName name;
  takeActiveName(name);
  CreatePrefDlg dialog(&name, parent, module);
  if (dialog.Execute() != IDOK) return;
  if (!qemUserPrefCreate(name.Text())) reportFailure(false, kNotCreated);
}

void DeletePrefs(TWindow* parent, TModule* module) {
  MvNames* sets = setsOrNotice(parent, "Nothing To Delete");
  if (!sets) return;
  MvName name;
  takeActiveName(name);
  DeletePrefsDlg dialog(&name, sets, parent, module);
  // Deletes only after OK, and reports only when that deletion fails; a cancel falls through to
  // the release.
  if (dialog.Execute() == IDOK && !qemUserPrefDelete(name.Text())) reportFailure(false, kNotDeleted);
  sets->Release();
}

void LoadPrefs(TWindow* parent, TModule* module) {
  MvNames* sets = setsOrNotice(parent, "Nothing to Load");
  if (!sets) return;
  MvName name;
  takeActiveName(name);
  LoadPrefsDlg dialog(&name, sets, parent, module);
  if (dialog.Execute() == IDOK) {
    // Open plots are refreshed only after a successful load, so that they follow the new
    // preferences.
    if (qemUserPrefLoad(name.Text()))
      qemUpdateActivePlots();
    else
      reportFailure(false, kNotLoaded);
  }
  // Gives back the reference taken in setsOrNotice, after a cancel as well.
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
  // The dialog needs both the current and the default colours; if either is missing the command
  // does nothing.
  if (current.m_pRecord && def.m_pRecord) {
    ColorSeqDlg dialog(current.As<NVectorUInt>(), def.As<NVectorUInt>(), parent, module);
    dialog.Execute();
    // Changed() decides, not the dialog's result code. The new sequence must be set first, because
    // the update and the save that follow take no colours of their own.
    if (dialog.Changed()) {
      qemCSSetTranslate(dialog.GetColorSequence());
      qemUpdateColorSequence();
      qemCSSave();
    }
  }
  // Both records are released on every path, after the dialog that was given them has been
  // destroyed.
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

void HelpSetup(TWindow* parent, TModule* module) {
  HelpSetupDlg dialog(parent, module);
  dialog.Execute();
}

// The frame's commands of this topic.
void TLocaleFrame::OpsSelectVars() { SelectBestVariables(this, GetResModule()); }
void TLocaleFrame::OpsSelectSmps() { SelectBestSamples(this, GetResModule()); }
void TLocaleFrame::ShowCVarList() { ChooseActiveClass(this, GetResModule()); }
void TLocaleFrame::OpsNoClass() { SlvNoClass(); }
void TLocaleFrame::ObjectsDuplicate() { qemMessageBeep(0, 1); }
void TLocaleFrame::Preferences() { ViewPreferences(this, GetResModule()); }
void TLocaleFrame::PredictPrefs() { PredictionPrefs(this, GetResModule()); }
// The leading :: is needed where a free function shares its name with the method. Without it the
// lookup stops at the member, which takes no arguments, and the call does not compile.
void TLocaleFrame::CreatePrefs() { ::CreatePrefs(this, GetResModule()); }
void TLocaleFrame::DeletePrefs() { ::DeletePrefs(this, GetResModule()); }
void TLocaleFrame::LoadPrefs() { ::LoadPrefs(this, GetResModule()); }
void TLocaleFrame::ColorSequence() { ::ColorSequence(this, GetResModule()); }
void TLocaleFrame::SetChartLblAttrib() { PlotLabelAttributes(this, GetResModule()); }
void TLocaleFrame::SetChartWinAttrib() { PlotWindowAttributes(this, GetResModule()); }
void TLocaleFrame::HelpSetup() { ::HelpSetup(this, GetResModule()); }
void TLocaleFrame::SetChartLblAttribCmdEnabler(TCommandEnabler& enabler) { enabler.Enable(true); }
void TLocaleFrame::SetChartWinAttribCmdEnabler(TCommandEnabler& enabler) { enabler.Enable(true); }

void TLocaleFrame::SetInfoFont() {
  SolvarineQEMCallBack* callback = app_ ? app_->GetCallBack() : nullptr;
  // Without a callback or a manager the font can still be chosen and stored; ReadInfoFont then
  // picks it up when the manager is created.
  ChooseInfoFont(this, callback ? callback->GetObjectManager() : nullptr);
}

// What was stored is set back every start.
void TLocaleFrame::EstablishDefaultChartPreferences() {
  qemUserPrefStrSet("Charts", "AxisLabelForVarOrientPlots", "Variable");
  qemUserPrefStrSet("Charts", "AxisLabelForSmpOrientPlots", "Sample");
}

// The first call opens the manager along the client's right edge, unless a placement was
// stored; later calls bring it forward over an active chart.
void TLocaleFrame::Objects() {
  SolvarineQEMCallBack* callback = app_ ? app_->GetCallBack() : nullptr;
  if (!callback) return;
  if (ObjectManager* manager = callback->GetObjectManager()) {
    TMDIClient* client = GetClientWindow();
    auto* child = dynamic_cast<TMDIChild*>(manager->GetTWindow());
    // Brings the manager forward only when a chart is active and its window really is an MDI
    // child; a failed cast leaves things as they are.
    if (qemGetActiveChart() && client && child) client->Activate(child);
    return;
  }
  RECT area{0, 0, 0, 0};
  if (GetClientWindow()) GetClientRect(GetClientWindow()->GetHandle(), &area);
  // A client area of 1000 by 700 puts the left edge at 640, with a width of 360 and the full
  // height of 700.
  auto* manager = new ObjectManager(this, GetModule(), area.right - kObjectManagerWidth, 0, kObjectManagerWidth,
                                    area.bottom);
  // From here on a further call finds this manager and does not create a second one, and
  // SetInfoFont can reach it.
  callback->SetObjectManager(manager);
  manager->SetResModule(GetResModule());
  // The font passes to the manager, so it is not deleted here.
  manager->SetInfoFont(ReadInfoFont());
  WINDOWPLACEMENT place{};
  // GetWindowPlacement needs the length filled in before the call.
  place.length = sizeof place;
  HWND window = manager->GetWindowHandle();
  // The present placement is read first, so the structure is valid before the stored one is
  // fetched into it. When none is stored the last test fails and the window stays at the right
  // edge.
  if (window && GetWindowPlacement(window, &place) &&
      qemUserPrefWindPlaceGet(kPlacementSection, kObjectManagerCaption, &place))
    SetWindowPlacement(window, &place);
}

