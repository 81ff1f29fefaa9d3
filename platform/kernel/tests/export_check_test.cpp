/*
 * Uses one probe library to check two ways of asking for an exported name: LibraryDefines, which
 * reads the file without loading it, and GetProcAddress, which needs a loaded module. Damaged
 * copies of the probe must define nothing. The last test covers the mapping between component file
 * names and Windows library names.
 */
#include "platform/kernel/export_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/kernel/last_error.h"
#include "platform/kernel/library_name.h"
#include "platform/kernel/module.h"
#include "platform/kernel/proc_address.h"
#include "testing/scratch_folder.h"
#include "testing/whole_file.h"

namespace {

const char* const kProbe = MODULE_PROBE_FILE;

TEST(ExportCheck, AnswersFromTheDynamicSymbolTableWithoutLoading) {
  // The count is compared again at the end, so an answer obtained through LoadLibrary would be
  // noticed.
  const ULONG loads = platform::LoadLibraryCount();
  EXPECT_TRUE(platform::LibraryDefines(kProbe, "module_probe_answer"));
  EXPECT_FALSE(platform::LibraryDefines(kProbe, "GetSrvrInfo"));
  EXPECT_FALSE(platform::LibraryDefines(kProbe, "module_probe")) << "a prefix is not the name";
  EXPECT_FALSE(platform::LibraryDefines(kProbe, "__cxa_finalize")) << "a name it only uses";
  EXPECT_EQ(platform::LoadLibraryCount(), loads);
}

TEST(ExportCheck, FilesThatAreNoLibraryDefineNothing) {
  testkit::ScratchFolder folder;
  // Cutting the probe's own bytes gives files that begin like a real library, so the reader has to
  // notice that the rest is gone.
  const std::string whole = testkit::ReadWhole(kProbe);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The first case contains the very name asked for, so a plain search through the bytes would
  // fail this test.
  const Case cases[] = {
      {"text", "GetSrvrInfo module_probe_answer"},
      {"empty", ""},
      {"header only", whole.substr(0, 64)},
      {"cut short", whole.substr(0, whole.size() / 2)},
  };
  for (const Case& c : cases) {
    testkit::WriteWhole(folder.Path() / "lib.so", c.bytes);
    EXPECT_FALSE(platform::LibraryDefines(folder.File("lib.so").c_str(), "module_probe_answer")) << c.name;
  }
  EXPECT_FALSE(platform::LibraryDefines(folder.File("missing.so").c_str(), "module_probe_answer"));
}

TEST(ProcAddress, FindsWhatALoadedModuleExports) {
  HMODULE probe = LoadLibrary(kProbe);
  ASSERT_NE(probe, 0u);
  // FARPROC takes and returns nothing, so the address must be cast to the function's real type
  // before the call.
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(probe, "module_probe_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(probe, "no_such_name"), nullptr);
  EXPECT_EQ(GetLastError(), 127u);
  FreeLibrary(probe);
  // Handle 0 fails at the handle lookup, before the name matters, hence a different error from the
  // one for an unknown name.
  EXPECT_EQ(GetProcAddress(0, "module_probe_answer"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(LibraryName, ComponentLibrariesAreLibNameSoAndNAMEDotDll) {
  struct Case {
    const char* file;
    bool component;
  };
  // The refused rows each break one condition: a suffix after ".so", no "lib" in front, upper
  // case, no name between the two, or a folder in front.
  const Case cases[] = {{"liblendrow.so", true}, {"libtolvex.so.1", false}, {"lendrow.so", false},
                        {"LIBTOLVEX.SO", false}, {"lib.so", false},          {"sub/libx.so", false}};
  for (const Case& c : cases) EXPECT_EQ(platform::IsComponentLibraryFile(c.file), c.component) << c.file;
  EXPECT_EQ(platform::WindowsLibraryName("liblendrow.so"), "LENDROW.DLL");

  testkit::ScratchFolder folder;
  // Only this file exists, so "Real.DLL" is answered as given, while "TOLVEX.DLL" turns into the
  // lower-case lib name in the same folder.
  testkit::WriteWhole(folder.Path() / "Real.DLL", "x");
  const std::string base = folder.Path().string();
  EXPECT_EQ(platform::LibraryFileFor(base + "/TOLVEX.DLL"), base + "/libtolvex.so");
  EXPECT_EQ(platform::LibraryFileFor(base + "/Real.DLL"), base + "/Real.DLL") << "a file of that name is taken";
  EXPECT_EQ(platform::LibraryFileFor(base + "/libx.so"), base + "/libx.so");
  // A name without a folder gets an answer without one; this expects no file called "TOLVEX.dll"
  // in the current folder.
  EXPECT_EQ(platform::LibraryFileFor("TOLVEX.dll"), "libtolvex.so");
}

}  // namespace
