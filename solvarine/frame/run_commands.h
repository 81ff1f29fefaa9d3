#pragma once
// The run and predict commands and their batch loops: each queued item runs in turn while the
// status window shows it, the user may stop the batch between items, a finished run opens its
// plots, and every row keeps the messages of how it ended.
#include <functional>

#include "platform/kernel/types.h"

class AlgResultID;
class DataErrorBuffer;
class RunElem;
class RunElemBuffer;
class RunStatusBuff;
class RunStatusDlg;
class TModule;
class TWindow;

// How one item of a batch ended (or that it is under way).
enum RunOutcome : ULONG {
  kRunRunning = 0x2000,
  kRunHalted = 0x4000,
  kRunFailed = 0x6000,
  kRunPlotError = 0x8000,
  kRunFinished = 0xA000,
};

// The calls one item makes: qem's by default. A test puts its own in their place to act while an
// item runs.
struct BatchCalls {
  // qemAlgorithmRun or qemAlgorithmPredict: the result with one reference, or null.
  std::function<AlgResultID*(const RunElem& item, RunStatusDlg& status)> run;
  // qemShowPlots: 1 when every plot opened.
  std::function<ULONG(ULONG xclHandle, ULONG dataHandle)> showPlots;
};
BatchCalls DefaultBatchCalls(bool predict);

// Non-zero when the last queued item did not finish; 0 when it did, when the queue is empty or
// when the status window could not be made (then nothing runs).
ULONG SlvRunAlgorithms(TWindow* parent, RunElemBuffer& runs, TModule* module);
ULONG SlvPredictAlgorithms(TWindow* parent, RunElemBuffer& predictions, TModule* module);
ULONG SlvRunBatch(TWindow* parent, RunElemBuffer& queue, TModule* module, bool predict, const BatchCalls& calls);

// The status record and its window, shown; false (with both null) when the window could not be
// made. The record comes with one reference for the caller.
bool CreateStatus(TWindow* parent, RunElemBuffer& queue, TModule* module, bool predict, RunStatusBuff** status,
                  RunStatusDlg** window);
void UpdateStatus(RunStatusBuff& status, RunStatusDlg& window, const char* xclName, const char* algName,
                  ULONG outcome, int row);
// The pending error messages, newest first, taken out of the error manager; one reference for
// the caller.
DataErrorBuffer* GetErrorBuffer();

// The two commands over an owner window and the resource module.
void RunCommand(TWindow* owner, TModule* module);
void PredictCommand(TWindow* owner, TModule* module);
