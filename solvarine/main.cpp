// The program: its own options first, then the start-up with the operands.
#include <cstdio>
#include <vector>

#include "platform/user/display.h"
#include "solvarine/frame/command_line.h"
#include "solvarine/frame/solvarine_app.h"
#include "solvarine/frame/startup.h"
#include "solvarine/script/batch_mode.h"

int main(int argc, char* argv[]) {
  CommandLine line = ParseCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::kHelp:
      std::fputs(UsageText(), stdout);
      return 0;
    case CommandLine::kVersion:
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    case CommandLine::kUsageError:
      std::fprintf(stderr, "solvarine: %s\n%s", line.error.c_str(), UsageText());
      return 2;
    case CommandLine::kRun:
      break;
  }
  // Headless, nobody could close the frame: the program ends once it has started.
  Solvarine::SetEndAfterStart(!platform::DisplayIsInteractive());
  std::vector<char*> args;
  for (std::string& arg : line.args) args.push_back(arg.data());
  args.push_back(nullptr);
  int status = OwlMain(static_cast<int>(line.args.size()), args.data());
  if (status == -1) return 255;
  // A batch run that ended normally says how its script went.
  return status == 0 ? BatchExitStatus() : status;
}
