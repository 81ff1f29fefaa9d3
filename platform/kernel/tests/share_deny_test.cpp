#include "platform/kernel/share_deny.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "testing/scratch_folder.h"

namespace {

// Whether a share-deny open of path succeeds in a child process.
bool childCanOpen(const std::string& path) {
  pid_t child = fork();
  if (child == 0) {
    std::FILE* f = platform::OpenShareDeny(path.c_str(), "r+");
    _exit(f ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ShareDeny, AHeldFileCannotBeOpenedAgainUntilClosed) {
  testkit::ScratchFolder scratch("sharedeny");
  std::string path = scratch.File("project.slv");
  std::ofstream(path) << "x";
  std::FILE* held = platform::OpenShareDeny(path.c_str(), "r+");
  ASSERT_TRUE(held);
  EXPECT_FALSE(childCanOpen(path));
  // Within the process as well: a second open has a lock of its own.
  EXPECT_EQ(platform::OpenShareDeny(path.c_str(), "r"), nullptr);
  std::fclose(held);
  EXPECT_TRUE(childCanOpen(path));
  EXPECT_EQ(platform::OpenShareDeny(scratch.File("missing").c_str(), "r+"), nullptr);
}

}  // namespace
