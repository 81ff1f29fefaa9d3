#include "solvarine/frame/command_line.h"

#include <cstring>

#include "solvarine/frame/build_stamp.h"

namespace {

CommandLine UsageError(CommandLine line, std::string why) {
  line.action = CommandLine::kUsageError;
  line.error = std::move(why);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const argv[]) {
  CommandLine line;
  line.args.push_back(argc > 0 && argv[0] ? argv[0] : "");
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    std::string option = argv[i];
    if (option == "--") {
      ++i;
      break;
    }
    if (option == "--help") {
      line.action = CommandLine::kHelp;
    } else if (option == "--version") {
      line.action = CommandLine::kVersion;
    } else if (option == "--headless") {
      line.headless = true;
    } else if (option == "--display" && i + 1 < argc) {
      line.display = argv[++i];
    } else {
      return UsageError(line, option == "--display" ? "option '--display' needs a name" : "unknown option '" + option + "'");
    }
  }
  for (; i < argc; ++i) {
    if (std::strlen(argv[i]) >= kMaxOperandBytes)
      return UsageError(line, "operand " + std::to_string(line.args.size()) + " is longer than 4095 bytes");
    line.args.push_back(argv[i]);
  }
  return line;
}

const char* UsageText() {
  return "Usage: solvarine [OPTION]... [FILE | SCRIPT.sscript]\n"
         "Open a data or project file, or run a script, in the multivariate analysis workbench.\n"
         "\n"
         "  --help          show this help and end\n"
         "  --version       show the version and end\n"
         "  --headless      run without a display\n"
         "  --display NAME  use the X display NAME\n"
         "\n"
         "With a script and a file, the file is loaded first and the script run after it.\n"
         "Exit status: 0 after a normal run, 1 when a script fails, 2 for a usage error,\n"
         "255 when the program cannot start.\n";
}

std::string VersionText() { return std::string("Solvarine 5.0 (build ") + BuildDate() + " " + BuildTime() + ")\n"; }
