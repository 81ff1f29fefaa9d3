/*
 * Carries out the data file commands: new, open, save, merge, transpose, print and files dropped
 * on the window. FileNew, FileOpen and DropFiles call ShouldSaveFile first and stop when it
 * answers nonzero. The dialog commands fill a record with describe, run it through CallFileDialog,
 * copy the names and the filter out in the callback, and find the file type from the same filter
 * text the dialog was built from. FileOpen and DropFiles both load through FileLoad, which also
 * reports failures. The frame's hooks may be unset, so each is tested before it is called.
 */
#include "solvarine/frame/data_file_commands.h"

#include <cstdio>

#include "platform/user/cursor.h"
#include "platform/user/drop_files.h"
#include "platform/user/message_box.h"
#include "qem/charts/charts_functions.h"
#include "qem/frame/mv_application.h"
#include "qem/frame/mv_mru.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/file_dlg_records.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/data_file_functions.h"
#include "solvarine/frame/file_dialog_call.h"
#include "solvarine/frame/menu_model.h"
#include "solvarine/frame/startup.h"
#include "solvarine/objman/object_manager.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"

namespace {

constexpr unsigned kNoticeCaption = 10008, kWarningCaption = 10010;
constexpr unsigned kLoadFailed = 10006, kSaveFirst = 10007, kTransposeLoses = 10017, kNotReadable = 10042,
                   kCannotOpen = 10043;
constexpr unsigned kSaveAsTitle = 15230, kOpenTitle = 15240, kMergeSamplesTitle = 10396,
                   kMergeVariablesTitle = 10398;
constexpr ULONG kCloseEveryChart = 3;
// Filters that map to these types and above are not data files.
constexpr FILE_TYPE_TAG kFirstNonDataType = 22;
constexpr ULONG kRebuildTree = 1;
constexpr const char* kNoOpenDialog = "Cannot get the IOpenDataFile_1 interface.";
constexpr const char* kNoCommonDialogs = "Cannot get the ICommonItemDlgs interface.";

// A null from the string look-up becomes an empty string, so callers can use the result without a
// test.
std::string text(unsigned number) {
  const char* t = SlvGetStr(number);
  return t ? t : "";
}

// Shows the wait cursor for one scope and puts the previous cursor back on each way out; copying
// is off because a copy would restore it twice.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursor(0, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

// qem's filter text of a kind, kept whole for the type look-up.
struct FilterText {
  std::string whole;
  // Tells a missing filter object from one whose text is empty: the second still counts as made.
  bool made = false;
};

FilterText filtersOf(bool load, bool save) {
  FilterText out;
  MvName* filters = qemFSMGenAllFileFilters(load, save, false);
  if (filters) {
    // The reference holds the object while its text is copied; the Release below ends its use
    // here, and the copy lives on.
    filters->AddRef();
    out.whole = filters->Text() ? filters->Text() : "";
    out.made = true;
    filters->Release();
  }
  return out;
}

// The record's common part: filters, title, start folder, the preselected filter and the owner.
// Null when the filters cannot be split (the error is reported).
template <class R>
R* describe(const FilterText& filters, ULONG storedIndex, unsigned title, HWND owner) {
  // A filter text that was not made and one that cannot be split both leave the table null and end
  // in the same error report.
  NStringChar* table = filters.made ? GenNSCFilter(filters.whole.c_str()) : nullptr;
  if (!table) {
    qemRespondToErrorRetVal(nullptr);
    return nullptr;
  }
  auto* record = new R;
  if (!record) {
    // There is no record to carry the table, so it is freed here.
    delete table;
    return nullptr;
  }
  // The stored index counts from 0 and the dialog's from 1, so a stored 2 goes in as 3;
  // chosenFilter takes the one off again.
  record->SetFilterIdxInBase1(storedIndex + 1);
  record->SetFilters(table);
  record->SetDlgTitle(GenOneTextTable(text(title).c_str()));
  record->SetDlgStartFolder(GenOneTextTable(qemGetDataFileDlgPath()));
  record->SetHWND(owner);
  return record;
}

// The filter the user ended with, counted from 0.
ULONG chosenFilter(const FileDlgBase& record) {
  ULONG out = record.GetFilterIdxOutBase1();
  // An answer of 0 is kept at 0, since taking one off would wrap to the largest ULONG.
  return out ? out - 1 : 0;
}

std::string baseName(const std::string& path) {
  // Either slash ends the folder part, so "data/old\iris.csv" gives "iris.csv"; a path that ends
  // in a slash gives an empty name.
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The extension of a filter's pattern, from its first '.' ("" for none).
std::string patternExtension(NStringChar* filters, ULONG row) {
  if (!filters || row >= filters->DimensionSize(0)) return "";
  // Column 1 of the row holds the pattern. LocateIdx gives the place of a text pointer, so both
  // the place and the pointer are tested.
  const ULONG at[2] = {row, 1};
  void** slot = filters->LocateIdx(at);
  std::string pattern = slot && *slot ? static_cast<const char*>(*slot) : "";
  // Only the first of several patterns counts: "*.csv;*.txt" is cut to "*.csv" and then gives
  // ".csv". Without a ';' the whole pattern is kept.
  pattern = pattern.substr(0, pattern.find(';'));
  size_t dot = pattern.find('.');
  return dot == std::string::npos ? "" : pattern.substr(dot);
}

// Proposes the current file's name with the extension of the given filter row: "iris.csv" with the
// pattern "*.dat" gives "iris.dat". Without a current name the proposal is empty.
std::string proposedSaveName(NStringChar* filters, ULONG row) {
  MvName* current = qemFSMDataFileName();
  std::string name = current && current->Text() ? baseName(current->Text()) : "";
  if (current) current->Release();
  if (name.empty()) return "";
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) {
    // A name without a dot gets one at its end: "iris" becomes "iris." with dot at 4, so ".csv"
    // makes it "iris.csv". With no extension to add, "iris." is proposed.
    dot = name.size();
    name += '.';
  }
  const std::string ext = patternExtension(filters, row);
  return ext.empty() ? name : name.substr(0, dot) + ext;
}

// Lists the names from index first on, with one reference that the caller must release. The list
// counts from 1, so with first = 1 names[1] goes to place 1. The value of first must not exceed
// names.size(), or the unsigned subtraction wraps.
MvNames* namesList(const std::vector<std::string>& names, size_t first) {
  auto* list = new MvNames(static_cast<ULONG>(names.size() - first), 1);
  if (!list) return nullptr;
  list->AddRef();
  for (size_t k = first; k < names.size(); ++k) list->Set(static_cast<ULONG>(k - first + 1), names[k].c_str());
  return list;
}

}  // namespace

// Copies the names out and then finishes the drop, after which the caller must not use the handle
// again.
std::vector<std::string> TakeDroppedNames(HANDLE drop) {
  std::vector<std::string> names;
  // This special index asks for the number of files instead of a name.
  const UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // Without a buffer the call gives the length without the closing zero, so one byte is added
    // for it and cut off after the copy: "a.csv" needs 6 bytes and ends as 5.
    std::string name(DragQueryFile(drop, i, nullptr, 0) + 1, '\0');
    DragQueryFile(drop, i, name.data(), static_cast<UINT>(name.size()));
    name.resize(name.size() - 1);
    names.push_back(name);
  }
  DragFinish(drop);
  return names;
}

void DataFileCommands::rebuildTree() {
  if (ObjectManager* manager = GetObjectManager()) {
    AppUpdateInfo info{kRebuildTree, nullptr};
    manager->DoAction("COMMAND", &info);
  }
}

void DataFileCommands::message(unsigned caption, const std::string& body, unsigned icon) {
  MessageBox(frame_.window, body.c_str(), text(caption).c_str(), MB_OK | icon);
}

// Answers 0 when the command may go on and 1 when it must stop. Unchanged data and No go on,
// Cancel stops, and Yes goes on only after a successful save.
int DataFileCommands::ShouldSaveFile() {
  if (!qemDataChanged()) return 0;
  const int answer = MessageBox(frame_.window, text(kSaveFirst).c_str(), text(kWarningCaption).c_str(),
                                MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return 1;
  if (answer != IDYES) return 0;
  // DoSaveAs answers 1 for a saved file, the opposite sense to this method's, so the answer is
  // turned round.
  if (qemFileSaveAsForced()) return DoSaveAs() ? 0 : 1;
  // A failed save stops the command, so the unsaved data are not replaced.
  return SlvSaveFile(nullptr, kFileTypeUnknown, 0) ? 0 : 1;
}

// Answers 1 only when the file was saved; a cancelled dialog, an empty name, a failed record or a
// failed save gives 0. Title, recent list, menu and stored filter change only after the save has
// succeeded.
int DataFileCommands::DoSaveAs() {
  const FilterText filters = filtersOf(false, true);
  const ULONG stored = ReadFilterPref(kFileSaveAsFilter);
  auto* record = describe<FileDlgSave>(filters, stored, kSaveAsTitle, frame_.window);
  if (!record) return 0;
  record->SetNoPathFN_ToDLG(GenOneTextTable(proposedSaveName(record->GetFilters(), stored).c_str()));
  std::string name;
  ULONG filter = 0;
  const bool confirmed = CallFileDialog(record, FileDlgOperation::kSaveFile, "DoSaveAs", kNoOpenDialog,
                                        [&](FileDlgBase& r) {
                                          const char* chosen = FirstTextOf(static_cast<FileDlgSave&>(r).GetFQFN_FromDLG());
                                          // The text is copied into a local string here, so
                                          // nothing after the dialog call depends on the record.
                                          name = chosen ? chosen : "";
                                          filter = chosenFilter(r);
                                        });
  if (!confirmed || name.empty()) return 0;
  ULONG subType = 0;
  // FilterForName picks the filter row from the typed name and the chosen filter, and that row
  // gives the type.
  const FILE_TYPE_TAG type = qemFSMExtractNthFileType(
      filters.whole.c_str(), FilterForName(filters.whole.c_str(), name, filter), &subType, nullptr);
  if (!SlvSaveDataFileAs(name.c_str(), type, subType)) return 0;
  if (frame_.updateTitle) frame_.updateTitle();
  if (frame_.recent) frame_.recent->AddFileSelection(name.c_str(), type, subType);
  if (frame_.updateMenu) frame_.updateMenu();
  // Stores the filter the user chose in the dialog, not the row FilterForName may have picked
  // instead.
  WriteFilterPref(kFileSaveAsFilter, filter);
  return 1;
}

// Loads a file and returns SlvLoadFile's result: 1 is success, 0, 2 and 3 each bring up a notice,
// and other values go back to the caller without one. The type and subtype are passed by address,
// so the recent list gets them as the load left them.
ULONG DataFileCommands::FileLoad(const char* name, FILE_TYPE_TAG type, ULONG subType, ULONG writable) {
  const ULONG result = SlvLoadFile(name, &type, &subType);
  if (result == 1) {
    if (frame_.recent) frame_.recent->AddFileSelection(name, type, subType);
    // For a kind marked as not writable a save must ask for a new name; FileSave and
    // ShouldSaveFile turn to DoSaveAs when that is forced.
    if (writable == 0) qemFileForceSaveAs(true);
    SlvActivateSoloClassVar();
    if (frame_.updateTitle) frame_.updateTitle();
    if (frame_.updateMenu) frame_.updateMenu();
    SlvUpdateMenuStates();
  } else if (result == 0) {
    message(kNoticeCaption, text(kLoadFailed), MB_ICONEXCLAMATION);
  } else if (result == 2) {
    char body[2048];
    std::snprintf(body, sizeof body, text(kCannotOpen).c_str(), name ? name : "");
    message(kNoticeCaption, body, MB_ICONEXCLAMATION);
  } else if (result == 3) {
    message(kNoticeCaption, text(kNotReadable), MB_ICONEXCLAMATION);
  }
  // Reached after failed loads as well, so the tree is rebuilt whatever the result.
  rebuildTree();
  return result;
}

void DataFileCommands::LoadCmdLineFile() {
  // A reference to the stored name, not a copy: clearing it after a successful load keeps a second
  // call from loading the file again. After a failure the name stays.
  std::string& file = StartupArgs().cmdLineFile;
  if (!file.empty()) {
    FILE_TYPE_TAG type = kFileTypeUnknown;
    ULONG subType = 0;
    const ULONG result = SlvLoadFile(file.c_str(), &type, &subType);
    if (result == 1) {
      SlvActivateSoloClassVar();
      if (frame_.updateTitle) frame_.updateTitle();
      rebuildTree();
      file.clear();
    } else if (result == 0) {
      // Nobody else says that the file named at the start was not loaded.
      char body[2048];
      std::snprintf(body, sizeof body, text(kCannotOpen).c_str(), file.c_str());
      err_Declare("LoadCmdLineFile", ERR_ERROR, 20000, 1, ERR_PARAM_STRING, body);
    }
  }
  // Reports any pending error, whether declared just above or left from earlier, even when no file
  // was named.
  if (void* pending = err_IsError()) qemErrReport(pending, true);
}

void DataFileCommands::FileNew() {
  if (ShouldSaveFile()) return;
  SlvCreateEmptyDataset();
}

void DataFileCommands::FileOpen() {
  if (ShouldSaveFile()) return;
  const FilterText filters = filtersOf(true, false);
  auto* record = describe<FileDlgLoadData>(filters, ReadFilterPref(kFileOpenFilter), kOpenTitle, frame_.window);
  if (!record) return;
  std::string name;
  ULONG filter = 0;
  const bool confirmed = CallFileDialog(record, FileDlgOperation::kOpenFile, "FileOpen", kNoOpenDialog,
                                        [&](FileDlgBase& r) {
                                          const char* chosen = FirstTextOf(static_cast<FileDlgLoadData&>(r).GetFQFN());
                                          name = chosen ? chosen : "";
                                          filter = chosenFilter(r);
                                        });
  if (!confirmed || name.empty()) return;
  // Stored before the load, so the choice is remembered even if the file turns out not to load.
  WriteFilterPref(kFileOpenFilter, filter);
  ULONG subType = 0, writable = 1;
  const FILE_TYPE_TAG type = qemFSMExtractNthFileType(
      filters.whole.c_str(), FilterForName(filters.whole.c_str(), name, filter), &subType, &writable);
  // A filter of type 22 or above ends the command here without a message.
  if (type < kFirstNonDataType) FileLoad(name.c_str(), type, subType, writable);
}

void DataFileCommands::FileSave() {
  if (qemFileSaveAsForced())
    DoSaveAs();
  else
    SlvSaveFile(nullptr, kFileTypeUnknown, 0);
}

// Merges the chosen files into the present data, as samples or as variables according to the flag,
// which also picks the dialog's title.
void DataFileCommands::MergeFiles(bool asSamples) {
  const FilterText filters = filtersOf(true, false);
  auto* record = describe<FileDlgLoadMulti>(filters, ReadFilterPref(kFileMergeFilter),
                                            asSamples ? kMergeSamplesTitle : kMergeVariablesTitle, frame_.window);
  if (!record) return;
  std::vector<std::string> names;
  ULONG filter = 0;
  const bool confirmed = CallFileDialog(record, FileDlgOperation::kOpenFiles, "MergeFiles", kNoCommonDialogs,
                                        [&](FileDlgBase& r) {
                                          NStringChar* chosen = static_cast<FileDlgLoadMulti&>(r).GetFQFNarray_FromDlg();
                                          // A null set gives no names and null entries are
                                          // skipped, so names holds usable texts only; if it stays
                                          // empty the command ends below.
                                          for (ULONG k = 0; chosen && k < chosen->DimensionSize(0); ++k)
                                            if (const char* one = NameInSet(chosen, static_cast<LONG>(k)))
                                              names.push_back(one);
                                          filter = chosenFilter(r);
                                        });
  if (!confirmed || names.empty()) return;
  // One kind reads every file: the first name's, as the user typed it.
  ULONG subType = 0;
  const FILE_TYPE_TAG type = qemFSMExtractNthFileType(
      filters.whole.c_str(), FilterForName(filters.whole.c_str(), names[0], filter), &subType, nullptr);
  MvNames* list = namesList(names, 0);
  if (!list) return;
  {
    WaitCursor wait;
    qemMergeFiles(list, type, subType, asSamples);
  }
  list->Release();
  // The filter is stored whatever the merge answered.
  WriteFilterPref(kFileMergeFilter, filter);
}

void DataFileCommands::FileTranspose() {
  // Asks only when algorithm results exist or the population is above 1; No and Cancel both leave
  // the data as they are.
  if (qemAlgResultsExist() || qemXSMPopulation() > 1) {
    const int answer = MessageBox(frame_.window, text(kTransposeLoses).c_str(), text(kWarningCaption).c_str(),
                                  MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer != IDYES) return;
  }
  {
    WaitCursor wait;
    qemActivateObjMan();
    // The charts are closed before the data they were drawn from are transposed.
    qemCloseAllCharts(kCloseEveryChart);
    qemTranspose();
  }
  SlvUpdateMenuStates();
  SlvActivateSoloClassVar();
  if (frame_.updateTitle) frame_.updateTitle();
  if (frame_.updateMenu) frame_.updateMenu();
  // Set a second time because the active class variable and the frame's menu may have changed
  // since the first call.
  SlvUpdateMenuStates();
  rebuildTree();
}

void DataFileCommands::FilePrint() { SlvPrint(); }

void DataFileCommands::FilePrintPreview() { SlvPrintPreview(); }

void DataFileCommands::FilePrintSetup() { SlvPrintSetup(); }

// Loads the first name and merges the others into it: of a, b and c, a is loaded, then b and c are
// merged. Two or more names need the askMergeKind hook to be set and to answer true; otherwise
// nothing is loaded.
void DataFileCommands::DropFiles(const std::vector<std::string>& names) {
  if (names.empty() || ShouldSaveFile()) return;
  bool asSamples = true;
  if (names.size() >= 2 && !(frame_.askMergeKind && frame_.askMergeKind(&asSamples))) return;
  // A single file brings the frame up before its load; with several it is shown only once the
  // merge has succeeded.
  if (names.size() == 1 && frame_.show) frame_.show();
  // The others are merged only into the file just loaded, never into the data it failed to replace.
  if (FileLoad(names[0].c_str(), kFileTypeUnknown, 0, 1) != 1 || names.size() < 2) return;
  // Starts at index 1, since the first file is already loaded.
  MvNames* others = namesList(names, 1);
  if (!others) return;
  if (qemMergeFiles(others, kFileTypeUnknown, 0, asSamples) && frame_.show) frame_.show();
  others->Release();
}
