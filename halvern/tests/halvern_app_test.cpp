// The whole run on a scratch registry and configuration folder, the tool answered by a hook.
#include "halvern/halvern_app.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interfaces/lendrow.h"
#include "interfaces/server_info.h"
#include "interfaces/tolvex.h"
#include "platform/com/com.h"
#include "platform/kernel/command_line.h"
#include "platform/kernel/current_directory.h"
#include "platform/kernel/ini_file.h"
#include "platform/kernel/spawn.h"
#include "platform/registry/registry.h"
#include "platform/user/message_box.h"
#include "testing/scratch_config.h"
#include "testing/scratch_folder.h"
#include "testing/scratch_registry.h"
#include "testing/whole_file.h"

namespace fs = std::filesystem;

namespace halvern {
namespace {

// The class keys under which the records of TOLVEX_FILE and LENDROW_FILE are entered. They are
// spelled out, so the tests also check how the id is formatted.
constexpr const char* kAccessKey = "CLSID\\{CBD9BB50-62D2-11D2-9219-006097755466}";
constexpr const char* kLendrowKey = "CLSID\\{62C5080E-7A26-11D2-B720-00105AA1A37D}";

// Shared by recordTool and the tests. SetUp resets both; otherwise a call or answer from an
// earlier test would be taken for one of the current test.
std::vector<std::string> toolCall;
intptr_t toolAnswer = 0;

// Stands in for the tool process, so none has to be on PATH. It keeps the arguments of the latest
// call and ignores the program path; its answer is what RunRegistrationTool compares with 0.
intptr_t recordTool(int, const std::string&, const std::vector<std::string>& argv) {
  toolCall = argv;
  return toolAnswer;
}

std::string defaultText(const std::string& key) {
  char value[2048] = "";
  LONG size = sizeof value;
  return RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value, &size) == ERROR_SUCCESS ? value : "<none>";
}

std::string threading(const std::string& key) {
  HKEY handle = 0;
  if (RegOpenKey(HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str(), &handle) != ERROR_SUCCESS) return "<none>";
  char value[64] = "";
  DWORD type = 0, size = sizeof value;
  const LONG read = RegQueryValueEx(handle, "ThreadingModel", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(handle);
  return read == ERROR_SUCCESS && type == REG_SZ ? value : "<none>";
}

// The title the library's own record gives.
std::string recordTitle(const char* file) {
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!library) return "<no library>";
  auto describe = reinterpret_cast<GetSrvrInfoFunction>(dlsym(library, "GetSrvrInfo"));
  RegInfo info{};
  // The title is copied into a string before dlclose, because the pointer may lead into the
  // library.
  const std::string title = describe && describe(&info) && info.title ? info.title : "<no record>";
  dlclose(library);
  return title;
}

// The registry, configuration and home folder are members, so each test starts with its own. A
// test fills them through the install and copy helpers, calls run, and then looks at the boxes,
// the recorded tool call and the registry.
class HalvernRun : public ::testing::Test {
 protected:
  void SetUp() override {
    previousHook_ = platform::SetSpawnHook(recordTool);
    toolCall.clear();
    toolAnswer = 0;
    platform::ClearMessageBoxAnswers();
  }
  void TearDown() override {
    platform::SetSpawnHook(previousHook_);
    // The command line was set from line_, which ends with the fixture, so it is cleared here.
    platform::SetCommandLine(nullptr);
  }

  // "Software\Morvenhale\<name>" with that HomePath.
  void installInRegistry(const std::string& name, const std::string& home) {
    HKEY key = 0;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, ("Software\\Morvenhale\\" + name).c_str(), &key), ERROR_SUCCESS);
    // The size leaves out the terminating zero, so the runs also cover reading a HomePath stored
    // without one.
    ASSERT_EQ(RegSetValueEx(key, "HomePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(home.c_str()),
                            static_cast<DWORD>(home.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void installInIni(const std::string& key, const std::string& value) {
    ASSERT_TRUE(WritePrivateProfileString("Morvenhale Locations", key.c_str(), value.c_str(), "Morvenhale.ini"));
  }
  // copy_file throws when the target exists, so a test can use each name only once.
  void copyInto(const char* file, const std::string& name) { fs::copy_file(file, home_.Path() / name); }
  std::string home() const { return home_.Path().string(); }

  // The line lives in a member so that its characters outlast the call that sets it. The box count
  // is taken just before the app starts, which lets boxes() report this run alone.
  int run(const std::string& arguments) {
    line_ = "C:\\bin\\halvern " + arguments;
    platform::SetCommandLine(line_.c_str());
    boxesBefore_ = platform::MessageBoxCount();
    CHalvernApp app;
    return app.InitInstance();
  }
  ULONG boxes() const { return platform::MessageBoxCount() - boxesBefore_; }
  void expectLastBox(const std::string& text, const std::string& caption) {
    // Sees just the latest box; the tests check boxes() first to know that it was the only one.
    const platform::MessageBoxRequest box = platform::LastMessageBoxRequest();
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.owner, 0u);
    EXPECT_EQ(box.style & MB_TYPEMASK, MB_OK);
  }

  testkit::ScratchRegistry registry_;
  testkit::ScratchConfig config_;
  testkit::ScratchFolder home_{"home"};
  platform::SpawnHook previousHook_ = nullptr;
  std::string line_;
  ULONG boxesBefore_ = 0;
};

TEST_F(HalvernRun, ShowsTheHelpBoxAndEndsWithZero) {
  // Written out instead of using kHelpText, so that an unintended change of the constant fails
  // here.
  const char* help =
      "Use [/S] /E:<v>  for External Solvarine\nUse [/S] /I:<v>  for Internal Solvarine\n"
      "{E and I are mutually exclusive.}\n\nSubstitute the version number for <v>.\n\nExample:\n"
      "    C:\\SlvDir>halvern /i:4.5";
  // A switch without its colon, the help switch, and an unknown switch after the silent one.
  for (const char* arguments : {"/E5.0", "/h", "-S -Q:5.0"}) {
    EXPECT_EQ(run(arguments), 0) << arguments;
    EXPECT_EQ(boxes(), 1u) << arguments;
    expectLastBox(help, "Command Line Syntax");
  }
}

TEST_F(HalvernRun, ALineWithoutASwitchIsACommandLineError) {
  for (const char* arguments : {"5.0", "/S"}) {
    EXPECT_EQ(run(arguments), 1) << arguments;
    EXPECT_EQ(boxes(), 1u);
    expectLastBox("Use '/h' on command line for help.", "Command Line Error");
  }
}

TEST_F(HalvernRun, NothingInstalledShowsTheHalvernError) {
  installInRegistry("Solvarine 5.0", "");  // an empty home counts for nothing
  // This one has a usable folder, but its name does not begin with the product's.
  installInRegistry("Other 5.0", home());
  EXPECT_EQ(run("/I:5.0"), 1);
  EXPECT_EQ(boxes(), 1u);
  expectLastBox("No Morvenhale applications detected.\n\nCOM is not possible until you have installed.",
                "Halvern Error");
}

// The class id and file name come from each library's record, not from its name on disk:
// libaccesscopy.so is entered as TOLVEX.DLL.
TEST_F(HalvernRun, RegistersTheInternalSetByTheRecordsAndCreatesByClassId) {
  copyInto(TOLVEX_FILE, "libaccesscopy.so");  // named otherwise on disk
  copyInto(LENDROW_FILE, "liblendrow.so");
  // LSABCD.DLL begins with LS and has ten characters, which makes it External.
  copyInto(PLAIN_LIBRARY_FILE, "liblsabcd.so");  // external: not touched under /I
  // The trailing backslash must be dropped, or the entries below would hold two before the file
  // name.
  installInRegistry("Solvarine 5.0", home() + "\\");
  // Both switch characters must work; the second run meets the entries of the first and writes
  // them again.
  for (const char* arguments : {"/I:5.0", "-i:5.0"}) {
    char before[4096];
    GetCurrentDirectory(sizeof before, before);
    EXPECT_EQ(run(arguments), 0) << arguments;
    EXPECT_EQ(boxes(), 0u);
    EXPECT_TRUE(toolCall.empty());
    char after[4096];
    GetCurrentDirectory(sizeof after, after);
    EXPECT_STREQ(after, before) << "the current folder comes back";
    EXPECT_EQ(defaultText(kAccessKey), recordTitle(TOLVEX_FILE));
    EXPECT_EQ(defaultText(kLendrowKey), recordTitle(LENDROW_FILE));
    EXPECT_EQ(defaultText(std::string(kAccessKey) + "\\InprocServer32"), home() + "\\TOLVEX.DLL");
    EXPECT_EQ(defaultText(std::string(kLendrowKey) + "\\InprocServer32"), home() + "\\LENDROW.DLL");
    EXPECT_EQ(threading(kAccessKey), "Apartment");
    EXPECT_EQ(threading(kLendrowKey), "Apartment");
  }

  // Under their own names the copies are what the entries lead to.
  copyInto(TOLVEX_FILE, "libtolvex.so");
  // CoCreateInstance needs an initialized apartment, and the TOLVEX.DLL entry has a file to lead
  // to only since the copy above.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IUnknown* access = nullptr;
  IUnknown* lendrow = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_AppAccess, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&access)),
            S_OK);
  EXPECT_EQ(CoCreateInstance(CLSID_MCurveServer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&lendrow)),
            S_OK);
  // Released before CoUninitialize, after which the pointers may no longer be used.
  if (access) access->Release();
  if (lendrow) lendrow->Release();
  CoUninitialize();
}

TEST_F(HalvernRun, SilentExternalSetRunsTheToolWithAnArgumentVector) {
  // MVOBXSRVR.DLL begins with MVOB and has SRVR right before the dot, so it is External and goes
  // to the tool.
  copyInto(PLAIN_LIBRARY_FILE, "libmvobxsrvr.so");
  copyInto(TOLVEX_FILE, "libtolvex.so");  // internal: not touched under /E
  installInRegistry("Solvarine 5.0", home());
  EXPECT_EQ(run("/S /E:5.0"), 0);
  EXPECT_EQ(boxes(), 0u);
  // The path is one argument in native form, while /S on the command line becomes the tool's own
  // /s.
  EXPECT_EQ(toolCall, (std::vector<std::string>{"RegSvr32", "/s", home() + "/libmvobxsrvr.so"}));
  EXPECT_EQ(defaultText(kAccessKey), "<none>");
}

TEST_F(HalvernRun, AFailingOrMissingToolShowsItsCommandAndTheScanGoesOn) {
  // FOOMVHL.DLL is Internal, but MVHL before the dot still sends it to the tool.
  copyInto(PLAIN_LIBRARY_FILE, "libfoomvhl.so");
  // Sorts after libfoomvhl.so, so its entries are written only if the loop outlives the failed
  // tool.
  copyInto(TOLVEX_FILE, "libtolvex.so");
  // A file of the tool's kind that is no library does not load and is passed over.
  testkit::WriteWhole(home_.Path() / "libbadmvhl.so", "not a library");
  installInRegistry("Solvarine 5.0", home());
  // 3 stands for a tool that ran and failed, -1 for one that could not start; both have to end the
  // same way.
  for (intptr_t answer : {intptr_t{3}, intptr_t{-1}}) {
    toolAnswer = answer;
    EXPECT_EQ(run("/S /I:5.0"), 1) << answer;
    EXPECT_EQ(boxes(), 1u) << "only the tool's box, not the registration's";
    expectLastBox("RegSvr32 /s \"" + home() + "\\FOOMVHL.DLL\"", "ERROR: Command Line Registration Failure");
    EXPECT_EQ(toolCall, (std::vector<std::string>{"RegSvr32", "/s", home() + "/libfoomvhl.so"}));
    EXPECT_EQ(defaultText(kAccessKey), recordTitle(TOLVEX_FILE)) << "the scan went on";
  }
  // With the tool succeeding, the same folder registers, and without /S no "/s" is passed.
  toolAnswer = 0;
  EXPECT_EQ(run("/I:5.0"), 0);
  EXPECT_EQ(toolCall, (std::vector<std::string>{"RegSvr32", home() + "/libfoomvhl.so"}));
}

TEST_F(HalvernRun, AVersionWithoutLibrariesOrWithoutAFolderFailsTheRegistration) {
  // The folder can be entered but lists no libraries, which alone makes registered false.
  installInRegistry("Solvarine 5.0", home());  // holds nothing
  installInRegistry("Solvarine 6.0", home());
  EXPECT_EQ(run("/I:5.0"), 1);
  EXPECT_EQ(boxes(), 1u);
  expectLastBox("Error in command line.", "Registration Failed");

  // 7.0 is known to neither the registry nor the INI file: no scan of any other folder.
  copyInto(PLAIN_LIBRARY_FILE, "libfoomvhl.so");
  // The home folder of 5.0 and 6.0 now holds a library for the tool, so an empty toolCall shows
  // that it was not used in place of the unknown version's.
  EXPECT_EQ(run("/I:7.0"), 1);
  EXPECT_EQ(boxes(), 1u);
  expectLastBox("Error in command line.", "Registration Failed");
  EXPECT_TRUE(toolCall.empty());
}

TEST_F(HalvernRun, AFailedRegistryStepFailsTheRegistrationOnceTheScanHasEnded) {
  copyInto(TOLVEX_FILE, "libtolvex.so");
  copyInto(PLAIN_LIBRARY_FILE, "libzzmvhl.so");  // after the failing one
  installInRegistry("Solvarine 5.0", home());
  // The registry can no longer be written back: a folder stands where its file was.
  fs::remove(registry_.File());
  // With a folder at that path the registry file cannot be written, so creating a key fails.
  fs::create_directories(registry_.File() / "in the way");
  // describeAndWrite reports the failed step on stderr, so the capture has to surround the run.
  testing::internal::CaptureStderr();
  EXPECT_EQ(run("/I:5.0"), 1);
  const std::string log = testing::internal::GetCapturedStderr();
  // 4 is kKeyNotOpened: the very first RegCreateKey fails, and the later steps are not tried.
  EXPECT_NE(log.find("code 4 for TOLVEX.DLL"), std::string::npos) << log;
  EXPECT_EQ(boxes(), 1u);
  expectLastBox("Error in command line.", "Registration Failed");
  // The tool answers 0 here, so the single box above is the one for the failed entries.
  EXPECT_EQ(toolCall, (std::vector<std::string>{"RegSvr32", home() + "/libzzmvhl.so"})) << "the scan went on";
}

TEST_F(HalvernRun, AVersionOnlyInTheIniFileIsFoundThereUnquoted) {
  copyInto(TOLVEX_FILE, "libtolvex.so");
  // Stored as the home folder with a trailing backslash, all in double quotes; both must be gone
  // before the file name is joined on.
  installInIni("Solvarine 5.0", "\"" + home() + "\\\"");
  EXPECT_EQ(run("/I:5.0"), 0);
  EXPECT_EQ(boxes(), 0u);
  EXPECT_EQ(defaultText(std::string(kAccessKey) + "\\InprocServer32"), home() + "\\TOLVEX.DLL");
}

}  // namespace
}  // namespace halvern
