// Runs the program itself as a child process, started through an argument vector.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The exit status once the child ended within the bound, or -1 after killing it.
int RunBounded(std::vector<const char*> args, std::chrono::seconds bound) {
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, const_cast<char* const*>(args.data()), environ) != 0)
    return -2;
  auto deadline = std::chrono::steady_clock::now() + bound;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

TEST(NudgeboxProgram, EndsItselfWithExitCodeZeroAfterItsLifetime) {
  EXPECT_EQ(RunBounded({NUDGEBOX_PROGRAM, "/tRun finished", "/m\"All models saved\"", "/w100"},
                       std::chrono::seconds(20)),
            0);
  EXPECT_EQ(RunBounded({NUDGEBOX_PROGRAM, "-W100"}, std::chrono::seconds(20)), 0);
}

}  // namespace
