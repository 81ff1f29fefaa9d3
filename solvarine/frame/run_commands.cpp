// The run and predict commands with their batch loops.
#include "solvarine/frame/run_commands.h"

#include <string>

#include "platform/owl/module.h"
#include "platform/owl/window.h"
#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/run_elem.h"
#include "qem/charts/charts_functions.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/models/mv_model.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "solvarine/dialogs/config_predict_dlg.h"
#include "solvarine/dialogs/config_run_dlg.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/locale_frame.h"
#include "solvarine/frame/menu_model.h"
#include "solvarine/frame/run_status.h"
#include "solvarine/objman/object_manager.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/data_error_buffer.h"
#include "velmar/errors/error_manager.h"
#include "velmar/system/sys_layer.h"

namespace {

constexpr const char* kHalted = "Run Halted by User Abort";
constexpr const char* kPlotError = "Chart Display Error";
constexpr const char* kNoMessage = "No Error Message supplied.  It may have been prematurely cleared.";
constexpr unsigned kPaintMessage = 15;  // WM_PAINT
constexpr UINT kSimpleBeep = 0xFFFFFFFFu, kDefaultBeep = 0;
constexpr ULONG kRefreshTree = 2;
constexpr const char* kShiftRuns[] = {"HCA", "PCA", "KNN", "SIMCA", "PLS", "PCR"};

// A prediction is listed under its model's name, a run under its algorithm's. The pointer is
// borrowed from the item or its model.
const char* itemName(const RunElem& item, bool predict) {
  if (!predict) return item.GetAlg();
  MvModel* model = item.GetModel();
  const char* name = model ? model->GetName() : nullptr;
  return name ? name : "";
}

std::string xclNameOf(const RunElem& item) {
  const char* name = qemXSMXclName(item.GetXcl());
  return name ? name : "";
}

// Without an object manager there is no tree to refresh and the call does nothing.
void refreshTree() {
  if (ObjectManager* manager = GetObjectManager()) {
    AppUpdateInfo info{kRefreshTree, nullptr};
    manager->DoAction("COMMAND", &info);
  }
}

// One item: halted before it starts, or run and its plots opened.
ULONG runItem(const RunElem& item, ULONG index, RunStatusBuff& status, RunStatusDlg& window, const BatchCalls& calls,
              const std::string& xcl, const std::string& name) {
  // The abort request is looked at only here, before the item starts; this code does not interrupt
  // an item that is already running.
  if (window.ShouldAbortRun()) return kRunHalted;
  UpdateStatus(status, window, xcl.c_str(), name.c_str(), kRunRunning, static_cast<int>(index));
  AlgResultID* result = calls.run(item, window);
  if (!result) return kRunFailed;
  ULONG outcome = kRunFinished;
  // The limit counts queue positions from 0: with a limit of 2 the items at 0 and 1 open their
  // plots and later ones skip the call. A skipped item still counts as finished.
  if (index < qemPrefsMaxPlotsShownAfterRun() && calls.showPlots(item.GetXcl(), result->GetAlgResRootHDtm()) != 1)
    outcome = kRunPlotError;
  // The result is needed here only for its data handle, so the reference is dropped once the plots
  // have been opened.
  result->Release();
  return outcome;
}

}  // namespace

// The batch loop is the same for runs and predictions; only the call behind each item differs.
// These default calls ignore the status window they are given.
BatchCalls DefaultBatchCalls(bool predict) {
  BatchCalls calls;
  if (predict)
    calls.run = [](const RunElem& item, RunStatusDlg&) {
      return qemAlgorithmPredict(item.GetModel(), item.GetXcl(), item.GetOpts());
    };
  else
    calls.run = [](const RunElem& item, RunStatusDlg&) {
      return qemAlgorithmRun(item.GetAlg(), item.GetXcl(), item.GetOpts(), item.GetXfmOpts());
    };
  calls.showPlots = [](ULONG xcl, ULONG data) { return qemShowPlots(xcl, data); };
  return calls;
}

// Moves the pending errors into a new buffer and clears them, so a later failure does not report
// them again. The caller gets one reference and must release it. With nothing pending the buffer
// holds a single stock message.
DataErrorBuffer* GetErrorBuffer() {
  auto* errors = new DataErrorBuffer;
  errors->AddRef();
  void* record = err_IsError();
  if (!record) {
    errors->AddError(0, 0, kNoMessage);
    return errors;
  }
  while (record) {
    // The next record is fetched before this one is cleared, because the link to it is read from
    // the current record.
    void* older = err_NextError(record);
    char* text = nullptr;
    if (err_GetError(record, text) && text) errors->AddError(0, 0, text);
    err_Clear(record);
    record = older;
  }
  return errors;
}

// On success the caller holds one reference to the status record, while the window is ended
// through Finished. On failure both outputs stay null and there is nothing to clean up.
bool CreateStatus(TWindow* parent, RunElemBuffer& queue, TModule* module, bool predict, RunStatusBuff** status,
                  RunStatusDlg** window) {
  *status = nullptr;
  *window = nullptr;
  auto* record = new RunStatusBuff;
  record->AddRef();
  // The rows are filled before the dialog is made, because the dialog is built on the record's
  // three name lists.
  for (INT k = queue.Begin(); k <= queue.End(); ++k)
    if (RunElem* item = queue[k]) record->AddItem(xclNameOf(*item).c_str(), itemName(*item, predict), kStatusWaiting);
  auto* dialog =
      new RunStatusDlg(parent, module, record->GetXclNames(), record->GetAlgNames(), record->GetStatusNames());
  if (!dialog->Create()) {
    // The dialog goes before the record whose lists it was given.
    delete dialog;
    record->Release();
    return false;
  }
  dialog->ShowWindow(SW_SHOW);
  *status = record;
  *window = dialog;
  return true;
}

// Only the running state is set by row; the outcomes are set by the pair of names. The running
// case also refreshes its row in the window, whereas after an outcome the caller does that.
void UpdateStatus(RunStatusBuff& status, RunStatusDlg& window, const char* xclName, const char* algName, ULONG outcome,
                  int row) {
  switch (outcome) {
    case kRunRunning:
      status.SetRowStatus(static_cast<size_t>(row), kStatusRunning);
      window.UpdateStatus(row);
      return;
    case kRunHalted:
      status.ChangeStatus(xclName, algName, kStatusAborted);
      window.AddErrorBuffer(kHalted);
      return;
    case kRunFailed: {
      status.ChangeStatus(xclName, algName, kStatusAborted);
      // The pending errors are collected here, right after the failed item, so they are reported
      // with it and are cleared before the next one starts.
      DataErrorBuffer* errors = GetErrorBuffer();
      window.AddErrorBuffer(errors);
      errors->Release();
      return;
    }
    case kRunPlotError:
      status.ChangeStatus(xclName, algName, kStatusAborted);
      window.AddErrorBuffer(kPlotError);
      return;
    case kRunFinished:
      status.ChangeStatus(xclName, algName, kStatusFinished);
      // A finished item adds an empty text, so each outcome makes one entry in the window's error
      // list.
      window.AddErrorBuffer("");
      return;
    default:
      return;
  }
}

// Runs the queue in order and returns when it has been walked to its end. The status record and
// window live for this one batch, and the calls decide what running an item and showing its plots
// mean.
ULONG SlvRunBatch(TWindow* parent, RunElemBuffer& queue, TModule* module, bool predict, const BatchCalls& calls) {
  RunStatusBuff* status = nullptr;
  RunStatusDlg* window = nullptr;
  if (!CreateStatus(parent, queue, module, predict, &status, &window)) return 0;
  // Gives the new window a chance to paint before the first item takes over the thread.
  SysReleaseControl(kPaintMessage);
  HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
  ULONG outcome = kRunFinished;
  ULONG index = 0;
  // A halt or a failure does not leave the loop. The next item asks for the abort again, so after
  // a lasting abort each remaining item is marked as aborted without being run.
  for (INT k = queue.Begin(); k <= queue.End(); ++k, ++index) {
    RunElem* item = queue[k];
    if (!item) continue;
    // Copied before the run, so the status row can still be found by these names afterwards,
    // whatever the run does to the model or the exclusion set.
    const std::string xcl = xclNameOf(*item), name = itemName(*item, predict);
    outcome = runItem(*item, index, *status, *window, calls, xcl, name);
    qemSetFocusToCurrentChart();
    UpdateStatus(*status, *window, xcl.c_str(), name.c_str(), outcome, static_cast<int>(index));
    // Needed because UpdateStatus changes only the record for an outcome; this brings the row in
    // the window up to date.
    window->UpdateStatus(static_cast<int>(index));
    SysReleaseControl();
  }
  // The window pointer must not be used after this call. The record is released only afterwards,
  // so it is still there while the window finishes.
  window->Finished();  // may close and delete the window
  SetCursor(previous);
  status->Release();
  SlvUpdateMenuStates();
  qemMessageBeep(kSimpleBeep, 1);
  return outcome != kRunFinished ? 1 : 0;
}

ULONG SlvRunAlgorithms(TWindow* parent, RunElemBuffer& runs, TModule* module) {
  return SlvRunBatch(parent, runs, module, false, DefaultBatchCalls(false));
}

ULONG SlvPredictAlgorithms(TWindow* parent, RunElemBuffer& predictions, TModule* module) {
  return SlvRunBatch(parent, predictions, module, true, DefaultBatchCalls(true));
}

void RunCommand(TWindow* owner, TModule* module) {
  RunElemBuffer runs;
  // A negative key state means that the key is down. Holding Shift skips the dialog and queues one
  // run of each listed algorithm on the full data.
  if (GetKeyState(VK_SHIFT) < 0) {
    // The name serves only to tell whether a data file is open; its reference is released once the
    // queue is filled.
    MvName* file = qemFSMDataFileName();
    if (file) {
      // On the full data, whichever handle it holds.
      const ULONG full = qemXSMFullData();
      for (const char* alg : kShiftRuns) {
        auto* item = new RunElem(alg, full, SlvGetDebugAlgOptions(0), nullptr);
        // The queue takes the item over only when Add succeeds; a refused one is still owned here.
        if (!runs.Add(item)) delete item;
      }
      file->Release();
    } else {
      qemMessageBeep(kDefaultBeep, 1);
    }
  } else if (ConfigRunDlg(&runs, owner, module).Execute() != IDOK) {
    return;
  }
  SlvRunAlgorithms(owner, runs, module);
  refreshTree();
}

void PredictCommand(TWindow* owner, TModule* module) {
  RunElemBuffer predictions;
  // An accepted dialog with nothing chosen counts as cancelled, so no status window appears for an
  // empty queue.
  if (ConfigPredictDlg(&predictions, owner, module).Execute() != IDOK || predictions.Size() == 0) return;
  SlvPredictAlgorithms(owner, predictions, module);
  // Refreshed once the whole batch is over, not after each item.
  refreshTree();
}

// The frame itself is the parent of the dialogs and the status window, and its resource module
// supplies them.
void TLocaleFrame::OpsRun() { RunCommand(this, GetResModule()); }
void TLocaleFrame::OpsPredict() { PredictCommand(this, GetResModule()); }
