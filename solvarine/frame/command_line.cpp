/*
 * Turns argv into a CommandLine and supplies the help and version texts. ParseCommandLine reads
 * options up to a bare "--" or the first argument that does not begin with "--", then takes the
 * rest as operands. A usage error ends the parsing at once and replaces the action, while the
 * flags read so far stay in the result.
 */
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
  // Element 0 is there even when argv is empty, so operands start at 1 and args.size() is the
  // number of the next operand.
  line.args.push_back(argc > 0 && argv[0] ? argv[0] : "");
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    std::string option = argv[i];
    if (option == "--") {
      // Steps over the "--" itself, so that in "-- --x" the operand is "--x".
      ++i;
      break;
    }
    if (option == "--help") {
      // Parsing goes on, so a later --version replaces this action and a later unknown option
      // still gives a usage error.
      line.action = CommandLine::kHelp;
    } else if (option == "--version") {
      line.action = CommandLine::kVersion;
    } else if (option == "--headless") {
      line.headless = true;
    } else if (option == "--display" && i + 1 < argc) {
      // Takes the next argument whatever it looks like, even one that begins with "--".
      line.display = argv[++i];
    } else {
      return UsageError(line, option == "--display" ? "option '--display' needs a name" : "unknown option '" + option + "'");
    }
  }
  for (; i < argc; ++i) {
    // A length of 4095 passes and 4096 is refused.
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
         "Options:\n"
         "  --help          show this help and end\n"
         "  --version       show the version and end\n"
         "  --headless      run without a display: the program starts, says on stderr what\n"
         "                  its boxes said, and ends\n"
         "  --display NAME  show the windows on the X display NAME\n"
         "Without --headless or --display the program uses $DISPLAY when it answers, and runs\n"
         "headless otherwise; a script named here runs headless unless --display is given.\n"
         "\n"
         "Operands:\n"
         "  FILE            a data or project file, loaded once the main window is shown\n"
         "  SCRIPT.sscript  a batch script, run unattended; the program ends when it ends\n"
         "With a script and a file, the file is loaded first and the script run after it.\n"
         "\n"
         "Exit status:\n"
         "  0    a normal run (a script reached its end and declared no error)\n"
         "  1    a script failed, a headless start reported an error, or the display cannot\n"
         "       be opened\n"
         "  2    a usage error\n"
         "  255  the program cannot start\n"
         "\n"
         "Example:\n"
         "  solvarine iris-pca.sscript\n"
         "    runs the script headless in the current folder, which holds the iris.csv it\n"
         "    loads, and writes the model and the project it names there\n";
}

std::string VersionText() { return std::string("Solvarine 5.0 (build ") + BuildDate() + " " + BuildTime() + ")\n"; }
