// The program's own options, seen from outside: the executable run as a child process with an
// argument vector, its status and what it wrote.
#include "solvarine/frame/command_line.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/child_program.h"
#include "testing/scratch_folder.h"
#include "testing/whole_file.h"

// Declared by hand, since POSIX does not require a header to do it, and outside the unnamed
// namespace so that it names the C library's variable.
extern char** environ;

namespace {

// A status of -1 means that the program could not be started or did not exit normally, so it
// matches no expected exit status.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// The program's settings go to a configuration folder of its own run.
Outcome RunProgram(const std::vector<std::string>& operands) {
  testkit::ScratchFolder scratch("solvarine_cli");
  std::vector<std::string> variables;
  // An inherited setting is dropped before the test's own is added, because with a name given
  // twice it is not certain which value the child would read.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("MORVENHALE_CONFIG=", 0) != 0) variables.push_back(*e);
  std::filesystem::create_directory(scratch.File("config"));
  variables.push_back("MORVENHALE_CONFIG=" + scratch.File("config"));
  std::vector<char*> envp;
  // These pointers go into the strings of the vector, so it must not grow or change from here on.
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string out = scratch.File("out.txt"), err = scratch.File("err.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output goes to files and not to pipes, so a child that writes much cannot block while the
  // parent is waiting for it.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> texts = operands;
  // The program's path becomes argv[0]. It is inserted before any pointer is taken, since
  // inserting moves the strings.
  texts.insert(texts.begin(), SOLVARINE_PROGRAM);
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  int spawned = posix_spawn(&child, SOLVARINE_PROGRAM, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number and does not set the child id on failure, so there is no
  // process to wait for.
  if (spawned != 0) return {-1, "", "could not start"};
  int wstatus = 0;
  // The files are read after the child has ended, when its output is complete, and before the
  // scratch folder goes out of scope.
  waitpid(child, &wstatus, 0);
  return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, testkit::ReadWhole(out), testkit::ReadWhole(err)};
}

TEST(CommandLineProgramTest, HelpAndVersionEndAtOnceWithTheirTextOnStdout) {
  Outcome help = RunProgram({"--help"});
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(help.out.rfind("Usage: solvarine [OPTION]... [FILE | SCRIPT.sscript]", 0), 0u);
  EXPECT_EQ(help.err, "");
  Outcome version = RunProgram({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("Solvarine 5.0 ", 0), 0u);
}

TEST(CommandLineProgramTest, AStartNobodyWatchesShowsItsFrameAndEndsWithZero) {
  Outcome outcome = RunProgram({"--headless"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

TEST(CommandLineProgramTest, UsageErrorsEndWithStatusTwoAndTheUsageOnStderr) {
  // A name of 4096 characters is one over the limit, with or without an option before it; the last
  // case lacks the value its option needs.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {std::string(4096, 'f')},
      {"--headless", std::string(4096, 'f')},
      {"--display"},
  };
  for (const auto& operands : cases) {
    // Cut to 12 characters so that a failure does not print the 4096-character name.
    SCOPED_TRACE(operands[0].substr(0, 12));
    Outcome outcome = RunProgram(operands);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("Usage: solvarine"), std::string::npos);
  }
}

TEST(CommandLineProgramTest, HelpNamesTheOptionsOperandsStatusesAndAnExample) {
  Outcome help = RunProgram({"--help"});
  for (const char* part : {"--headless", "--display NAME", "Operands:", "SCRIPT.sscript", "Exit status:", "255",
                           "Example:"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

// Headless with no script, the start-up still runs: what it reported reaches stderr and the
// status. The built program finds its components beside itself, with no registry named.
TEST(CommandLineProgramTest, AHeadlessStartSaysWhetherItsFileLoaded) {
  testkit::ScratchFolder scratch("solvarine_headless");
  std::filesystem::create_directory(scratch.File("config"));
  // The empty DISPLAY makes the last run, which has no --headless, start without a display
  // wherever the test runs.
  const std::map<std::string, std::string> variables = {
      {"MORVENHALE_CONFIG", scratch.File("config")}, {"MORVENHALE_REGISTRY", ""}, {"DISPLAY", ""}};
  const std::string missing = scratch.File("missing.csv");
  testkit::ChildOutcome failed = testkit::RunChild({SOLVARINE_PROGRAM, "--headless", missing}, "", variables);
  // Status 1 tells a file that did not load from a usage error, which ends with 2.
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("solvarine: box \"Error\": The file '" + missing + "' could not be opened. [OK]\n"),
            std::string::npos)
      << failed.err;

  const std::string iris = std::string(SOLVARINE_EXAMPLES_DIR) + "/iris.csv";
  testkit::ChildOutcome loaded = testkit::RunChild({SOLVARINE_PROGRAM, "--headless", iris}, "", variables);
  EXPECT_EQ(loaded.status, 0);
  EXPECT_EQ(loaded.err, "");
  // Without $DISPLAY and without --headless the start is headless too.
  testkit::ChildOutcome plain = testkit::RunChild({SOLVARINE_PROGRAM, iris}, "", variables);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
}

TEST(CommandLineTest, OptionsComeFirstAndTheOperandsFollowThem) {
  // Reading options stops at the first operand: ":3" is taken by --display, and the "--help" after
  // iris.csv stays an operand, so the action is still to run. The count of 6 leaves out the
  // closing null.
  const char* argv[] = {"solvarine", "--headless", "--display", ":3", "iris.csv", "--help", nullptr};
  CommandLine line = ParseCommandLine(6, argv);
  EXPECT_EQ(line.action, CommandLine::kRun);
  EXPECT_TRUE(line.headless);
  EXPECT_EQ(line.display, ":3");
  EXPECT_EQ(line.args, (std::vector<std::string>{"solvarine", "iris.csv", "--help"}));
  // The longest name accepted, one character short of the one refused above.
  std::string longest(4095, 'f');
  const char* edge[] = {"solvarine", longest.c_str(), nullptr};
  EXPECT_EQ(ParseCommandLine(2, edge).action, CommandLine::kRun);
}

}  // namespace
