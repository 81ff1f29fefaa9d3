#pragma once
// One batch script's run: the runner state and the act of each line, over a host that gives it
// what belongs to the main window (loading a data file, the close request, the object tree).
// TLocaleFrame::RunScript is this over the frame; tests drive it over a host of their own.
#include <string>

#include "platform/kernel/types.h"
#include "solvarine/script/script_state.h"

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // The data file loaded as the frame loads it (type 0, subtype 0); qem's load result.
  virtual ULONG LoadFile(const std::string& path) = 0;
  // After a load: one class variable made active, the title brought up to date.
  virtual void AfterLoad() = 0;
  // 'X': the close request to the frame; the frame closes once the script is over.
  virtual void PostExit() = 0;
  // The end of the file: the object tree rebuilt (kind 1) when the object manager exists.
  virtual void RebuildTree() = 0;
  // The state as the script leaves it, before its bitmaps go (a hook for tests).
  virtual void Finished(const ScriptState&) {}
};

enum class ScriptOutcome {
  kUnreadable,  // the file could not be opened (error 32540)
  kStopped,     // a line stopped the script
  kEnded,       // the end of the file was reached
};

struct ScriptReport {
  ScriptOutcome outcome = ScriptOutcome::kUnreadable;
  ULONG lastLine = 0;          // the line that stopped it, or the count of lines read
  bool exitRequested = false;  // an 'X' line ran
  bool seriousError = false;   // an error of severity 2 or more was declared while it ran
};

constexpr ULONG kScriptErrOpen = 32540;
constexpr ULONG kScriptErrLine = 32551;
constexpr const char* kScriptErrSource = "TLocaleFrame::RunScript";

class ScriptRun {
 public:
  explicit ScriptRun(ScriptHost& host) : host_(host) {}
  // Acts on one line; false when the line stops the script.
  bool Line(char command, const std::string& argument);
  ScriptState& State() { return state_; }
  bool ExitRequested() const { return exitRequested_; }

 private:
  bool constraints(const std::string& argument, bool unimodality);
  bool letterCode(int code, ScriptValue<ULONG>& value, const char* failure);
  bool bitmapFile(DataBitmap*& bitmap, const std::string& path);
  bool load(const std::string& path);
  bool saveModel(const std::string& path);
  bool run(const std::string& algorithm);

  ScriptHost& host_;
  ScriptState state_;
  bool exitRequested_ = false;
};

// Reads and runs the script file: the lines in turn, the declared errors of the file and its
// lines, the end step. With toStderr every message also goes to stderr (batch mode).
ScriptReport RunScriptFile(const std::string& path, ScriptHost& host, bool toStderr);

// Whether an error of severity 2 or more was declared after the record before (the newest one
// when the work began).
bool SeriousErrorSince(void* before);

// A text of the state, one "name=value" a line, for tests to compare.
std::string DumpScriptState(const ScriptState& state);
