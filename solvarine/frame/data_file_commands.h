#pragma once
// The data-file commands of the file popup and the other roads by which a data file enters or
// leaves the workspace: new, open, save, save as, merge, transpose, print, dropped files and the
// command-line file. The frame hands over what the commands need of it, so the commands run the
// same in the frame and in a test.
#include <functional>
#include <string>
#include <vector>

#include "qem/files/file.h"

class MvMRU;

struct FileCommandFrame {
  HWND window = 0;          // the owner of the dialogs and boxes
  MvMRU* recent = nullptr;  // the recent-file list (none: nothing is added)
  std::function<void()> updateTitle;
  std::function<void()> updateMenu;  // the menu with its recent-file popup
  std::function<void()> show;        // brings the frame window up
  // Asks how several dropped files are merged: true on OK, with asSamples set.
  std::function<bool(bool* asSamples)> askMergeKind;
};

class DataFileCommands {
 public:
  explicit DataFileCommands(FileCommandFrame frame) : frame_(std::move(frame)) {}

  // The save prompt before the workspace is replaced: non-zero when the user cancelled or the
  // save failed, so the caller stops.
  int ShouldSaveFile();
  // Non-zero when the data were saved under the name chosen.
  int DoSaveAs();
  // Loads the file as FileOpen and the recent-file entries do; answers the load result.
  ULONG FileLoad(const char* name, FILE_TYPE_TAG type, ULONG subType, ULONG writable);
  void LoadCmdLineFile();

  void FileNew();
  void FileOpen();
  void FileSave();
  void FileSaveAs() { DoSaveAs(); }
  void MergeFiles(bool asSamples);
  void FileTranspose();
  void FilePrint();
  void FilePrintPreview();
  void FilePrintSetup();
  // The names of a drop, already read from its handle.
  void DropFiles(const std::vector<std::string>& names);

 private:
  void rebuildTree();
  void message(unsigned caption, const std::string& text, unsigned icon);

  FileCommandFrame frame_;
};

// The names a drop holds, then the drop released.
std::vector<std::string> TakeDroppedNames(HANDLE drop);
