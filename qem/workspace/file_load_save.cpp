// The workspace's resets, a new workspace, and loading and saving data files.
#include <string>

#include "grafon/windows/message_box.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/files/file_set_manager.h"
#include "qem/files/io_descriptor.h"
#include "qem/files/slv_data.h"
#include "qem/files/solvarine_io.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/models/model_set_manager.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/data_set_manager.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/bit_array2.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/system/sys_layer.h"

namespace {

constexpr char kUntitled[] = "UNTITLED";
constexpr unsigned kExclamation = 48;
constexpr ULONG kWarningReport = 2;

template <class T>
void drop(T*& slot) {
  if (slot) slot->Release();
  slot = nullptr;
}

// Deactivates the class variable without telling the charts.
void clearActiveClass() {
  if (CentralData* table = qemLibraryState().centralData) table->SetActiveClass(0);
}

// The highest severity pending and its record.
ULONG pendingSeverity(void*& worst) {
  ULONG highest = 0;
  worst = nullptr;
  for (void* e = err_IsError(); e; e = err_NextError(e)) {
    ULONG severity = 0;
    if (err_GetSeverity(e, severity) && severity > highest) {
      highest = severity;
      worst = e;
    }
  }
  return highest;
}

// Removes the records declared since mark was the newest.
void clearSince(void* mark) {
  for (void* e = err_IsError(); e && e != mark; e = err_IsError()) err_Clear(e);
}

// The readers replace the workspace only once the file has passed their checks, so a refused
// file leaves the open workspace, its name and its save-as flag as they were.
ULONG loadAs(const char* path, FILE_TYPE_TAG type, ULONG subType, bool quiet) {
  File* file = qemFSMGetFile(type);
  if (!file) return 0;
  IoDescriptor* io = nullptr;
  if (!quiet) {
    io = new IoDescriptor(1);
    if (NoMemoryFor(io, "qemLoadFile")) return 0;
    io->AddRef();
    io->SetSubType(subType);
  }
  const bool forced = qemFileSaveAsForced();
  qemFileForceSaveAs(false);
  void* mark = err_IsError();
  ULONG loaded = file->Load(path, io);
  if (io) io->Release();
  if (loaded != 1) {
    qemFileForceSaveAs(forced);
    // The project reader refuses a file cut short in its header or table without a word, so the
    // text probe can follow; a load of that type asked for by name says why it failed.
    if (!quiet && type == kFileTypeNative && err_IsError() == mark)
      err_Declare("qemLoadFile", ERR_ERROR, kSlvErrObject, 1, ERR_PARAM_STRING, path);
    return 0;
  }
  // The project reader names the current file itself; a data file is named by the host.
  if (type != kFileTypeNative) qemFSMDataFileNameSet(nullptr);
  return 1;
}

// The project file first; a refusal there is only the probe's, so its errors go before plain
// text is tried.
ULONG loadRecognised(const char* path, FILE_TYPE_TAG* type, ULONG subType) {
  void* mark = err_IsError();
  if (loadAs(path, kFileTypeNative, subType, true)) {
    if (type) *type = kFileTypeNative;
    return 1;
  }
  clearSince(mark);
  return loadAs(path, kFileTypeAscii, subType, true);
}

void showSaveFailure(const char* path) {
  const char* tail = qemLangStr(10014);
  std::string text = std::string("'") + (path ? path : "") + (tail ? tail : "");
  MvhlMessageBox(qemLangStr(10008), text.c_str(), kExclamation);
}

}  // namespace

void qemDataReset() {
  LibraryState& s = qemLibraryState();
  drop(s.missingValues);
  drop(s.plotForUpdate);
  if (s.centralData) s.centralData->Reset();
  if (s.modelSet) s.modelSet->Reset();
  qemXSMReset();
  if (s.selections) s.selections->Reset();
  if (s.dataSets) s.dataSets->Reset();
  qemDataChangedSet(false);
  i_compressheap(0);
  qemNewXclPermit();
}

void qemWorkspaceReset() {
  qemDataReset();
  qemXSMReset();
  clearActiveClass();
  qemFSMDataFileNameSet(nullptr);
}

bool qemFileNew() {
  qemDataReset();
  qemXSMReset();
  MvName* untitled = new MvName(kUntitled, 0);
  if (NoMemoryFor(untitled, "qemFileNew")) return false;
  untitled->AddRef();
  qemFSMDataFileNameSet(untitled);
  untitled->Release();
  MvName* temp = qemGenTempFileName();
  if (temp) temp->AddRef();
  qemFSMTempFileNameSet(temp);
  if (temp) temp->Release();
  qemFileForceSaveAs(true);
  clearActiveClass();
  return true;
}

ULONG qemLoadFile(const char* path, FILE_TYPE_TAG* type, ULONG* subType, bool quiet) {
  FILE_TYPE_TAG asked = type ? *type : kFileTypeUnknown;
  ULONG sub = subType ? *subType : 0;
  void* mark = err_IsError();
  if (!quiet) SysBeginWait();
  ULONG loaded = asked != kFileTypeUnknown ? loadAs(path, asked, sub, quiet) : loadRecognised(path, type, sub);
  if (!quiet) SysEndWait();
  void* worst = nullptr;
  if (pendingSeverity(worst) > kWarningReport) qemErrReport(worst, false);
  if (quiet) {
    clearSince(mark);
    return loaded;
  }
  if (loaded) {
    if (!type || *type != kFileTypeNative) qemFileForceSaveAs(true);
    qemDataChangedSet(false);
    qemUpdateDataFileDlgPath(path);
  }
  // A load that completed with an error is undone; a refused file changed nothing to undo.
  if (err_IsError() && qemErrReport(err_IsError(), true) == kWarningReport && loaded) {
    qemWorkspaceReset();
    return 100;
  }
  return loaded;
}

bool qemSaveFile(const char* path, FILE_TYPE_TAG type, ULONG subType, bool report) {
  if (type == kFileTypeNative) return false;
  File* file = qemFSMGetFile(type);
  MvName* current = path ? nullptr : qemFSMDataFileName();
  std::string name = path ? path : (current && current->Text() ? current->Text() : "");
  if (current) current->Release();
  bool saved = file && !name.empty() && file->Save(name.c_str(), subType);
  if (saved) {
    qemDataChangedSet(false);
    qemUpdateDataFileDlgPath(name.c_str());
  } else if (report) {
    if (err_IsError()) qemErrReport(err_IsError(), true);
    else showSaveFailure(name.c_str());
  }
  return saved;
}

namespace {

// The three objects a plot's data is written as; each holds one reference.
struct PlotData {
  Matrix* matrix = nullptr;
  MvNames* columns = nullptr;
  MvNames* rows = nullptr;
  ~PlotData() {
    drop(matrix);
    drop(columns);
    drop(rows);
  }
  template <class T>
  static T* held(T* object) {
    if (object) object->AddRef();
    return object;
  }
};

bool gatherPlotData(PlotDescriptor* plot, PlotData& out) {
  ViewInfo* view = plot->GetViewInfo();
  if (view && view->OriginalData()) {
    ULONG set = plot->GetExclude();
    out.matrix = PlotData::held(qemGenIncludedMatrix(set));
    out.columns = PlotData::held(qemGenInclVarNames(set));
    out.rows = PlotData::held(qemGenInclSampleNames(set));
  } else {
    // Through the plot's own reading, which makes its contents when they are not there yet.
    DataType* data = qemGetPlotData(plot);
    if (data && data->IsType(DT_Matrix)) out.matrix = PlotData::held(static_cast<Matrix*>(data));
    if (view) {
      out.columns = view->AxisNamesXGenRef();
      out.rows = view->AxisNamesYGenRef();
    }
  }
  // A view names as many columns as its plot may show; the data may hold fewer.
  if (out.matrix && out.columns && out.columns->Size() > out.matrix->GetCols()) {
    MvNames* fewer = PlotData::held(new MvNames(*out.columns));
    fewer->Resize(out.matrix->GetCols());
    drop(out.columns);
    out.columns = fewer;
  }
  return out.matrix && out.columns && out.rows;
}

}  // namespace

bool qemSaveObject(PlotDescriptor* plot, const char* path, FILE_TYPE_TAG type, ULONG subType) {
  File* file = qemFSMGetFile(type);
  MvName* title = plot ? plot->GenPlotWindowTitle() : nullptr;
  PlotData data;
  bool saved = file && title && path && gatherPlotData(plot, data) &&
               file->SaveMatrix(path, title->Text(), data.matrix, data.columns, data.rows, subType);
  if (title) title->Release();
  if (saved) qemUpdateDataFileDlgPath(path);
  else if (err_IsError()) qemErrReport(err_IsError(), true);
  return saved;
}

SlvData* qemLoadSlvData(const char* path, FILE_TYPE_TAG type, ULONG subType) {
  MvName* name = new MvName(path, 0);
  if (NoMemoryFor(name, "qemLoadSlvData")) return nullptr;
  name->AddRef();
  IoDescriptor* io = new IoDescriptor(1);
  SlvData* data = nullptr;
  if (!NoMemoryFor(io, "qemLoadSlvData")) {
    io->AddRef();
    io->SetSubType(subType);
    if (type != kFileTypeUnknown) {
      if (File* file = qemFSMGetFile(type)) data = file->LoadData(name, io);
    } else {
      File* native = qemFSMGetFile(kFileTypeNative);
      File* ascii = qemFSMGetFile(kFileTypeAscii);
      data = native ? native->LoadData(name, io) : nullptr;
      if (!data && ascii) data = ascii->LoadData(name, io);
    }
    io->Release();
  }
  name->Release();
  return data;
}
