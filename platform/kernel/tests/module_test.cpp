/*
 * Checks how library names turn into files and how files turn into module handles. A handle stands
 * for one file however its path is spelled, and loads are counted, so each successful LoadLibrary
 * needs its own FreeLibrary. The loader itself is consulted through dlopen and dladdr to compare
 * the handles with what is really mapped. Bare names are tried against two scratch folders, and
 * one such test runs a helper program, because the search path has to be set before a process
 * starts.
 */
#include "platform/kernel/module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/kernel/last_error.h"
#include "platform/kernel/proc_address.h"

namespace {

const std::string kProbe = MODULE_PROBE_FILE;

// Turns slashes into backslashes, giving a second spelling of the same file that must lead to the
// same handle.
std::string windowsForm(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

TEST(Module, OneFileIsOneHandleUntilItsLastLoadIsGivenBack) {
  // The counter runs for the whole process, so only its growth is compared.
  ULONG before = platform::LoadLibraryCount();
  HMODULE first = LoadLibrary(kProbe.c_str());
  ASSERT_NE(first, 0u);
  EXPECT_EQ(LoadLibrary(windowsForm(kProbe).c_str()), first);
  EXPECT_EQ(platform::LoadLibraryCount() - before, 2u);
  EXPECT_EQ(GetModuleHandle(kProbe.c_str()), first);

  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(GetModuleHandle(kProbe.c_str()), first) << "one load is still held";
  EXPECT_TRUE(FreeLibrary(first));
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // The file is gone from the process: nothing finds it, and a new load is a new module.
  EXPECT_EQ(dlopen(kProbe.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  EXPECT_EQ(GetModuleHandle(kProbe.c_str()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  HMODULE again = LoadLibrary(kProbe.c_str());
  EXPECT_NE(again, 0u);
  // The old number must not come back, or a stale handle would reach the new module.
  EXPECT_NE(again, first);
  EXPECT_TRUE(FreeLibrary(again));
}

TEST(Module, AFileTheProcessHoldsKeepsItsHandleAfterTheExtraLoad) {
  Dl_info info{};
  // Finds the file that contains LoadLibrary itself, which stays mapped without any load made
  // here. The last check of this test needs it to be a shared library and not the program.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&LoadLibrary), &info), 0);
  HMODULE loaded = LoadLibrary(info.dli_fname);
  ASSERT_NE(loaded, 0u);
  EXPECT_TRUE(FreeLibrary(loaded));
  // The handle outlives the balanced load because the file is still in the process, yet there is
  // no counted load left, so a further free is refused.
  EXPECT_EQ(GetModuleHandle(info.dli_fname), loaded);
  EXPECT_FALSE(FreeLibrary(loaded)) << "no load of ours is left to give back";

  HMODULE program = GetModuleHandle(nullptr);
  EXPECT_NE(program, 0u);
  EXPECT_EQ(GetModuleHandle(nullptr), program);
  EXPECT_NE(program, loaded);
}

TEST(Module, WhatCannotBeLoadedGivesNoHandle) {
  // The cast gives the list one element type; a bare nullptr beside string literals would not
  // compile.
  for (const char* file : {static_cast<const char*>(nullptr), "", "/no/such/library.so"}) {
    SetLastError(0);
    EXPECT_EQ(LoadLibrary(file), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  }
  EXPECT_EQ(GetModuleHandle("/no/such/library.so"), 0u);
  EXPECT_FALSE(FreeLibrary(0));
}


// A scratch folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/module-test-XXXXXX";
    // mkdtemp replaces the X characters in the array itself and returns null on failure, which
    // leaves the path empty for the fixture to detect.
    path_ = mkdtemp(pattern) ? pattern : "";
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // The overload with an error code reports failure without throwing, as an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Provides one folder with a copy of the probe under a library name and one with nothing in it.
class BareName : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(holding.path().empty());
    ASSERT_FALSE(empty.path().empty());
    std::filesystem::copy_file(kProbe, holding.path() + "/libbareprobe.so");
  }
  // The module folder is a setting of the process, so it is reset before the next test.
  void TearDown() override { platform::SetModuleFolder(nullptr); }
  ScratchFolder holding, empty;
};

TEST_F(BareName, ComesFromTheModuleFolderAsLibStemInLowerCase) {
  platform::SetModuleFolder(holding.path().c_str());
  // The extension is dropped, the stem lowered and wrapped: BareProbe.DLL becomes libbareprobe.so.
  EXPECT_EQ(platform::ModuleFileFor("BareProbe.DLL"), holding.path() + "/libbareprobe.so");
  EXPECT_EQ(platform::ModuleFileFor("BareProbe"), holding.path() + "/libbareprobe.so");
  EXPECT_EQ(platform::ModuleFileFor("\\opt\\x\\Lib.dll"), "/opt/x/Lib.dll") << "a name with a folder keeps its rule";
  HMODULE loaded = LoadLibraryA("BareProbe.DLL");
  ASSERT_NE(loaded, 0u);
  EXPECT_EQ(GetModuleHandle((holding.path() + "/libbareprobe.so").c_str()), loaded);

  EXPECT_NE(GetProcAddress(loaded, "module_probe_answer"), nullptr);
  // Export names must match exactly: a different case, a leading underscore or a mere prefix finds
  // nothing.
  for (const char* name : {"Module_probe_answer", "_module_probe_answer", "module_probe"}) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(loaded, name), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << name;
  }
  EXPECT_TRUE(FreeLibrary(loaded));
}

TEST_F(BareName, IsNeverLookedForInTheCurrentFolderOrOnTheSearchPath) {
  // The check runs in a process of its own, started with the search path set.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string search = "LD_LIBRARY_PATH=" + holding.path();
    // The child gets this one variable as its whole environment.
    char* env[] = {search.data(), nullptr};
    std::string program = MODULE_BARE_NAME_CHECK_FILE;
    char* args[] = {program.data(), const_cast<char*>(holding.path().c_str()),
                    const_cast<char*>(empty.path().c_str()), nullptr};
    execve(program.c_str(), args, env);
    // Reached only when execve fails; _exit ends the child without running the test program's own
    // exit handlers.
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code has a meaning only if the child ended normally and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "11: no search path, 13: loaded from it, 14: wrong error, 15: not from the folder";
}

}  // namespace
