/*
 * Runs the registration scan over a scratch tree and checks its results in four places: the class
 * entry under HKEY_CLASSES_ROOT, the application's entry under HKEY_CURRENT_USER, the probe trace,
 * and the count of loaded libraries. The fixture builds the tree and names the application; each
 * test then scans, some more than once, and reads back through SysRegistry, MvRegistration or COM.
 * The last test needs no scan and works on an entry it writes itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "interfaces/tolvex.h"
#include "ondrel/app/mv_base_app.h"
#include "ondrel/app/mv_registration.h"
#include "ondrel/app/sys_registry.h"
#include "ondrel/buffers/probes.h"
#include "platform/com/com.h"
#include "platform/kernel/command_line.h"
#include "platform/kernel/current_directory.h"
#include "platform/kernel/module.h"
#include "testing/scratch_folder.h"
#include "testing/scratch_registry.h"
#include "testing/whole_file.h"

namespace fs = std::filesystem;

namespace ondrel {
namespace {

constexpr const char* kAppKey = "Scan Test";
// Application key, category and name make up the path; the last two are what the library reports
// about itself.
constexpr const char* kEntry = "Scan Test\\ACC\\App Access";
constexpr const char* kClassKey = "CLSID\\{CBD9BB50-62D2-11D2-9219-006097755466}";

std::string defaultText(const std::string& key) {
  char value[1024] = "";
  LONG size = sizeof value;
  return RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value, &size) == ERROR_SUCCESS ? value : "<none>";
}

// A missing value reads as 0, not as 99, because GetValue clears the number before it opens the
// key.
unsigned long number(const char* name) {
  unsigned long n = 99;
  SysRegistry().GetValue(HKEY_CURRENT_USER, kEntry, name, &n);
  return n;
}

std::string text(const char* name) {
  char* t = nullptr;
  SysRegistry().GetValue(HKEY_CURRENT_USER, kEntry, name, &t);
  std::string s = t ? t : "<none>";
  delete[] t;
  return s;
}

// A tree with the access server one folder down, and what a scan must pass over: a library
// that describes nothing, a versioned name, a ".dll" file, a dot folder and a link back up.
class RegisterInProcServers : public ::testing::Test {
 protected:
  // The copies under .hidden and with the .so.1 ending are the same library as the one in sub, so
  // only their names can keep them out. The link leads back to the top of the tree, where
  // following it would start the walk again.
  void SetUp() override {
    fs::create_directories(tree_.Path() / "sub");
    fs::create_directories(tree_.Path() / ".hidden");
    fs::copy_file(TOLVEX_FILE, tree_.Path() / "sub" / "libtolvex.so");
    fs::copy_file(TOLVEX_FILE, tree_.Path() / ".hidden" / "libtolvex.so");
    fs::copy_file(TOLVEX_FILE, tree_.Path() / "sub" / "libtolvex.so.1");
    fs::copy_file(PROBE_LIBRARY_FILE, tree_.Path() / "libplain.so");
    testkit::WriteWhole(tree_.Path() / "TOLVEX.DLL", "not a library");
    fs::create_directory_symlink(tree_.Path(), tree_.Path() / "sub" / "loop");
    app_.SetAppName(kAppKey);
    // The trace lies in a folder of its own, outside the tree being scanned.
    SetAppendProbeFile(trace_.File("trace.txt").c_str());
  }
  void TearDown() override {
    SetAppendProbeFile(nullptr);
    SetAppendProbeFile(nullptr);
  }
  void scan() { app_.RegisterInProcServers(tree_.Path().c_str()); }
  // Links are resolved, because the scan records the folder as the system reports it after
  // changing into it.
  std::string subFolder() const { return fs::canonical(tree_.Path() / "sub").string(); }

  // Members are destroyed in reverse order, so the application goes first and the scratch registry
  // last.
  testkit::ScratchRegistry registry_;
  testkit::ScratchFolder tree_{"scan"};
  testkit::ScratchFolder trace_{"trace"};
  CMvBaseApp app_;
};

TEST_F(RegisterInProcServers, RegistersALibraryOfASubfolderWithThatFolderAsItsPath) {
  // The count covers the whole process, so only the difference says something about this scan.
  const DWORD loadsBefore = platform::LoadLibraryCount();
  char before[4096];
  GetCurrentDirectory(sizeof before, before);
  scan();
  char after[4096];
  GetCurrentDirectory(sizeof after, after);
  EXPECT_STREQ(after, before) << "the current folder comes back";
  EXPECT_EQ(platform::LoadLibraryCount() - loadsBefore, 1u) << "only the library that describes itself loads";
  EXPECT_EQ(GetModuleHandle((subFolder() + "/libtolvex.so").c_str()), 0u) << "released after reading";

  EXPECT_EQ(defaultText(kClassKey), "Application Access Server (Mvhl)");
  // The recorded file name is the one the library reports, TOLVEX.DLL, not libtolvex.so as it is
  // called on disk. It is joined to the folder with a backslash.
  EXPECT_EQ(defaultText(std::string(kClassKey) + "\\InprocServer32"), subFolder() + "\\TOLVEX.DLL");
  unsigned char* id = nullptr;
  unsigned long size = 0;
  ASSERT_TRUE(SysRegistry().GetValue(HKEY_CURRENT_USER, kEntry, "CLSID", &id, &size));
  // Checked before the cast below: a GUID has 16 bytes.
  ASSERT_EQ(size, 16ul);
  EXPECT_EQ(*reinterpret_cast<GUID*>(id), CLSID_AppAccess);
  delete[] id;
  EXPECT_EQ(text("TITLE"), "Application Access Server (Mvhl)");
  EXPECT_EQ(text("FILE"), "TOLVEX.DLL");
  EXPECT_EQ(text("CATEGORY"), "ACC");
  EXPECT_EQ(text("NAME"), "App Access");
  EXPECT_EQ(number("TYPE"), 0ul) << "the record is zeroed before the library fills it";
  EXPECT_EQ(number("ACTIVE"), 1ul);
  char* names = nullptr;
  ASSERT_TRUE(SysRegistry().EnumKeys(HKEY_CURRENT_USER, "Scan Test", &names));
  // 4 bytes of length (3, lowest byte first), 3 letters and the closing 4 zero bytes make 11. The
  // count is passed explicitly because the text contains zeros.
  EXPECT_EQ(std::string(names, 11), std::string("\x03\0\0\0ACC\0\0\0\0", 11)) << "one category, nothing else";
  SysRegistry::FreeEnum(&names);

  const std::string trace = testkit::ReadWhole(trace_.File("trace.txt"));
  EXPECT_NE(trace.find("Path: " + tree_.Path().string() + "\r\n"), std::string::npos) << trace;
  // The bare name, since the scan has already changed into the parent when it descends.
  EXPECT_NE(trace.find("Path: sub\r\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Registering: " + subFolder() + "\\TOLVEX.DLL (CLSID:" + kClassKey + ")\r\n"),
            std::string::npos)
      << trace;
  EXPECT_EQ(trace.find("Path: loop"), std::string::npos) << "a link to a folder is not followed";
}

TEST_F(RegisterInProcServers, TheRegisteredClassIsMadeFromTheLibraryInTheTree) {
  scan();
  IMvAppAccess* access = nullptr;
  // COM has only the class id to go by, so success depends on the path the scan registered.
  ASSERT_EQ(CoCreateInstance(CLSID_AppAccess, nullptr, CLSCTX_INPROC_SERVER, IID_IMvAppAccess,
                             reinterpret_cast<void**>(&access)),
            S_OK);
  EXPECT_NE(GetModuleHandle((subFolder() + "/libtolvex.so").c_str()), 0u) << "the copy in the tree serves it";
  access->Release();
}

TEST_F(RegisterInProcServers, AnExistingEntryIsKeptAndADeletedOneWrittenAnew) {
  scan();
  // The suffix matters: a plain 0 would fit both the number and the text overload and not compile.
  ASSERT_TRUE(SysRegistry().SetValue(HKEY_CURRENT_USER, kEntry, "ACTIVE", 0ul));
  scan();
  EXPECT_EQ(number("ACTIVE"), 0ul) << "a second scan keeps the changed flag";
  ASSERT_TRUE(SysRegistry().DeleteKey(HKEY_CURRENT_USER, "Scan Test\\ACC", "App Access"));
  scan();
  // The scan presets the flag to 1 before it asks the library, so a fresh entry starts active.
  EXPECT_EQ(number("ACTIVE"), 1ul);
  EXPECT_EQ(text("NAME"), "App Access");
}

TEST_F(RegisterInProcServers, WithoutAFolderTheProgramFolderIsScanned) {
  // Only the folder part counts, so prog.exe need not exist. The slashes are turned round to give
  // the line the form of a Windows path.
  std::string program = (tree_.Path() / "prog.exe").string();
  for (char& c : program)
    if (c == '/') c = '\\';
  platform::SetCommandLine(("\"" + program + "\" /x").c_str());
  app_.RegisterInProcServers(nullptr);
  // Reset so that later tests do not see this line.
  platform::SetCommandLine(nullptr);
  EXPECT_EQ(text("NAME"), "App Access");
}

TEST_F(RegisterInProcServers, EntriesReadBackByCategoryAndIndex) {
  scan();
  // Without a record the entry starts with no title and the active flag at 1; GetServerInfo then
  // fills it from the registry.
  MvRegistration entry(kAppKey, nullptr);
  EXPECT_EQ(entry.GetTitle(), nullptr);
  EXPECT_EQ(entry.GetActive(), 1u);
  ASSERT_TRUE(entry.GetServerInfo("ACC", 0));
  EXPECT_EQ(entry.GetID(), CLSID_AppAccess);
  EXPECT_STREQ(entry.GetTitle(), "Application Access Server (Mvhl)");
  EXPECT_STREQ(entry.GetFile(), "TOLVEX.DLL");
  EXPECT_STREQ(entry.GetCategory(), "ACC");
  EXPECT_STREQ(entry.GetName(), "App Access");
  EXPECT_EQ(entry.GetType(), 0u);
  // The scan made a single entry in this category, so index 1 is past the end.
  EXPECT_FALSE(entry.GetServerInfo("ACC", 1));
}

TEST_F(RegisterInProcServers, AKeyWithoutTypeAndActiveLoadsAsZeroAndOne) {
  // Type 5 and active 0 both differ from the fallbacks 0 and 1, so the first load can only have
  // got them from the key and the second shows the fallbacks.
  const RegInfo info{&CLSID_AppAccess, "T", "F.DLL", "Cat", "N", 5, 0};
  MvRegistration written(kAppKey, &info);
  ASSERT_TRUE(written.SetServerInfo());
  HKEY key;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Scan Test\\Cat\\N", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  MvRegistration read(kAppKey, nullptr);
  read.LoadRegInfo(key);
  EXPECT_EQ(read.GetType(), 5u);
  EXPECT_EQ(read.GetActive(), 0u);
  RegDeleteValue(key, "TYPE");
  RegDeleteValue(key, "ACTIVE");
  RegDeleteValue(key, "FILE");
  // The same object is loaded again: the missing FILE has to clear the name held from the first
  // load. The key is still open afterwards and is closed by the test.
  read.LoadRegInfo(key);
  RegCloseKey(key);
  EXPECT_EQ(read.GetType(), 0u);
  EXPECT_EQ(read.GetActive(), 1u);
  EXPECT_STREQ(read.GetTitle(), "T");
  EXPECT_EQ(read.GetFile(), nullptr);
}

}  // namespace
}  // namespace ondrel
