/*
 * Checks the text form of a class id and what registering a class leaves in the registry and in
 * the probe trace. The failure case needs a strict order: redirect the registry, reload it,
 * register, then restore and reload before the results are compared.
 */
#include "ondrel/app/class_registration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ondrel/buffers/probes.h"
#include "platform/registry/registry.h"
#include "testing/scoped_variable.h"
#include "testing/scratch_folder.h"
#include "testing/scratch_registry.h"
#include "testing/whole_file.h"

namespace ondrel {
namespace {

// Short fields and leading zeros show the padding: 0x1 has to become 0001, and the bytes 0x0A and
// 0xB0 form the group 0AB0.
constexpr GUID kId = {0x0000ABCD, 0x1, 0xF2, {0x0A, 0xB0, 0, 1, 2, 3, 0xFE, 0xFF}};

TEST(ClassRegistration, TheClassIdTextIsUpperCaseWithItsBraces) {
  // 32 digits, 4 hyphens and 2 braces make 38 characters, plus the terminator.
  char text[39];
  ClassIdText(kId, text);
  EXPECT_STREQ(text, "{0000ABCD-0001-00F2-0AB0-00010203FEFF}");
}

TEST(ClassRegistration, AStepThatFailsIsTracedWithItsCode) {
  testkit::ScratchRegistry scratch;
  testkit::ScratchFolder folder;
  const std::string trace = folder.File("trace.txt");
  SetAppendProbeFile(trace.c_str());
  EXPECT_EQ(RegisterClassEntry(kId, "Title", "C:\\Dir", "X.DLL"), kRegistered);
  char value[256];
  LONG size = sizeof value;
  ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "CLSID\\{0000ABCD-0001-00F2-0AB0-00010203FEFF}\\InprocServer32",
                          value, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(value, "C:\\Dir\\X.DLL");

  // A registry whose file cannot be written refuses every change.
  std::filesystem::create_directory(folder.Path() / "registry-is-a-folder");
  testkit::ScopedVariable unwritable("MORVENHALE_REGISTRY", folder.File("registry-is-a-folder").c_str());
  // The variable alone is not enough; the reload makes the registry turn to the new location.
  platform::RegistryReload();
  const int step = RegisterClassEntry(kId, "Title", "C:\\Dir", "X.DLL");
  unwritable.Restore();
  platform::RegistryReload();
  SetAppendProbeFile(nullptr);
  SetAppendProbeFile(nullptr);
  // Either step may be the one that fails, so the trace is searched for the code that was actually
  // returned.
  EXPECT_TRUE(step == kKeyNotCreated || step == kValueNotSet) << step;
  EXPECT_NE(testkit::ReadWhole(trace).find("Registration step failed with code " + std::to_string(step) +
                                           ": CLSID\\{0000ABCD-0001-00F2-0AB0-00010203FEFF}\r\n"),
            std::string::npos)
      << testkit::ReadWhole(trace);
}

}  // namespace
}  // namespace ondrel
