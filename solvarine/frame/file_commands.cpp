// The data file commands of the frame: new, open, save, merge, transpose, print, dropped files
// and the file named on the command line. They run as DataFileCommands over what the frame
// gives them: its window, its recent-file list, its title and menu, and the merge-drop dialog.
#include "solvarine/dialogs/dlg_merge_drop.h"
#include "solvarine/frame/data_file_commands.h"
#include "solvarine/frame/locale_frame.h"

namespace {

DataFileCommands commandsOf(TLocaleFrame* frame) {
  FileCommandFrame f;
  f.window = frame->GetHandle();
  f.recent = frame->GetMRU();
  f.updateTitle = [frame] { frame->UpdateTitle(); };
  f.updateMenu = [frame] { frame->UpdateMenu(); };
  f.show = [frame] { frame->ShowWindow(SW_SHOW); };
  f.askMergeKind = [frame](bool* asSamples) {
    return DlgMergeDrop(frame, frame->GetResModule(), asSamples).Execute() == IDOK;
  };
  return DataFileCommands(std::move(f));
}

}  // namespace

void TLocaleFrame::FileNew() { commandsOf(this).FileNew(); }
void TLocaleFrame::FileOpen() { commandsOf(this).FileOpen(); }
void TLocaleFrame::FileSave() { commandsOf(this).FileSave(); }
void TLocaleFrame::FileSaveAs() { commandsOf(this).FileSaveAs(); }
void TLocaleFrame::FileMergeSamples() { MergeFiles(true); }
void TLocaleFrame::FileMergeVariables() { MergeFiles(false); }
void TLocaleFrame::MergeFiles(bool samples) { commandsOf(this).MergeFiles(samples); }
void TLocaleFrame::FileTranspose() { commandsOf(this).FileTranspose(); }
void TLocaleFrame::FilePrint() { commandsOf(this).FilePrint(); }
void TLocaleFrame::FilePrintPreview() { commandsOf(this).FilePrintPreview(); }
void TLocaleFrame::FilePrintSetup() { commandsOf(this).FilePrintSetup(); }
// The drop is released as its names are read, whatever the commands then do.
void TLocaleFrame::EvDropFiles(HDROP drop) { commandsOf(this).DropFiles(TakeDroppedNames(drop)); }
int TLocaleFrame::FileLoad(const char* name, ULONG type, ULONG subtype, int writable) {
  return static_cast<int>(commandsOf(this).FileLoad(name, type, subtype, static_cast<ULONG>(writable)));
}
int TLocaleFrame::ShouldSaveFile() { return commandsOf(this).ShouldSaveFile(); }
int TLocaleFrame::DoSaveAs() { return commandsOf(this).DoSaveAs(); }
void TLocaleFrame::LoadCmdLineFile() { commandsOf(this).LoadCmdLineFile(); }
