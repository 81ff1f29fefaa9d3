/*
 * Covers the state the library shares across its functions: identity, version texts, module
 * handle, home folder, view resource names, the garbage bin and the registered application. The
 * tests set values through the qem functions and read them back from there or from
 * qemLibraryState(). Because that state is shared, tests that set the home folder, the name table
 * or the application undo it at their end.
 */
#include "qem/library/library_state.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/module.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/tests/qem_fixture.h"
#include "shared/n_string.h"
#include "velmar/data/text_string.h"

namespace {

class LibraryStateTest : public qemtest::QemFixture {};

TEST_F(LibraryStateTest, OnlyThisProductGivesTheIdentity) {
  ASSERT_TRUE(qemSetAppFString(APP_SOLVARINE));
  EXPECT_STREQ(qemLibraryState().appFString, "Solvarine{5.0}");
  // A refused type must leave the identity set before it untouched.
  EXPECT_FALSE(qemSetAppFString(static_cast<AppType>(2)));
  EXPECT_STREQ(qemLibraryState().appFString, "Solvarine{5.0}");
  EXPECT_STREQ(qemAppName(), "Solvarine");
}

TEST_F(LibraryStateTest, VersionTexts) {
  const std::pair<TextString* (*)(), const char*> cases[] = {
      {GetAppVersionNumber, "5.0"},
      {GetAppVersion, "Solvarine 5.0"},
      {GetServerRegKey, "Software\\Morvenhale\\Solvarine 5.0\\Servers"},
  };
  for (const auto& c : cases) {
    TextString* text = c.first();
    EXPECT_STREQ(text->Text(), c.second);
    // The caller owns the text it was given and lets it go with Shake.
    text->Shake();
  }
}

TEST_F(LibraryStateTest, TheLibraryFileIsLoadedOnceForItsHandle) {
  HINSTANCE first = qemHInstance();
  // Counted after the first call, so it does not matter whether that call had to load the file.
  ULONG loads = platform::LoadLibraryCount();
  ASSERT_NE(first, 0u);
  EXPECT_EQ(qemHInstance(), first);
  EXPECT_EQ(platform::LoadLibraryCount(), loads);
  Dl_info self{};
  // dladdr names the file that holds qemHInstance itself, so no path has to be written into the
  // test.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&qemHInstance), &self), 0);
  EXPECT_EQ(GetModuleHandle(self.dli_fname), first) << "still valid after the extra load went back";
}

TEST_F(LibraryStateTest, HomeFolderIsKeptToItsLimit) {
  EXPECT_STREQ(qemSlvHomeDirPathSet("C:\\Solvarine\\"), "C:\\Solvarine\\");
  const std::string deep(300, 'd');
  EXPECT_EQ(std::string(qemSlvHomeDirPathSet(deep.c_str())), deep.substr(0, kHomeDirChars));
  EXPECT_EQ(std::string(qemLibraryState().HomeDir()), deep.substr(0, kHomeDirChars));
  qemSlvHomeDirPathSet("");
}

TEST_F(LibraryStateTest, ViewResourceNamesByViewAndRow) {
  EXPECT_EQ(qemGetViewResourceName(1, 0), nullptr) << "no table yet";
  // The table counts views from 0 and the lookup counts them from 1, so view 8, row 27 reads cell
  // (7, 27). With 8 views and 28 rows, view 0, view 9 and row 28 are outside.
  auto* table = new NStringChar(2, 8u, 28u);
  table->Set("LinePlot", 0u, 0u);
  table->Set("InfoGram27", 7u, 27u);
  qemLibraryState().viewResources = table;
  EXPECT_STREQ(qemGetViewResourceName(1, 0), "LinePlot");
  EXPECT_STREQ(qemGetViewResourceName(8, 27), "InfoGram27");
  EXPECT_EQ(qemGetViewResourceName(2, 0), nullptr);
  for (auto outside : {std::pair<ULONG, ULONG>{0, 0}, {9, 0}, {1, 28}})
    EXPECT_EQ(qemGetViewResourceName(outside.first, outside.second), nullptr) << outside.first << "," << outside.second;
  // Cleared before the table is let go, so that the shared state does not point to a freed one.
  qemLibraryState().viewResources = nullptr;
  table->ShakeTag();
}

struct Counted : RefClass {
  explicit Counted(int* alive) : alive(alive) { ++*alive; }
  ~Counted() override { --*alive; }
  int* alive;
};

TEST_F(LibraryStateTest, GarbageBinKeepsTheLastEight) {
  int alive = 0;
  std::vector<Counted*> objects;
  for (int i = 0; i < 8; ++i) {
    objects.push_back(new Counted(&alive));
    qemGarbageBin(objects.back());
  }
  EXPECT_EQ(alive, 8);
  // The single reference is the bin's own.
  EXPECT_EQ(objects[0]->GetRefCount(), 1);
  qemGarbageBin(nullptr);
  EXPECT_EQ(alive, 8) << "null takes no slot";
  qemGarbageBin(new Counted(&alive));
  EXPECT_EQ(alive, 8) << "the ninth let the first go";
  EXPECT_EQ(objects[1]->GetRefCount(), 1);
  objects[1]->AddRef();  // someone else still holds the second
  // The tenth object pushes out the second, whose count falls from 2 to 1, so 9 are alive until
  // the Release below brings it back to 8.
  qemGarbageBin(new Counted(&alive));
  EXPECT_EQ(objects[1]->GetRefCount(), 1);
  objects[1]->Release();
  EXPECT_EQ(alive, 8);
}

// The host's bridge, noting the topics the library sends it.
struct RecordingApplication : MvApplication {
  explicit RecordingApplication(TApplication* app) : MvApplication(app, nullptr, nullptr, 0) {}
  void Update(char* topic, AppUpdateInfo* info) override {
    // A kind of -1 marks a call that came without info.
    seen.push_back({topic, info ? static_cast<int>(info->kind) : -1, info ? info->object : nullptr});
  }
  struct Call {
    std::string topic;
    int kind;
    RefClass* object;
    bool operator==(const Call& o) const { return topic == o.topic && kind == o.kind && object == o.object; }
  };
  std::vector<Call> seen;
};

TEST_F(LibraryStateTest, HostTopicsReachTheRegisteredApplication) {
  qemAppUpdateData();
  qemActivateObjMan();
  EXPECT_EQ(qemAppHInstance(), 0u) << "no application registered";

  TApplication host("Solvarine", 77);
  RecordingApplication app(&host);
  // Kept to be put back at the end, because app is a local that dies with the test.
  MvApplication* previous = qemApp();
  EXPECT_EQ(qemSetApplication(&app), &app);
  EXPECT_EQ(qemApp(), &app);
  qemAppUpdateData();
  qemAppUpdatePlots();
  qemActivateObjMan();
  // Three functions were called but two topics arrive, so one of the two update calls sends
  // nothing.
  EXPECT_EQ(app.seen, (std::vector<RecordingApplication::Call>{{"COMMAND", 2, nullptr}, {"ActivateObjMan", -1, nullptr}}));
  EXPECT_EQ(qemAppHInstance(), 77u);
  qemSetApplication(previous);
}

}  // namespace
