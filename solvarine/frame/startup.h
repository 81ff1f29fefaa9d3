#pragma once
// The program's entry and exit: the start-up checks and their failure boxes, the reading of the
// command line, the run of the application object and the last-chance exception reports.
#include <functional>
#include <string>

#include "platform/kernel/types.h"

// A system fault caught while the application ran, carried as its code.
struct SystemException {
  ULONG code;
};

// What the command line and the INI start asked for. Texts are kept whole.
struct StartupRequest {
  std::string scriptPath;
  std::string cmdLineFile;
  std::string cmdLineType;
  // A script named on the command line runs in batch mode; one from the INI start does not.
  bool scriptFromCommandLine = false;
};
StartupRequest& StartupArgs();
// An operand names a script when its text from the first '.' is ".sscript" in any case.
bool IsScriptName(const char* operand);

// The steps start-up hands to the rest of the system, replaceable so a test can refuse one or
// run a loop of its own. Defaults name the application to qem, start qem, read the component
// runtime's build and run the application object's loop (its status).
struct StartupSteps {
  std::function<bool()> nameApplication;
  std::function<void()> initLibrary;
  std::function<DWORD()> comBuildVersion;
  std::function<int()> runApplication;
};
StartupSteps& Steps();
void ResetStartupSteps();

int OwlMain(int argc, char* argv[]);
bool Initialize(int argc, char* argv[]);
int SetHomePath(char* argv[]);
int ProcessArgs(int argc, char* argv[]);
int InitOleCOM();
int Finish();
void ReportException(const char* text);
int RunApplication();
