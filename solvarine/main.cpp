// The program: its own options first, then the display, then the start-up with the operands.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/user/display.h"
#include "solvarine/frame/command_line.h"
#include "solvarine/frame/display_choice.h"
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
  UseBuiltRegistry();
  std::string why;
  if (!ChooseProgramDisplay(line, &why)) {
    std::fprintf(stderr, "solvarine: %s\n", why.c_str());
    return 1;
  }
  // Headless, nobody could close the frame: the program ends once it has started, and what
  // its boxes said goes to stderr.
  const bool headless = !platform::DisplayIsInteractive();
  Solvarine::SetEndAfterStart(headless);
  if (headless && !NamesAScript(line)) BeginHeadlessStart();
  std::vector<char*> args;
  for (std::string& arg : line.args) args.push_back(arg.data());
  args.push_back(nullptr);
  int status = OwlMain(static_cast<int>(line.args.size()), args.data());
  if (status == -1) return 255;
  // A batch run or a headless start that ended normally says how it went.
  return status == 0 ? BatchExitStatus() : status;
}
