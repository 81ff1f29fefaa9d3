/*
 * Takes the program from its entry point through the start-up checks and the application loop to
 * an orderly end. OwlMain starts error handling, names the application to qem, initializes, stops
 * on a serious pending error and then runs the loop; a failure on the way returns -1. Initialize
 * reads the command line into the request that StartupArgs shares with the rest of the program.
 * The calls in Steps can be replaced, and stay replaced until ResetStartupSteps.
 */
#include "solvarine/frame/startup.h"

#include <strings.h>

#include <cstring>
#include <exception>
#include <vector>

#include "grafon/windows/message_box.h"
#include "platform/com/com.h"
#include "platform/kernel/ini_file.h"
#include "qem/frame/frame_functions.h"
#include "qem/library/library_functions.h"
#include "solvarine/frame/solvarine_app.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/system/file_services.h"

namespace {

constexpr const char* kDiagnostics = "The Morvenhale log may contain error diagnostics.";
constexpr DWORD kComMajorVersion = 23;

void ExclamationBox(const char* caption, const char* text) { MvhlMessageBox(caption, text, MB_ICONEXCLAMATION); }

StartupSteps DefaultSteps() {
  StartupSteps steps;
  steps.nameApplication = [] { return qemSetAppFString(APP_SOLVARINE); };
  steps.initLibrary = [] { qemInit(); };
  steps.comBuildVersion = [] { return CoBuildVersion(); };
  steps.runApplication = [] { return RunSolvarine(); };
  return steps;
}

// Accepts both kinds of slash and gives npos for a bare file name.
std::string::size_type LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

// Severity above 1, or one that cannot be read, stops the start; a warning does not.
bool StartupErrorStops() {
  void* record = err_IsError();
  if (!record) return false;
  ULONG severity = 0;
  return !err_GetSeverity(record, severity) || severity > 1;
}

void SettleHelpPreferences() {
  // The returned texts are not used here and are freed at once.
  i_free(GetBrowserPath());
  i_free(GetBrowserName());
}

void TakeOperand(StartupRequest& request, const char* operand) {
  if (IsScriptName(operand)) {
    request.scriptPath = operand;
    request.scriptFromCommandLine = true;
  } else {
    request.cmdLineFile = operand;
    // A data file's type is not worked out here, and the script fields stay as they were.
    request.cmdLineType = "UNKNOWN";
  }
}

}  // namespace

// Only the text from the first '.' is compared, so "a.b.sscript" names a data file.
bool IsScriptName(const char* operand) {
  // The operand must not be null. One without a '.' gives null here and is no script.
  const char* dot = std::strchr(operand, '.');
  return dot && strcasecmp(dot, ".SSCRIPT") == 0;
}

StartupRequest& StartupArgs() {
  static StartupRequest request;
  return request;
}

StartupSteps& Steps() {
  static StartupSteps steps = DefaultSteps();
  return steps;
}

void ResetStartupSteps() { Steps() = DefaultSteps(); }

int OwlMain(int argc, char* argv[]) {
  ULONG handle = err_StartErrorHandling();
  err_PostMessage("Solvarine started");
  // The name must be set before Initialize, which starts qem.
  if (!Steps().nameApplication()) {
    ExclamationBox("Programmer Error", "Illegal application specified");
    return -1;
  }
  if (!Initialize(argc, argv)) {
    err_PostMessage("Solvarine initialization failure");
    ExclamationBox("Solvarine Initialize Failed", kDiagnostics);
    return -1;
  }
  // Checked even after a successful Initialize, because an error may have been recorded without
  // making it fail.
  if (StartupErrorStops()) {
    ExclamationBox("Solvarine startup failure", kDiagnostics);
    return -1;
  }
  if (!RunApplication()) return -1;
  err_PostMessage("Solvarine ended");
  Finish();
  err_HaltErrorHandling(handle);
  // Balances the CoInitialize in InitOleCOM, and comes after the application object has been
  // deleted.
  CoUninitialize();
  return 0;
}

bool Initialize(int argc, char* argv[]) {
  std::string folder = argc > 0 && argv[0] ? argv[0] : "";
  std::string::size_type cut = LastSeparator(folder);
  // "C:\slv\slv.exe" gives "C:\slv". A bare program name gives an empty folder, and the working
  // folder is then left alone.
  folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
  std::vector<char> previous(4096, '\0');
  if (!folder.empty() && !SetWorkingFolder(folder.c_str(), previous.data())) return false;
  // Without a program path the arguments and COM are skipped, but qem is still started below.
  if (SetHomePath(argv) == 1) {
    SettleHelpPreferences();
    ProcessArgs(argc, argv);
    if (!InitOleCOM()) return false;
  }
  // Back to the caller's folder before qem starts, under the same condition as the change above.
  if (!folder.empty()) SetWorkingFolder(previous.data(), nullptr);
  Steps().initLibrary();
  return true;
}

int SetHomePath(char* argv[]) {
  std::string path = argv && argv[0] ? argv[0] : "";
  if (path.empty()) return 0;
  std::string::size_type cut = LastSeparator(path);
  // Unlike the folder in Initialize, the home path keeps its last separator: "C:\slv\slv.exe"
  // gives "C:\slv\".
  qemSlvHomeDirPathSet(cut == std::string::npos ? "" : path.substr(0, cut + 1).c_str());
  return 1;
}

int ProcessArgs(int argc, char* argv[]) {
  StartupRequest& request = StartupArgs();
  // Cleared first, so a script from the INI file is not taken for a batch run.
  request.scriptFromCommandLine = false;
  std::vector<char> value(2048, '\0');
  GetPrivateProfileString("Solvarine", "Run Script", "", value.data(), static_cast<DWORD>(value.size()),
                          "Morvenhale.ini");
  // A value of one character counts as none. A longer one wins, and the command line is then not
  // read at all.
  if (std::strlen(value.data()) >= 2) {
    request.scriptPath = value.data();
    return 1;
  }
  if (argc == 2) {
    TakeOperand(request, argv[1]);
  } else if (argc == 3 && IsScriptName(argv[1]) != IsScriptName(argv[2])) {
    TakeOperand(request, argv[1]);
    TakeOperand(request, argv[2]);
  } else {
    request.cmdLineFile.clear();
  }
  return 1;
}

int InitOleCOM() {
  // The high word holds the major version: 0x00170000 shifted by 16 gives 0x17, which is 23.
  if ((Steps().comBuildVersion() >> 16) != kComMajorVersion) return 0;
  // COM already initialized on this thread returns S_FALSE, which is not a failure and passes.
  if (FAILED(CoInitialize(nullptr))) {
    err_PostMessage("Failed CoInitialize in InitOleCOM.");
    return 0;
  }
  return 1;
}

int Finish() { return 1; }

void ReportException(const char* text) {
  // Long texts are cut to 511 characters, and null shows an empty box.
  std::string copy = text ? std::string(text).substr(0, 511) : std::string();
  ExclamationBox("Last Chance Exception!", copy.c_str());
}

int RunApplication() {
  try {
    // Turns the loop's status round: 0 becomes 1 for success, anything else becomes 0 without a
    // box.
    return Steps().runApplication() == 0 ? 1 : 0;
  } catch (const SystemException& e) {
    ReportException(GetExceptionString(e.code));
  } catch (const std::exception& e) {
    ReportException(e.what());
  } catch (...) {
    ReportException("Unidentified exception");
  }
  return 0;
}
