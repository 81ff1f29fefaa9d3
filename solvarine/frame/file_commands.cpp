// The data file commands of the frame: new, open, save, merge, transpose, print, dropped files
// and the file named on the command line. Until they are built each does nothing, and the save
// prompt lets the work go on.
#include "solvarine/frame/locale_frame.h"

void TLocaleFrame::FileNew() {}
void TLocaleFrame::FileOpen() {}
void TLocaleFrame::FileSave() {}
void TLocaleFrame::FileSaveAs() {}
void TLocaleFrame::FileMergeSamples() { MergeFiles(true); }
void TLocaleFrame::FileMergeVariables() { MergeFiles(false); }
void TLocaleFrame::MergeFiles(bool) {}
void TLocaleFrame::FileTranspose() {}
void TLocaleFrame::FilePrint() {}
void TLocaleFrame::FilePrintPreview() {}
void TLocaleFrame::FilePrintSetup() {}
void TLocaleFrame::EvDropFiles(HDROP drop) { DragFinish(drop); }
int TLocaleFrame::FileLoad(const char*, ULONG, ULONG, int) { return 0; }
int TLocaleFrame::ShouldSaveFile() { return 0; }
int TLocaleFrame::DoSaveAs() { return 0; }
void TLocaleFrame::LoadCmdLineFile() {}
