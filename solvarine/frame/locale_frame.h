#pragma once
// The main window: a decorated MDI frame with the ribbon along the top, the status bar along the
// bottom and the MDI client holding the charts and the object manager. It maps every menu,
// ribbon and accelerator command to its handler, decides which commands are enabled, routes
// keys and characters through qem's accelerator table, shows hints, keeps the recent-file
// popup, the title and the stored placement, and runs the orderly close.
#include <string>

#include "platform/owl/decorated_mdi_frame.h"
#include "platform/owl/mdi.h"
#include "platform/user/drop_files.h"
#include "qem/frame/menu_item_info.h"

class DataType;
class MvAccelerator;
class MvMRU;
class Solvarine;
class TCommandEnabler;
struct AppUpdateInfo;

// The command ids the frame answers.
namespace cm {
constexpr int kFileNew = 25101, kFileOpen = 25102, kFileSave = 25103, kFileSaveAs = 25104,
              kFileMergeSamples = 25105, kObjectSave = 25106, kFileTranspose = 25107, kFileOpenModels = 25109,
              kFileSaveModels = 25110, kFilePrintSetup = 25112, kFilePrint = 25113, kExit = 25114,
              kFilePrintPreview = 25115, kFileMergeVariables = 25116;
constexpr int kShowCVarList = 25145, kRecentFirst = 25150, kRecentLast = 25199;
constexpr int kOpsSelectVars = 25230, kOpsSelectSmps = 25231, kOpsRun = 25297, kOpsPredict = 25298,
              kOpsNoClass = 25299;
constexpr int kMenuFirst = 25300, kMenuLast = 25399, kObjectsDuplicate = 25405;
constexpr int kSetChartWinAttrib = 25505, kSetChartLblAttrib = 25506, kPreferences = 25511, kCreatePrefs = 25513,
              kDeletePrefs = 25514, kLoadPrefs = 25515, kWindowClose = 25518, kWindowCloseAll = 25519,
              kColorSequence = 25520, kPredictPrefs = 25521, kSetInfoFont = 25522;
constexpr int kHelpContents = 25601, kHelpRelNotes = 25602, kHelpSetup = 25603, kAbout = 25604, kHelpIndex = 25605;
constexpr int kWindowCascade = 24361, kWindowTile = 24362;
constexpr int kRibbonFirst = 2100, kRibbonLast = 2130;
}  // namespace cm

// The MDI client: charts and the object manager live in it. Keys and characters typed in it go
// through the frame's accelerator table as the frame's own do.
class SlvClient : public TMDIClient {
 public:
  explicit SlvClient(Solvarine* app);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  Solvarine* GetApplication() const { return app_; }

 private:
  Solvarine* app_;
};

class TLocaleFrame : public TDecoratedMDIFrame {
 public:
  TLocaleFrame(TWindow* parent, const char* title, TMDIClient* client, Solvarine* app);
  ~TLocaleFrame() override;

  // The class library's operations replaced.
  void SetupWindow() override;
  bool CanClose() override;
  bool PreProcessMsg(MSG& msg) override;
  int GetHintText(UINT id, char* buffer, int size, THintKind kind) override;

  // Used by the application, the callback object and the other commands.
  void UpdateTitle();
  void UpdateMenu();
  bool SubstituteMRU(MenuItemInfoBuf* appMenu);
  void LoadMRUFile(int id);
  // Takes a reference on the table and releases the one held before.
  void SetAcceleratorTable(AccelBuf* table);
  AccelBuf* GetAcceleratorTable() const { return accelerators_; }
  void TranslateAccelerator(MvAccelerator* key);
  bool MenuEnabler(int id);
  const char* GetStr(unsigned number);
  void Exit();
  MvMRU* GetMRU() const { return mru_; }
  Solvarine* GetApplication() const { return app_; }
  TModule* GetResModule() const { return resModule_; }

  // Keys and characters (the client window passes its own here too); each answers whether the
  // accelerator table used it.
  bool EvKeyDown(UINT key, UINT repeatCount, UINT flags);
  bool EvSysKeyDown(UINT key, UINT repeatCount, UINT flags);
  bool EvChar(UINT key, UINT repeatCount, UINT flags);

  // Menu hints and popups.
  void EvMenuSelect(UINT item, UINT flags, HMENU menu);
  void EvEnterIdle(UINT source, HWND window);
  void EvInitMenuPopup(HMENU popup, UINT index, bool sysMenu);
  void InitMenuPopup(HMENU popup);
  void EvSize(UINT sizeType, const SIZE& size);
  bool LoadDynamicHintText(UINT id, char* buffer, int size, THintKind kind);

  // The dynamic commands and their three rules.
  void DynamicCommand(int id);
  void DynamicMenuCommand(int id);
  void DynamicCommandEnabler(TCommandEnabler& enabler, int id);
  void DynamicMenuCommandEnabler(TCommandEnabler& enabler, int id);

  // Window and help commands.
  void WindowCascade();
  void WindowTile();
  void WindowClose();
  void WindowCloseAll();
  void HelpContents();
  void HelpIndex();
  void HelpRelNotes();

  // qem's requests that reach the frame (the callback object's topics and messages).
  void AppAction(const char* topic, AppUpdateInfo* info);
  DataType* AppMessage(const char* message, DataType* data);
  void DoSortDlg();
  void DoFillValueDlg();
  void DoFindMissValsDlg();
  void DoGotoDlg();
  void DoSelect3Dlg(bool threeAxes);
  void DoSetLimits();
  void DoSelectMulti();
  void DoSelectCurves();
  DataType* DoConvertSlvFileDlg(DataType* data);

  // Data file commands (file_commands.cpp).
  void FileNew();
  void FileOpen();
  void FileSave();
  void FileSaveAs();
  void FileMergeSamples();
  void FileMergeVariables();
  void MergeFiles(bool samples);
  void FileTranspose();
  void FilePrint();
  void FilePrintPreview();
  void FilePrintSetup();
  void EvDropFiles(HDROP drop);
  // The load result of qem (1 loaded).
  int FileLoad(const char* name, ULONG type, ULONG subtype, int writable);
  // Non-zero when the user cancelled or the save failed: the work is not to go on.
  int ShouldSaveFile();
  // Non-zero when saved.
  int DoSaveAs();
  void LoadCmdLineFile();

  // The batch script of the start (script_runner.cpp).
  void RunScript();

  // Runs and predictions (run_commands.cpp).
  void OpsRun();
  void OpsPredict();

  // Selection, preference and object-manager commands (pref_commands.cpp).
  void OpsSelectVars();
  void OpsSelectSmps();
  void ShowCVarList();
  void OpsNoClass();
  void ObjectsDuplicate();
  void Preferences();
  void PredictPrefs();
  void CreatePrefs();
  void DeletePrefs();
  void LoadPrefs();
  void ColorSequence();
  void SetInfoFont();
  void SetChartLblAttrib();
  void SetChartWinAttrib();
  void HelpSetup();
  void SetChartLblAttribCmdEnabler(TCommandEnabler& enabler);
  void SetChartWinAttribCmdEnabler(TCommandEnabler& enabler);
  void Objects();
  void EstablishDefaultChartPreferences();

  // The about box (about_dlg.cpp).
  void About();

  // Model and chart-object files (model_commands.cpp).
  void ObjectSave();
  void FileOpenModels();
  void FileSaveModels();

 private:
  void BuildResponseTable();
  bool TranslateKey(UINT key, UINT flags, bool isVirtualKey);
  // Sends the verb to the active chart, else to the object manager.
  void SendVerb(const char* verb);

  Solvarine* app_;
  TModule* resModule_;
  AccelBuf* accelerators_ = nullptr;
  MvMRU* mru_ = nullptr;
  // 0 none, -1 an empty hint, else the command whose hint waits for the menu loop's idle.
  int pendingHint_ = 0;
};

// The frame's 20 ms wait in the menu rule, replaceable so tests count the waits instead.
void SetMenuRuleSleep(void (*sleep)(unsigned milliseconds));
