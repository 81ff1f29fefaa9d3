// Batch mode seen from outside: the program run as a child process on a script, with a
// configuration folder of its own, its exit status and what it wrote to stderr; and the box
// answers of a batch run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "grafon/windows/message_box.h"
#include "solvarine/script/batch_mode.h"
#include "testing/scratch_folder.h"
#include "testing/whole_file.h"

// POSIX leaves this declaration to the program.
extern char** environ;

namespace {

// The child's exit status, or -1 when it could not start or did not exit normally, with all it
// wrote to stderr.
struct Outcome {
  int status;
  std::string err;
};

// Gives each test a scratch folder for its scripts, the child's configuration and the captured
// stderr.
class BatchProgramTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = scratch_.File(name);
    // Binary mode keeps the line breaks exactly as the test wrote them. The temporary stream
    // closes at the end of the statement, so the file is complete before a child reads it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Starts the program headless with the given operands, waits for it to end and returns its
  // status and stderr.
  Outcome run(const std::vector<std::string>& operands) {
    std::filesystem::create_directories(scratch_.Path() / "config");
    const std::string err = scratch_.File("err.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The file is truncated at each start, so a second run in the same test sees only its own
    // messages.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> texts = {SOLVARINE_PROGRAM, "--headless"};
    texts.insert(texts.end(), operands.begin(), operands.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of texts, which must not change or go away before the
    // spawn. The same holds for env and envp below.
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    // The child's settings and log stay in the test's own folder.
    std::vector<std::string> env;
    // Finding the prefix at position 0 means the entry begins with it. An inherited setting is
    // dropped so that the one added below is the only one.
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("MORVENHALE_CONFIG=", 0) != 0) env.push_back(*e);
    env.push_back("MORVENHALE_CONFIG=" + (scratch_.Path() / "config").string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn returns an error number rather than setting errno, so anything but 0 means there
    // is no child to wait for.
    int spawned = posix_spawn(&child, SOLVARINE_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {-1, "could not start"};
    int wstatus = 0;
    // Waiting first means the child has finished writing before its stderr is read.
    waitpid(child, &wstatus, 0);
    return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, testkit::ReadWhole(err)};
  }
  testkit::ScratchFolder scratch_{"batch-program"};
};

TEST_F(BatchProgramTest, StatusAndStderrOfAScript) {
  // 'X' ignores its argument, but the reader demands a blank after the command, hence the filler
  // word.
  Outcome clean = run({write("clean.sscript", "! A\n# 3\nX now\n")});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.err, "");

  Outcome noExit = run({write("noexit.sscript", "! A\n# 3\n")});
  EXPECT_EQ(noExit.status, 0) << "a script without its close request still ends the program";
  EXPECT_EQ(noExit.err, "");

  const std::string bad = write("bad.sscript", "# 3\nZ x\nX now\n");
  Outcome stopped = run({bad});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.err, "solvarine: " + bad + ":2: Unrecognized script command.\n");

  const std::string missing = scratch_.File("missing.sscript");
  Outcome unreadable = run({missing});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "solvarine: error 32540: The script file " + missing + " cannot be opened.\n");

  // The empty line's break is read as a command and the '#' after it stands where the blank should
  // be, which makes a bad line.
  const std::string malformed = write("malformed.sscript", "! A\n\n# 3\n");
  Outcome badLine = run({malformed});
  EXPECT_EQ(badLine.status, 1);
  EXPECT_NE(badLine.err.find("solvarine: error 32551: The script file " + malformed), std::string::npos) << badLine.err;
}

// Scripts that stop before their save: each ends with 1, says why on stderr and writes nothing.
TEST_F(BatchProgramTest, BadScriptsStopBeforeTheirSave) {
  const std::string iris = std::string(SOLVARINE_EXAMPLES_DIR) + "/iris-classes.csv";
  const std::string saved = scratch_.File("bad.slv2");
  const std::string missing = scratch_.File("missing.sscript");
  struct Case {
    const char* name;
    std::string body;  // empty: no script file at all
    std::string said;
  };
  // Each body has its fault ahead of the 'F' line. In "load without a file" the line break follows
  // 'L' directly, so the reader refuses the line before any load is tried.
  const std::vector<Case> cases = {
      {"missing", "", "solvarine: error 32540: The script file " + missing + " cannot be opened.\n"},
      {"blank line", "L " + iris + "\n\nF " + saved + "\n", "solvarine: error 32551: The script file "},
      {"unknown command", "L " + iris + "\nZ x\nF " + saved + "\n", ":2: Unrecognized script command.\n"},
      {"unknown algorithm", "L " + iris + "\nG NOPE\nF " + saved + "\n", ":2: Unrecognized algrithm: NOPE\n"},
      {"load without a file", "L\nF " + saved + "\n", "solvarine: error 32551: "},
      // The class is one of the table's five columns: four bits are one short.
      {"columns one short", "L " + iris + "\nC 0000\nE Short\nF " + saved + "\n",
       ":3: Failed to create Exclusion Set 'Short'.  Mismatch between declared # columns and data set size.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = c.body.empty() ? missing : write("bad.sscript", c.body);
    Outcome outcome = run({script});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    // All cases share this path, so a file written by one would also fail those after it.
    EXPECT_FALSE(std::filesystem::exists(saved));
  }
}

// The whole road through the program: the frame's load, the run, the saves, the close.
TEST_F(BatchProgramTest, TheIrisScriptRunsAndTheFilesAreWritten) {
  // The script sets scaling and components, makes a subset, adds a transform, runs PCA and then
  // saves model and project. "Set A" is a single name, since an argument runs to the end of its
  // line, and the x after 'v' only satisfies the reader.
  const std::string model = scratch_.File("out.slm"), project = scratch_.File("out.slv2");
  const std::string script = write("iris.sscript", "L " + std::string(SOLVARINE_EXAMPLES_DIR) +
                                                       "/iris.csv\n! M\n# 3\nE Set A\nv x\nG PCA\nt P\nM " +
                                                       model + "\nF " + project + "\nX now\n");
  Outcome outcome = run({script});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err.find("error"), std::string::npos) << outcome.err;
  // file_size throws for a file that does not exist, so a save that never happened fails the test
  // too.
  EXPECT_TRUE(std::filesystem::file_size(model) > 0);
  EXPECT_TRUE(std::filesystem::file_size(project) > 0);

  // Named beside the script, the data file loads first.
  const std::string onLoaded = write("loaded.sscript", "G PCA\nF " + project + "\n");
  // The first run's project is removed so that finding it again proves the second run wrote it.
  std::filesystem::remove(project);
  Outcome twoOperands = run({std::string(SOLVARINE_EXAMPLES_DIR) + "/iris.csv", onLoaded});
  EXPECT_EQ(twoOperands.status, 0) << twoOperands.err;
  EXPECT_TRUE(std::filesystem::exists(project));

  // A count the run refuses: declared, and the script stops.
  Outcome failed = run({std::string(SOLVARINE_EXAMPLES_DIR) + "/iris.csv", write("bad.sscript", "# 256\nG PCA\n")});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find(":2: Script: 'PCA' algorithm failed."), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("solvarine: error 20000: "), std::string::npos) << failed.err;
}

// Checks the answers first by direct calls, then through a real message box call in this process.
TEST(BatchBoxTest, BoxesAreAnsweredAtOnceAndShownOnStderr) {
  EXPECT_EQ(BatchBoxAnswer(MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL), IDNO);
  EXPECT_EQ(BatchBoxAnswer(MB_YESNO, IDNO), IDNO);
  EXPECT_EQ(BatchBoxAnswer(MB_OK, IDOK), IDOK);
  EXPECT_EQ(BatchBoxAnswer(MB_OKCANCEL, IDCANCEL), IDCANCEL);

  // Batch mode must be on before the box is called, as it is what has the box answered without a
  // user.
  BeginBatchMode();
  testing::internal::CaptureStderr();
  const int answer = MvhlMessageBox("Save", "Save the changes?", MB_YESNOCANCEL);
  const std::string err = testing::internal::GetCapturedStderr();
  // The hook and the status belong to the whole process, so they are reset for the tests that
  // follow.
  platform::SetMessageBoxHook(nullptr);
  SetBatchScriptStatus(0);
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(err, "solvarine: box \"Save\": Save the changes? [No]\n");
}

}  // namespace
