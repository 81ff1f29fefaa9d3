/*
 * Runs the library's whole start-up and shutdown and checks what is built, in which order, and
 * what remains. SetUp takes away the base fixture's hub and language binding so that qemInit makes
 * its own; the tests then call qemInit and inspect qemLibraryState(), and TearDown clears up what
 * is left. Algorithm makers and the view factory can be swapped, which is how the two failing
 * start-ups are brought about. A watching host notes the state in a Snapshot while the shutdown is
 * still under way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/ini_file.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/charts/csm_receptor.h"
#include "qem/files/file_set_manager.h"
#include "qem/frame/drag_drop_functions.h"
#include "qem/frame/mv_application.h"
#include "qem/tests/driver_makers.h"
#include "qem/tests/prefs_fixture.h"
#include "qem/views/mv_view.h"
#include "qem/views/view_factory.h"
#include "qem/views/view_set_manager.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/ssm_receptor.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/workspace/xsm_receptor.h"
#include "shared/n_string.h"
#include "testing/declared_errors.h"
#include "velmar/errors/error_manager.h"
#include "velmar/containers/mapping.h"
#include "velmar/data/color_buffer.h"

namespace {

AlgorithmServer* testDriver() { return new AlgorithmServer; }
AlgorithmServer* noDriver() { return nullptr; }
// Must be set from what qemVSMSetViewFactory returns before any view is made, because noScatter
// calls through it for the other views.
ViewFactory libraryViews = nullptr;
// The library's views but the 2-D scatter.
NewViewServer noScatter(ULONG viewID, MvPlot* plot) {
  return viewID == VIEW_SCATTER_2D ? NewViewServer{} : libraryViews(viewID, plot);
}

// A host that notes what the library has torn down when it is asked to show the object manager,
// and when it is deleted.
struct Snapshot {
  bool asked = false;
  bool coloursGone = false;
  bool chartsStillThere = false;
  bool deleted = false;
};
// Lives on the heap and is never deleted, so a host destroyed late can still write to it.
Snapshot* seen = new Snapshot;

class WatchingHost : public MvApplication {
 public:
  WatchingHost() : MvApplication(nullptr, nullptr, nullptr, 0) {}
  ~WatchingHost() override { seen->deleted = true; }
  void Update(char* topic, AppUpdateInfo*) override {
    // Other topics are skipped, so the snapshot shows the one moment when the object manager is
    // asked for. What is null by then was torn down before the host was asked.
    if (std::string(topic) != "ActivateObjMan") return;
    LibraryState& s = qemLibraryState();
    seen->asked = true;
    seen->coloursGone = s.colors == nullptr;
    seen->chartsStillThere = s.chartSet != nullptr && s.hub != nullptr;
  }
};

class StartupTest : public qemtest::PrefsFixture {
 protected:
  void SetUp() override {
    PrefsFixture::SetUp();
    // Makes "mine" the active preference set, which is the file the shutdown test looks for.
    WritePrivateProfileString("Solvarine", "Active Pref", "mine", "Morvenhale.ini");
    LibraryState& s = qemLibraryState();
    s.hub->Release();
    // Nulled so that nothing reaches the released hub. The same is done for lang, by which
    // TearDown tells whether a shutdown is still due.
    s.hub = nullptr;
    s.lang->Release();
    s.lang = nullptr;
    *seen = Snapshot{};
  }
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    // A factory set by one test must not reach the next.
    qemVSMSetViewFactory(nullptr);
    // A shutdown that ran to its end leaves lang null. If it is still set, as after a failed
    // start-up, the shutdown is done here.
    if (s.lang) qemDestroy();
    // The name table outlives qemDestroy, so it has to be let go separately.
    if (s.viewResources) s.viewResources->UnTag(s.viewResourcesTag);
    s.viewResources = nullptr;
    if (!s.lang) {
      // The base fixture began with a binding and gets one back before its own TearDown; the
      // AddRef is the reference the state holds.
      s.lang = new MvLang;
      s.lang->AddRef();
    }
    PrefsFixture::TearDown();
  }
  // The classes of the verb's subscribers in delivery order.
  static std::vector<std::string> subscribers(BROADCAST_VERB verb) {
    std::vector<std::string> out;
    CentralBroadcastFacility* hub = qemLibraryState().hub;
    // Without a hub the list is empty. A receptor of none of the four classes comes out as
    // "other", so an unexpected subscriber fails the comparison and does not go unseen.
    for (ULONG i = 0; hub && i < hub->SubscriberCount(verb); ++i) {
      BroadcastReceptor* r = hub->Subscriber(verb, i);
      out.push_back(dynamic_cast<CentralData*>(r)    ? "CentralData"
                    : dynamic_cast<CSMReceptor*>(r)  ? "CSMReceptor"
                    : dynamic_cast<SSMReceptor*>(r)  ? "SSMReceptor"
                    : dynamic_cast<XSMReceptor*>(r)  ? "XSMReceptor"
                                                     : "other");
    }
    return out;
  }
  qemtest::ScopedDriverMakers makers_{testDriver};
};

TEST_F(StartupTest, StartUpBuildsTheWorkspaceInItsOrder) {
  ASSERT_TRUE(qemInit());
  EXPECT_EQ(testkit::NewestError(), 0u);
  // The two verbs differ in the middle: CSMReceptor hears of deleted columns and SSMReceptor of
  // merged data, with CentralData first and XSMReceptor last for both.
  EXPECT_EQ(subscribers(BCV_COLUMNS_DELETED), (std::vector<std::string>{"CentralData", "CSMReceptor", "XSMReceptor"}));
  EXPECT_EQ(subscribers(BCV_DATA_MERGED), (std::vector<std::string>{"CentralData", "SSMReceptor", "XSMReceptor"}));

  LibraryState& s = qemLibraryState();
  ASSERT_NE(s.fileSet, nullptr);
  EXPECT_EQ(s.fileSet->GetCount(), 17u);
  // These are 17 different types, so together with the count above they leave no room for another.
  for (ULONG type : {5, 9, 2, 6, 21, 3, 7, 16, 10, 8, 15, 1, 11, 12, 14, 19, 20}) EXPECT_NE(s.fileSet->Get(type), nullptr) << type;
  EXPECT_EQ(s.fileSet->Get(4), nullptr);

  ASSERT_NE(s.algorithms, nullptr);
  EXPECT_EQ(s.algorithms->Count(), 12u);
  EXPECT_EQ(s.algorithms->Get(static_cast<ALGO_ID>(8)), nullptr);
  ASSERT_NE(s.algorithms->Get(static_cast<ALGO_ID>(7)), nullptr);
  EXPECT_STREQ(s.algorithms->Get(static_cast<ALGO_ID>(7))->GetName(), "XFORM");
  ASSERT_NE(s.views, nullptr);
  EXPECT_EQ(s.views->GetCount(), 8u);
  for (ULONG id = 1; id <= 8; ++id) EXPECT_NE(s.views->Get(id), nullptr) << id;
  EXPECT_NE(s.views->Get(1)->GetViewObjectPtrMS(), nullptr) << "the line plot is drawn by its component";
  EXPECT_STREQ(qemGetViewResourceName(1, 0), "MCURV_BMP_SHOWAS");
  EXPECT_STREQ(qemGetViewResourceName(6, 27), "DTBL_CUR_PLUS");
  ASSERT_NE(qemCSGet(), nullptr);
  EXPECT_EQ(qemCSGet()->Size(), 7u) << "the default sequence";
  EXPECT_NE(qemDNDSMGet(), nullptr);
  EXPECT_NE(qemSSMGet(), nullptr);
  EXPECT_NE(s.modelSet, nullptr);
  EXPECT_NE(s.printer, nullptr);
}

TEST_F(StartupTest, ADriverThatCannotBeMadeStopsTheStartUp) {
  // Index 4 is the fifth entry. The entries are made in table order, so four algorithms exist when
  // this one fails.
  qemASMTable()[4].maker = noDriver;  // PLS
  EXPECT_FALSE(qemInit());
  std::string source, text;
  EXPECT_EQ(testkit::NewestError(&source, &text), 20000u);
  EXPECT_EQ(source, "qemASMCreate");
  EXPECT_NE(text.find("FATAL ERROR Algorithm creation failed!"), std::string::npos);
  ULONG severity = 0;
  ASSERT_TRUE(err_GetSeverity(err_IsError(), severity));
  EXPECT_EQ(severity, static_cast<ULONG>(ERR_ERROR));
  testkit::TakeError();
  LibraryState& s = qemLibraryState();
  EXPECT_EQ(s.algorithms->Count(), 4u) << "the entries before it stay";
  EXPECT_EQ(s.chartSet, nullptr) << "the steps after it are not done";
  EXPECT_EQ(s.views, nullptr);
}

TEST_F(StartupTest, AViewThatCannotBeMadeEndsTheProcess) {
  libraryViews = qemVSMSetViewFactory(noScatter);
  // The recorded exit does not stop the code, so qemInit still comes back, with false, and the
  // steps after the views are not done.
  EXPECT_FALSE(qemInit());
  ASSERT_EQ(exits().size(), 1u);
  EXPECT_EQ(exits()[0], static_cast<UINT>(-1));
  EXPECT_NE(lastBox().text.find("FATAL ERROR View creation failed!"), std::string::npos);
  EXPECT_EQ(lastBox().caption, qemLangStr(10011)) << "a severity-3 report";
  EXPECT_NE(logText().find("qemVSMCreate"), std::string::npos);
  EXPECT_EQ(qemLibraryState().xclSets, nullptr);
}

TEST_F(StartupTest, ShutdownTearsDownInOrderAndSavesThePreferences) {
  qemSlvHomeDirPathSet("home");
  ASSERT_TRUE(qemInit());
  LibraryState& s = qemLibraryState();
  // The handle and the access object are fetched before the shutdown, to be compared with what is
  // there after it.
  HINSTANCE module = qemHInstance();
  IMvAppAccess* access = qemAppAccessInterface();
  testkit::TakeError();
  // Made with new because the library takes it over: the shutdown deletes it, which the snapshot's
  // deleted flag confirms.
  s.application = new WatchingHost;
  ASSERT_TRUE(qemUserPrefBoolSet("Charts", "PositioningOnDrop", true));

  EXPECT_TRUE(qemDestroy());
  EXPECT_TRUE(seen->asked);
  EXPECT_TRUE(seen->coloursGone) << "the colour sequence goes first";
  EXPECT_TRUE(seen->chartsStillThere) << "the managers go after the host is asked";
  EXPECT_TRUE(seen->deleted);
  // These pointers must all be null after the shutdown. The checks that follow name what must
  // survive it: home folder, identity, access object, module handle and view names.
  for (const void* gone : std::vector<const void*>{s.hub, s.printer, s.algorithms, s.selections, s.selectionReceptor,
                                                   s.chartSet, s.chartReceptor, s.dropTargets, s.modelSet, s.views,
                                                   s.xclSets, s.xclReceptor, s.fileSet, s.dataSets, s.centralData,
                                                   s.missingValues, s.prefs, s.lang, s.application, s.svInterface,
                                                   s.colors})
    EXPECT_EQ(gone, nullptr);
  EXPECT_STREQ(s.HomeDir(), "home");
  EXPECT_STREQ(s.appFString, "Solvarine{5.0}");
  EXPECT_EQ(s.appAccessInterface, access);
  EXPECT_EQ(qemHInstance(), module);
  EXPECT_STREQ(qemGetViewResourceName(1, 0), "MCURV_BMP_SHOWAS");
  const UINT entries[3] = {1, 2, 3};
  Mapping* map = new Mapping(3, entries, 1);
  // The test's own reference keeps the map alive through the broadcast until the Release after it.
  map->AddRef();
  EXPECT_EQ(qemCBFBroadcast(BCV_COLUMNS_DELETED, map), 0u) << "nobody is there to hear";
  map->Release();

  EXPECT_TRUE(std::filesystem::exists(setFile("mine")));
  makePrefs();
  // The fallback passed is false, so true can come from nothing but the saved set.
  EXPECT_TRUE(qemUserPrefBoolGet("Charts", "PositioningOnDrop", false)) << "the active set was written";
  qemSlvHomeDirPathSet("");
}

TEST_F(StartupTest, TheChartSetIsMadeAndDroppedWithItsReceptorAndTheActiveChart) {
  ASSERT_TRUE(qemInit());
  LibraryState& s = qemLibraryState();
  ASSERT_NE(s.chartSet, nullptr);
  ASSERT_NE(s.chartReceptor, nullptr);
  // A non-null marker, there to show that dropping the chart set also clears the active chart.
  s.activeChart = reinterpret_cast<MvChart*>(&s);
  qemDestroyChartSetManager();
  EXPECT_EQ(s.chartSet, nullptr);
  EXPECT_EQ(s.chartReceptor, nullptr);
  EXPECT_EQ(s.activeChart, nullptr);
  EXPECT_TRUE(qemCreateChartSetManager());
  EXPECT_NE(s.chartSet, nullptr);
  EXPECT_NE(s.chartReceptor, nullptr);
  EXPECT_TRUE(qemDestroy());
}

TEST_F(StartupTest, WithoutPreferencesShutdownStopsAfterTheManagers) {
  ASSERT_TRUE(qemInit());
  dropPrefs();
  // The result is false although the managers are gone, so a caller cannot take false to mean that
  // nothing was torn down.
  EXPECT_FALSE(qemDestroy());
  LibraryState& s = qemLibraryState();
  EXPECT_EQ(s.hub, nullptr);
  EXPECT_EQ(s.centralData, nullptr);
  EXPECT_NE(s.lang, nullptr) << "the language binding stays";
  EXPECT_NE(s.svInterface, nullptr) << "so does the data store";
  // Finishes by hand what the shutdown left. With lang null, TearDown does not call qemDestroy a
  // second time and makes a new binding.
  s.lang->Release();
  s.lang = nullptr;
}

}  // namespace
