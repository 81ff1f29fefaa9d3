// The batch script named at the start, run over the main frame: its loads are the frame's, its
// close request is the frame's Exit, and its end rebuilds the object tree. A script named on
// the command line runs in batch mode and ends the program.
#include <string>

#include "qem/files/file.h"
#include "qem/frame/mv_application.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/data_file_functions.h"
#include "solvarine/frame/locale_frame.h"
#include "solvarine/frame/startup.h"
#include "solvarine/objman/object_manager.h"
#include "solvarine/script/batch_mode.h"
#include "solvarine/script/script_run.h"

namespace {

constexpr ULONG kLoaded = 1;
// The object manager's "COMMAND" kind that rebuilds its tree.
constexpr ULONG kCommandRebuild = 1;

class FrameScriptHost : public ScriptHost {
 public:
  explicit FrameScriptHost(TLocaleFrame* frame) : frame_(frame) {}
  ULONG LoadFile(const std::string& path) override {
    FILE_TYPE_TAG type = 0;
    ULONG subType = 0;
    return SlvLoadFile(path.c_str(), &type, &subType);
  }
  void AfterLoad() override {
    SlvActivateSoloClassVar();
    frame_->UpdateTitle();
  }
  void PostExit() override { frame_->Exit(); }
  void RebuildTree() override {
    ObjectManager* manager = GetObjectManager();
    if (!manager) return;
    AppUpdateInfo info{kCommandRebuild, nullptr};
    manager->DoAction("COMMAND", &info);
  }

 private:
  TLocaleFrame* frame_;
};

}  // namespace

void TLocaleFrame::RunScript() {
  StartupRequest& start = StartupArgs();
  if (start.scriptPath.empty()) return;
  FrameScriptHost host(this);
  const bool batch = start.scriptFromCommandLine;
  void* before = err_IsError();
  bool loadFailed = false;
  if (batch) {
    BeginBatchMode();
    // Named beside the script, the file loads first, so the script works on it.
    if (!start.cmdLineFile.empty()) {
      loadFailed = host.LoadFile(start.cmdLineFile) != kLoaded;
      if (!loadFailed) {
        host.AfterLoad();
        host.RebuildTree();
      }
      start.cmdLineFile.clear();
    }
  }
  ScriptReport report = RunScriptFile(start.scriptPath, host, batch);
  if (!batch) return;
  const bool clean = !loadFailed && report.outcome == ScriptOutcome::kEnded && !SeriousErrorSince(before);
  SetBatchScriptStatus(clean ? 0 : 1);
  WritePendingErrorsToStderr();
  // The program ends with the script, whether or not it asked to.
  if (!report.exitRequested) Exit();
}
