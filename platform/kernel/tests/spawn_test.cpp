/*
 * Checks how programs are started: exit codes come back from a real program, Windows paths turn
 * into native ones, and a hook can take the place of a start. The tests that run a program use
 * test(1) and are skipped where it cannot be executed. The hook lambda captures nothing, so it
 * leaves what it received in the static behind recorded(), which the test reads afterwards.
 */
#include "platform/kernel/spawn.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/scratch_folder.h"

namespace {

struct Recorded {
  int mode = -1;
  std::string program;
  std::vector<std::string> argv;
};

Recorded& recorded() {
  static Recorded r;
  return r;
}

// test(1) answers 0 only when its three arguments compare equal: blanks and quotes arrive intact.
const char* kTest = "/usr/bin/test";

TEST(Spawn, ArgumentsReachTheProgramAsTheyAre) {
  if (access(kTest, X_OK) != 0) GTEST_SKIP() << "no " << kTest;
  const char* same[] = {"test", "a \"b\" c;$x", "=", "a \"b\" c;$x", nullptr};
  EXPECT_EQ(_spawnv(_P_WAIT, kTest, same), 0);
  // Unequal operands make test(1) exit with 1, so _P_WAIT must hand back the exit code itself.
  const char* different[] = {"test", "a b", "=", "a", nullptr};
  EXPECT_EQ(_spawnv(_P_WAIT, kTest, different), 1);
  const char* none[] = {"none", nullptr};
  EXPECT_EQ(_spawnv(_P_NOWAIT, "/nonexistent/program", none), -1);
  EXPECT_EQ(_spawnv(_P_NOWAIT, kTest, nullptr), -1);
  // Without waiting, success is a positive value, not the exit code 0 that the same arguments gave
  // above.
  EXPECT_GT(_spawnv(_P_NOWAIT, kTest, same), 0);
}

TEST(Spawn, AnExeNameWithoutItsFileStartsTheLowerCaseProgramBesideIt) {
  if (access(kTest, X_OK) != 0) GTEST_SKIP() << "no " << kTest;
  testkit::ScratchFolder scratch;
  const std::filesystem::path folder = scratch.Path();
  std::filesystem::create_symlink(kTest, folder / "tool");
  // Only "tool" exists, so finding it takes three changes: backslash to slash, extension dropped,
  // name in lower case.
  const std::string windowsPath = folder.string() + "\\Tool.EXE";
  EXPECT_EQ(platform::SpawnTarget(windowsPath.c_str()), (folder / "tool").string());
  const char* argv[] = {"Tool.exe", "1", "=", "1", nullptr};
  EXPECT_EQ(_spawnv(_P_WAIT, windowsPath.c_str(), argv), 0);
  // A file of the exact name is started as it is.
  std::filesystem::create_symlink(kTest, folder / "Real.exe");
  const std::string real = (folder / "Real.exe").string();
  EXPECT_EQ(platform::SpawnTarget(real.c_str()), real);
  // With another extension only the separators change; the capital P stays.
  EXPECT_EQ(platform::SpawnTarget("dir\\sub\\Prog.txt"), "dir/sub/Prog.txt");
}

TEST(Spawn, TheHookIsHandedTheProgramAndArgumentsInsteadOfAStart) {
  auto previous = platform::SetSpawnHook([](int mode, const std::string& program, const std::vector<std::string>& argv) {
    recorded() = {mode, program, argv};
    return intptr_t{1234};
  });
  const char* argv[] = {"\\home\\Nudgebox.exe", "/t\"Run\"", nullptr};
  EXPECT_EQ(_spawnv(_P_NOWAIT, "\\home\\Nudgebox.exe", argv), 1234);
  // The earlier hook goes back so that later spawns in this process do not end up in the lambda.
  platform::SetSpawnHook(previous);
  EXPECT_EQ(recorded().mode, _P_NOWAIT);
  EXPECT_EQ(recorded().program, "/home/nudgebox");
  EXPECT_EQ(recorded().argv, (std::vector<std::string>{"\\home\\Nudgebox.exe", "/t\"Run\""}));
}

}  // namespace
