// The model and chart-object file commands.
#include "solvarine/frame/model_commands.h"

#include <vector>

#include "platform/owl/module.h"
#include "platform/user/cursor.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/datum.h"
#include "qem/models/model_enumeration.h"
#include "qem/models/mv_model.h"
#include "qem/workspace/file_functions.h"
#include "shared/file_dlg_records.h"
#include "shared/held_record.h"
#include "shared/model_base.h"
#include "solvarine/dialogs/fsave_setup_dlg.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/file_dialog_call.h"
#include "solvarine/frame/locale_frame.h"
#include "solvarine/frame/menu_model.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Numbers of the dialog titles, which text() turns into strings.
constexpr unsigned kObjectSaveTitle = 15280, kOpenModelsTitle = 15260, kSaveModelTitle = 15250;
// Pairs of a description and a pattern, each part ended by '|'. This string makes a table of one
// row.
constexpr const char* kModelFilter = "Solvarine Models (*.SLM)|*.SLM|";
constexpr const char* kNoCommonDialogs = "Cannot get the ICommonItemDlgs interface.";
constexpr const char* kNotPrepared = "Model was not saved because PrepareAlgLinkedMod () failed.";

// Shows the wait cursor for the length of a scope. The destructor puts the earlier cursor back on
// every way out, and copying is barred because a second object would restore it again.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursor(0, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

std::string text(unsigned number) {
  // A number without a string gives an empty text, so callers can use the result without a null
  // test.
  const char* t = SlvGetStr(number);
  return t ? t : "";
}

std::string patternOf(NStringChar* filters, ULONG row) {
  // The row is zero-based and may come from a stored preference, so it can lie beyond today's
  // table. With 3 rows, row 3 gives an empty pattern and the proposed name then gets no extension.
  if (!filters || row >= filters->DimensionSize(0)) return "";
  // Index 1 of the second dimension is the pattern; index 0 would be the description.
  const ULONG at[2] = {row, 1};
  void** slot = filters->LocateIdx(at);
  return slot && *slot ? static_cast<const char*>(*slot) : "";
}

// Fills the parts that all the file dialogs here share. The filter index is one-based, so a caller
// holding a zero-based row must add one. A null folder becomes an empty text.
template <class R>
R* describe(NStringChar* filters, ULONG indexIn, unsigned title, const char* folder, HWND owner) {
  auto* record = new R;
  record->SetFilterIdxInBase1(indexIn);
  record->SetFilters(filters);
  record->SetDlgTitle(GenOneTextTable(text(title).c_str()));
  record->SetDlgStartFolder(GenOneTextTable(folder ? folder : ""));
  record->SetHWND(owner);
  return record;
}

bool hasExtension(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  const size_t dot = path.find_last_of('.');
  // The dot must come after the last slash, or a folder name would count. In C:\run.1\plot the dot
  // is at 6 and the slash at 8, so there is no extension; in C:\run.1\plot.txt there is one.
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// An empty result means that no name was chosen, and the callers then stop as they do on a cancel.
std::string chosenName(FileDlgSave& record) {
  const char* chosen = FirstTextOf(record.GetFQFN_FromDLG());
  return chosen ? chosen : "";
}

}  // namespace

std::string ProposedFileName(const std::string& name, const std::string& pattern) {
  std::string out = name;
  for (char& c : out)
    if (c == '/' || c == ':' || c == '\\') c = '_';
  // "Scores: t1/t2" with the pattern "*.txt" becomes "Scores_ t1_t2.txt". A pattern without a dot
  // adds nothing.
  const size_t dot = pattern.find('.');
  return dot == std::string::npos ? out : out + pattern.substr(dot);
}

bool SlvSaveObject(PlotDescriptor* plot, const char* name, FILE_TYPE_TAG type, ULONG subType) {
  WaitCursor wait;
  std::string path = name ? name : "";
  if (!hasExtension(path)) {
    // The dot is added here, so the type's text is expected without one. The generated string
    // belongs to this function and goes back through i_free.
    char* ext = qemFSMGenFileExt(type, 0);
    path += '.';
    path += ext ? ext : "";
    if (ext) i_free(ext);
  }
  // The answer is qem's: a failed save is not one the filter preference follows.
  return qemSaveObject(plot, path.c_str(), type, subType);
}

void ObjectSaveCommand(HWND owner) {
  // Needs an active chart with a plot showing; otherwise the command ends silently, before any
  // dialog.
  MvChart* chart = qemGetActiveChart();
  MvPlot* plot = chart ? chart->GetShowingPlot() : nullptr;
  if (!plot) return;
  MvName* filterText = qemFSMGenAllFileFilters(false, false, true);
  if (!filterText) {
    qemRespondToErrorRetVal(nullptr);
    return;
  }
  filterText->AddRef();
  // Copied before the release, because the same text is needed again after the dialog to find the
  // file type.
  const std::string filters = filterText->Text() ? filterText->Text() : "";
  filterText->Release();
  // No installed file kind writes chart objects: the menu offers no Save Object then.
  if (filters.empty()) return;
  NStringChar* table = GenNSCFilter(filters.c_str());
  if (!table) {
    qemRespondToErrorRetVal(nullptr);
    return;
  }
  // The stored preference is a zero-based row, while the dialog counts from one. A stored 2
  // proposes the pattern of row 2 and opens the dialog on filter 3.
  const ULONG stored = ReadFilterPref(kObjectSaveFilter);
  MvName* title = plot->GenPlotWindowTitle();
  const std::string proposed =
      ProposedFileName(title && title->Text() ? title->Text() : "", patternOf(table, stored));
  if (title) title->Release();
  auto* record = describe<FileDlgSave>(table, stored + 1, kObjectSaveTitle, qemGetDataFileDlgPath(), owner);
  record->SetNoPathFN_ToDLG(GenOneTextTable(proposed.c_str()));
  std::string name;
  ULONG filter = 0;
  const bool confirmed =
      CallFileDialog(record, FileDlgOperation::kSaveFile, "ObjectSave", kNoCommonDialogs, [&](FileDlgBase& r) {
        // The choices are copied out while the record is at hand, and nothing touches the record
        // after the call.
        name = chosenName(static_cast<FileDlgSave&>(r));
        const ULONG out = r.GetFilterIdxOutBase1();
        // Back to a zero-based row: 3 gives 2. An index of 0 also gives row 0, since subtracting
        // from an unsigned 0 would wrap to a huge number.
        filter = out ? out - 1 : 0;
      });
  if (!confirmed || name.empty()) return;
  ULONG subType = 0;
  // The row counts within the very string the dialog's table was made from, so both must use the
  // same filters.
  const FILE_TYPE_TAG type = qemFSMExtractNthFileType(filters.c_str(), filter, &subType, nullptr);
  Datum* node = plot->GetPlotDatum();
  PlotDescriptor* descriptor = node ? plot->GetMemberPlotDesc(node->GetHandle()) : nullptr;
  // The chosen filter is remembered only after a successful save.
  if (SlvSaveObject(descriptor, name.c_str(), type, subType)) WriteFilterPref(kObjectSaveFilter, filter);
}

void FileOpenModelsCommand(HWND owner) {
  NStringChar* table = GenNSCFilter(kModelFilter);
  if (!table) {
    qemRespondToErrorRetVal(nullptr);
    return;
  }
  auto* record = describe<FileDlgLoadMulti>(table, 1, kOpenModelsTitle, qemGetModelFileDlgPath(), owner);
  std::vector<std::string> names;
  const bool confirmed =
      CallFileDialog(record, FileDlgOperation::kOpenFiles, "FileOpenModels", kNoCommonDialogs, [&](FileDlgBase& r) {
        NStringChar* chosen = static_cast<FileDlgLoadMulti&>(r).GetFQFNarray_FromDlg();
        // A missing array counts as no names, and null entries are skipped, so names holds only
        // usable paths.
        for (ULONG k = 0; chosen && k < chosen->DimensionSize(0); ++k)
          if (const char* one = NameInSet(chosen, static_cast<LONG>(k))) names.push_back(one);
      });
  if (confirmed && !names.empty()) {
    auto* list = new MvNames(static_cast<ULONG>(names.size()), 1);
    list->AddRef();
    // The list counts from 1 and the vector from 0: names[0] goes to place 1.
    for (size_t k = 0; k < names.size(); ++k) list->Set(static_cast<ULONG>(k + 1), names[k].c_str());
    {
      WaitCursor wait;
      qemMSMLoadModels(list);
    }
    list->Release();
  }
  // Also runs after a cancel, which does no harm because the states are recomputed in full. After
  // a load it matters, as 25298 and 25110 depend on the number of models.
  SlvUpdateMenuStates();
}

namespace {

// Returns the model with a reference that the caller must release, or null on cancel or when no
// row is selected.
MvModel* chosenModel(TWindow* owner, TModule* module) {
  FSaveSetupDlg chooser(0, owner, module);
  if (chooser.Execute() != IDOK || chooser.GetLBSelIdx() < 0) return nullptr;
  ModelEnumeration* models = qemMSMEnumerate();
  // The dialog's row serves as the index into a new enumeration, so both must list the models in
  // the same order.
  MvModel* model = models ? models->GetModel(static_cast<ULONG>(chooser.GetLBSelIdx())) : nullptr;
  // The reference is taken before the enumeration is released, so that the model outlives it.
  if (model) model->AddRef();
  if (models) models->Release();
  return model;
}

void saveChosen(MvModel* model, HWND owner) {
  ModelBase* base = model->GetModelBase();
  NStringChar* filters = base ? base->GenDlgFilters() : nullptr;
  if (!filters) {
    err_Declare("ModelSave", ERR_ERROR, 20000, 1, ERR_PARAM_STRING, "The model offers no file type to save in.");
    qemRespondToErrorRetVal(nullptr);
    return;
  }
  ULONG type = ReadFilterPref(kModelSaveFilter);
  // Box index 0 means that this model does not offer the remembered type, which may have come from
  // saving another model. Binary is then proposed instead.
  if (base->DlgCBoxIdx_FromMST(type) == 0) type = MST_Binary;
  const char* pattern = ModelBase::GetExtensionFromSaveType(type);
  // DlgCBoxIdx_FromMST already gives the index the dialog expects, so nothing is added as in
  // ObjectSaveCommand.
  auto* record =
      describe<FileDlgSave>(filters, base->DlgCBoxIdx_FromMST(type), kSaveModelTitle, qemGetModelFileDlgPath(), owner);
  record->SetNoPathFN_ToDLG(GenOneTextTable(ProposedFileName(model->GetName() ? model->GetName() : "",
                                                             pattern ? pattern : "")
                                                .c_str()));
  std::string name;
  ULONG indexOut = 0;
  const bool confirmed =
      CallFileDialog(record, FileDlgOperation::kSaveFile, "ModelSave", kNoCommonDialogs, [&](FileDlgBase& r) {
        name = chosenName(static_cast<FileDlgSave&>(r));
        indexOut = r.GetFilterIdxOutBase1();
      });
  if (!confirmed || name.empty()) return;
  // Prepared only once the user has confirmed a name, so a cancel leaves the model as it was.
  if (!model->PrepareAlgLinkedMod()) {
    // Declared as an error the user reads, not one that ends the program and its unsaved work.
    err_Declare("ModelSave", ERR_ERROR, 20000, 1, ERR_PARAM_STRING, kNotPrepared);
    qemRespondToErrorRetVal(nullptr);
    return;
  }
  // The dialog's index means something only for this model's own filters, so the same base turns
  // it back into a save type.
  const ULONG chosenType = base->MST_FromDlgCBoxIdx(indexOut);
  bool saved = false;
  {
    WaitCursor wait;
    saved = qemSaveModel(name.c_str(), model, static_cast<ModelSaveType>(chosenType));
  }
  // Unlike the object filter, this preference holds the save type and not a row, because rows can
  // differ from model to model.
  if (saved) WriteFilterPref(kModelSaveFilter, chosenType);
}

}  // namespace

void FileSaveModelsCommand(TWindow* owner, TModule* module) {
  MvModel* model = chosenModel(owner, module);
  if (!model) return;
  saveChosen(model, owner ? owner->GetHandle() : 0);
  // Gives back the reference from chosenModel, whichever way saveChosen ended.
  model->Release();
}

void TLocaleFrame::ObjectSave() { ObjectSaveCommand(GetHandle()); }
void TLocaleFrame::FileOpenModels() { FileOpenModelsCommand(GetHandle()); }
void TLocaleFrame::FileSaveModels() { FileSaveModelsCommand(this, GetResModule()); }
