#pragma once
// The program's own options, read before the start-up sees its operands:
// solvarine [OPTION]... [FILE | SCRIPT.sscript].
#include <string>
#include <vector>

struct CommandLine {
  enum Action { kRun, kHelp, kVersion, kUsageError };
  Action action = kRun;
  bool headless = false;
  std::string display;            // empty unless --display was given
  std::vector<std::string> args;  // the program path, then the operands
  std::string error;              // the reason of a usage error
};

// Operands this long or longer are refused.
constexpr std::size_t kMaxOperandBytes = 4096;

CommandLine ParseCommandLine(int argc, const char* const argv[]);
const char* UsageText();
std::string VersionText();
