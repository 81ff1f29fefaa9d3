// Transform runs through the registry entry and the transform server, their result sets, plots
// and the completion of stored results.
#include "qem/drivers/xform/xform_alg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/drivers/xform/xform_results.h"
#include "platform/kernel/ini_file.h"
#include "qem/library/library_state.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "testing/declared_errors.h"
#include "velmar/com/com_access.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/transform_options.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"

namespace {

// Each test gets a fresh registry holding a single transform entry, which entry_ points to. Runs
// go through run(), which keeps each result id in ids_, so a test never releases an id itself;
// TearDown does that.
class XFormAlgTest : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    auto* registry = new AlgSetManager;
    registry->AddRef();
    // The reference taken above is held through the library state, and TearDown gives it up from
    // there. The entry has to be added before qemASMGet can find it by name.
    qemLibraryState().algorithms = registry;
    MvName* name = new MvName("XFORM", 0);
    name->AddRef();
    ASSERT_GE(registry->Add(kXFormAlgoID, name, NewXFormAlg(), 12), 0);
    name->Release();
    entry_ = qemASMGet("XFORM");
    ASSERT_NE(entry_, nullptr);
  }
  void TearDown() override {
    // The ids go first, then the stored results, and only then the registry. The global pointers
    // are cleared before the base fixture shuts down, so the next test starts without a registry
    // or preferences.
    for (AlgResultID* id : ids_) id->Release();
    qemRemoveAllAlgResults();
    LibraryState& s = qemLibraryState();
    if (s.algorithms) s.algorithms->Release();
    s.algorithms = nullptr;
    s.prefs = nullptr;
    if (prefs_) prefs_->Release();
    ChartFixture::TearDown();
  }
  // Preferences live in the store too, so they are made only where a test reads them.
  void usePrefs() {
    // The directory and the ini entry that names it are in place before the UserPref is
    // constructed. The reference taken on it is kept in prefs_ until TearDown, which clears the
    // global pointer before releasing it.
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    prefs_ = new UserPref;
    prefs_->AddRef();
    qemLibraryState().prefs = prefs_;
  }

  // A run of the methods on the set, the options set first as the run queue does.
  AlgResultID* run(ULONG set, std::vector<ULONG> methods, void (*settings)(TransformOptionsTR&) = nullptr) {
    auto* options = new TransformOptions;
    // This reference covers the whole call, since the same object is handed to SetOptions and
    // twice to AlgRun. It is dropped afterwards whether or not the run gave a result.
    options->AddRef();
    TransformOptionsTR* t = options->GetTransformOptionsTR();
    t->SetUsedMethods(ULONG(methods.size()), methods.data());
    // The callback comes after the methods are set and before the entry sees the options, so a
    // test can add settings such as the align window to the same record.
    if (settings) settings(*t);
    entry_->SetOptions(options);
    AlgResultID* id = entry_->AlgRun(set, options, options);
    options->Release();
    // A refused run returns null and is not kept, so TearDown releases only real ids.
    if (id) ids_.push_back(id);
    return id;
  }
  // Null means either that the result has no item of this name or that the item is not a Matrix;
  // callers assert on it before reading cells.
  static Matrix* item(AlgResultID* id, const char* name) {
    return qemAlgResAvailable(id, name, nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, nullptr)) : nullptr;
  }
  // The display names of the plot descriptors filed below the result root, depth first.
  static void collectPlots(Datum* node, std::vector<std::string>& out) {
    // A child whose data is not a plot descriptor is passed over together with whatever lies below
    // it. A null node ends the loop at once and adds nothing.
    for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
      Datum* child = node->Child(k);
      if (auto* p = dynamic_cast<PlotDescriptor*>(child->GetData())) {
        out.push_back(p->GetDisplayName());
        collectPlots(child, out);
      }
    }
  }
  static std::vector<std::string> plotNames(AlgResultID* id) {
    std::vector<std::string> out;
    // A parent is pushed before its children, so the result's own entry is at the front and
    // erasing the first name removes just that one.
    collectPlots(id->GetAlgResRootDatum(), out);
    if (!out.empty()) out.erase(out.begin());  // the result's own entry, which holds the others
    return out;
  }
  void dropAll() {
    while (testkit::TakeError()) {
    }
  }

  Alg* entry_ = nullptr;
  std::vector<AlgResultID*> ids_;
  UserPref* prefs_ = nullptr;
};

TEST_F(XFormAlgTest, TheRegistryRowMakesThisDriver) {
  AlgTableRow* rows = qemASMTable();
  AlgTableRow* row = nullptr;
  // The row is looked up by id, not by position, so the test does not depend on the order of the
  // table. If no row has the id, row stays null and the assertion stops the test before it is
  // read.
  for (ULONG r = 0; r < kAlgTableRows; ++r)
    if (rows[r].id == kXFormAlgoID) row = &rows[r];
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->name, "XFORM");
  ASSERT_EQ(row->maker, NewXFormAlg);
  AlgorithmServer* made = row->maker();
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->ShortName(), "XFORM");
  EXPECT_EQ(made->GetAlgoID(), 7u);
  // The maker hands back an object on which this test takes no reference, so it is deleted
  // directly.
  delete made;
}

// The table has 3 X columns, 1 class column, 1 Y column and 6 samples, and the set leaves out
// sample 2. Samples remain, so the empty method list is the reason for the refusal.
TEST_F(XFormAlgTest, NoMethodDeclares20704AndLeavesNoResult) {
  makeTable(3, 1, 1, 6);
  ULONG set = makeSet("s", {}, {2});
  EXPECT_EQ(run(set, {}), nullptr);
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), 20704u);
  EXPECT_EQ(source, "XFormAlg::DoAlgRun");
  EXPECT_EQ(testkit::TakeError(), 0u) << "the frame adds nothing of its own";
  EXPECT_FALSE(qemAlgResultsExist());
}

// The third argument of makeSet lists the excluded samples: 3 of 3 are out, which leaves the 0
// that the message reports. SNV is a valid choice, so the method check is not what stops the run.
TEST_F(XFormAlgTest, NoIncludedSampleStopsTheRunBeforeTheServer) {
  makeTable(3, 1, 1, 3);
  ULONG set = makeSet("none in", {}, {1, 2, 3});
  EXPECT_EQ(run(set, {XFM_SNV}), nullptr);
  std::string text;
  EXPECT_EQ(testkit::TakeError(nullptr, &text), 20025u);
  EXPECT_NE(text.find("The number of included samples is 0"), std::string::npos) << text;
  EXPECT_EQ(testkit::TakeError(), 0u);
}

// The server's own text has to reach the error store under the general component error. Here it
// names the window of 0 and the 3 variables of a row. Exactly one error is expected, with no
// second one from the driver.
TEST_F(XFormAlgTest, ARefusalOfTheServerIsDeclaredWithItsTextAndLeavesNoResult) {
  makeTable(3, 1, 1, 6);
  ULONG set = makeSet("s", {}, {});
  EXPECT_EQ(run(set, {XFM_Smooth}), nullptr);  // a window never chosen
  std::string text;
  EXPECT_EQ(testkit::TakeError(nullptr, &text), kComponentErrorMessage);
  EXPECT_NE(text.find("Smooth: a window of 0 points does not fit rows of 3 variables"), std::string::npos) << text;
  EXPECT_EQ(testkit::TakeError(), 0u);
  EXPECT_FALSE(qemAlgResultsExist());
}

TEST_F(XFormAlgTest, Log10OrSnvAloneRunsWithoutSampleItemsAndKeepsTheTransformedBlock) {
  makeTable(3, 1, 1, 6);  // cell (c, r) = 10 c + r
  ULONG set = makeSet("s", {}, {2});
  // The warning is declared before both runs and taken only after them. Finding 777 and then 0 at
  // the end shows that the runs neither removed it nor added errors of their own.
  err_Declare("elsewhere", 1, 777, 0);  // an older warning stops nothing
  for (ULONG method : {ULONG(XFM_Log10), ULONG(XFM_SNV)}) {
    SCOPED_TRACE(method);
    AlgResultID* id = run(set, {method});
    ASSERT_NE(id, nullptr);
    for (const char* name : {"INFO", "Data", "TransformOptions"}) EXPECT_TRUE(qemAlgResAvailable(id, name, nullptr)) << name;
    // These items come with methods not selected here, so their absence shows that a run files
    // only what its methods produce.
    for (const char* name : {"ComputedAnchors", "AlignToAnchorOriginal Vector", "MSC Ideal Vector", "DivideBySmp Vector"})
      EXPECT_FALSE(qemAlgResAvailable(id, name, nullptr)) << name;
    Matrix* data = item(id, "Data");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetCols(), 3u);
    ASSERT_EQ(data->GetRows(), 5u);
    // Excluded samples are dropped and the rest close up: block row 2 is sample 3, with cells 13,
    // 23 and 33. Log10 turns the middle one into about 1.3617, while SNV subtracts the mean 23 and
    // divides by 10, giving -1, 0 and 1.
    const ULONG rows[] = {1, 3, 4, 5, 6};
    for (ULONG i = 0; i < 5; ++i) {
      const double r = rows[i];
      for (ULONG c = 1; c <= 3; ++c) {
        // Row r is r + (10, 20, 30): SNV gives (−1, 0, 1) over the sd 10.
        const double want = method == XFM_Log10 ? std::log10(10.0 * c + r) : double(c) - 2.0;
        EXPECT_NEAR(data->Get(c, i + 1), want, 1e-5) << c << "," << rows[i];
      }
    }
    EXPECT_EQ(plotNames(id), (std::vector<std::string>{"Transformed", "Notes"}));
    auto* info = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr));
    ASSERT_NE(info, nullptr);
    const std::string text = info->Text() ? info->Text() : "";
    EXPECT_NE(text.find("Transform"), std::string::npos) << text;
    EXPECT_NE(text.find("Transforms:"), std::string::npos) << text;
    EXPECT_NE(text.find(method == XFM_Log10 ? "Log10" : "SNV"), std::string::npos) << text;
    auto* verb = dynamic_cast<Matrix*>(entry_->DoAlgVerb("BuildTransformedXBlock", id, 0, 0));
    ASSERT_NE(verb, nullptr);
    // The copy is held by a reference while it is compared with the stored block. The cell read is
    // the last one, variable 3 of sample 6, so a copy with too few rows or columns would show.
    verb->AddRef();
    EXPECT_NE(verb, data) << "a copy";
    EXPECT_EQ(verb->Get(3, 5), data->Get(3, 5));
    verb->Release();
  }
  EXPECT_EQ(testkit::TakeError(), 777u);
  EXPECT_EQ(testkit::TakeError(), 0u);
}

TEST_F(XFormAlgTest, AlignMovesEachSamplesPeakOntoTheAnchorsAndKeepsTheFoundPositions) {
  makeTable(8, 0, 1, 4);
  const double peaks[] = {4, 5, 3, 5};  // sample 1 is the anchor
  Matrix* m = table()->GetMatrix();
  for (ULONG r = 1; r <= 4; ++r) {
    // Each sample is a bell curve of height 6 centred on its own peak. Sample 2 peaks at variable
    // 5, so at variable 4 it starts at 6 exp(-0.5), about 3.64, and must read 6 once aligned.
    for (ULONG c = 1; c <= 8; ++c) m->Set(c, r, float(6.0 * std::exp(-(c - peaks[r - 1]) * (c - peaks[r - 1]) / 2.0)));
    m->Set(9, r, float(peaks[r - 1]));
  }
  ULONG set = makeSet("s", {}, {});
  AlgResultID* id = run(set, {XFM_Align}, [](TransformOptionsTR& t) {
    t.SetAlignWindowSize(3);
    t.SetAlignSmp(1);
  });
  ASSERT_NE(id, nullptr) << testkit::TakeError();
  // One column for the single anchor and one row per sample. The rows hold the positions found
  // before the move, 4, 5, 3 and 5, not the common position after it.
  Matrix* found = item(id, "ComputedAnchors");
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(found->GetCols(), 1u);
  ASSERT_EQ(found->GetRows(), 4u);
  for (ULONG r = 1; r <= 4; ++r) EXPECT_NEAR(found->Get(1, r), peaks[r - 1], 1e-5);
  EXPECT_TRUE(qemAlgResAvailable(id, "AlignToAnchorOriginal Vector", nullptr));
  Matrix* data = item(id, "Data");
  ASSERT_NE(data, nullptr);
  for (ULONG r = 1; r <= 4; ++r) {
    EXPECT_NEAR(data->Get(4, r), 6.0, 1e-5) << "the peak of sample " << r << " lies at the anchor's 4";
    EXPECT_NEAR(data->Get(1, r), m->Get(1, r), 1e-6) << "ends stay";
    EXPECT_NEAR(data->Get(8, r), m->Get(8, r), 1e-6);
  }
  EXPECT_EQ(plotNames(id), (std::vector<std::string>{"Transformed", "Anchors", "Notes"}));

  // Y column 9 holds the peak positions Align read; without Align only X cells count.
  Datum* root = id->GetAlgResRootDatum();
  // The range is given as first column, first row, last column, last row. This one is the single Y
  // cell of sample 2.
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(root, 9, 2, 9, 2), 1u);
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(root, 3, 1, 3, 4), 1u);
  AlgResultID* plain = run(set, {XFM_Log10});
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(plain->GetAlgResRootDatum(), 9, 1, 9, 4), 0u);
  // The range runs from column 0 to column 1 in row 3. Column 0 is no X column, but the overlap
  // with X column 1 is enough to count as used.
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(plain->GetAlgResRootDatum(), 0, 3, 1, 3), 1u);
}

TEST_F(XFormAlgTest, TheDefaultsAreTheTransformsOfTheLastRun) {
  usePrefs();
  // This driver is separate from the registry entry that does the run, so the methods can reach it
  // only through the stored preferences. That is why usePrefs comes first.
  XFormAlg fresh;
  fresh.AddRef();
  fresh.LoadDefaultOptions();
  EXPECT_FALSE(fresh.Transforms()->GetTransformOptionsTR()->AnyMethodUsed()) << "nothing stored yet";
  makeTable(3, 1, 1, 6);
  ULONG set = makeSet("s", {}, {});
  ASSERT_NE(run(set, {XFM_SNV, XFM_Log10}), nullptr);
  fresh.LoadDefaultOptions();
  const TransformOptionsTR& t = *fresh.Transforms()->GetTransformOptionsTR();
  // The methods come back in the order they were run, SNV before Log10, and GetArray counts from
  // 1.
  ASSERT_EQ(t.GetArrayIdx(), 2u);
  EXPECT_EQ(t.GetArray(1), ULONG(XFM_SNV));
  EXPECT_EQ(t.GetArray(2), ULONG(XFM_Log10));
}

// Builds workspace results by hand, as they stand after being read from a file, and passes them to
// CompleteLoading, which returns 1 to keep a result and 0 to discard it.
class XFormAlgLoadingTest : public XFormAlgTest {
 protected:
  // A transform result read from a file: Align stored, without its anchor vector.
  AlgResultID* stored(ULONG set, bool withData) {
    auto* res = new XFormAlgRes;
    res->SetHXcl(set);
    const std::string label = "XFORM " + std::to_string(++loaded_);  // the workspace refuses a name twice
    Datum* root = new Datum(res, label.c_str());
    MvName* name = new MvName(label.c_str(), 0);
    name->AddRef();
    ULONG h = qemDSMAdd(root, res, name);
    name->Release();
    auto* options = new TransformOptions;
    const ULONG align[] = {XFM_Align};
    options->GetTransformOptionsTR()->SetUsedMethods(1, align);
    root->Add(options, "TransformOptions");
    // Only the presence of the block matters to these tests, so its cells are left unset.
    if (withData) root->Add(new Matrix(3, 2), "Data");
    MvName* alg = new MvName("XFORM", 0);
    alg->AddRef();
    AlgResultID* id = new AlgResultID(alg, h, set);
    alg->Release();
    id->AddRef();
    // The reference taken above belongs to ids_, so TearDown releases stored ids in the same way
    // as those from run().
    ids_.push_back(id);
    return id;
  }
  int loaded_ = 0;
};

TEST_F(XFormAlgLoadingTest, AnObsoleteAlignResultShowsTheBoxOnceAndStays) {
  makeTable(3, 0, 1, 4);
  // Column 4 is the Y column after the 3 X columns. The table's cells are otherwise 10 c + r, here
  // 41 to 44, so this is the only zero in Y and the one thing that brings up the box.
  table()->GetMatrix()->Set(4, 2, 0.0f);  // a Y value of 0
  ULONG set = makeSet("old", {}, {});
  configureLog();
  EXPECT_EQ(entry_->CompleteLoading(stored(set, true)), 1u);
  EXPECT_EQ(boxesShown(), 1u);
  EXPECT_EQ(std::string(lastBox().caption), "Obsolete Align Results In File!");
  EXPECT_EQ(std::string(lastBox().text), "Check the log for a description of the obsolete Align result(s).");
  EXPECT_EQ(styleOf(lastBox()), UINT(MB_ICONEXCLAMATION));
  EXPECT_NE(logText().find("Settings for obsolete results in 'old': "), std::string::npos) << logText();

  table()->GetMatrix()->Set(4, 2, 2.0f);
  EXPECT_EQ(entry_->CompleteLoading(stored(set, true)), 1u);
  // The count runs over the whole test, so 1 means that the second loading added no box. The
  // result is still kept, as the return value of 1 shows.
  EXPECT_EQ(boxesShown(), 1u) << "no zero in Y, no box";
}

// The missing block alone decides here: the result is dropped with two log entries, and no box is
// shown even though Align is among its stored methods.
TEST_F(XFormAlgLoadingTest, AResultWithoutDataIsDiscarded) {
  makeTable(3, 0, 1, 4);
  ULONG set = makeSet("old", {}, {});
  configureLog();
  EXPECT_EQ(entry_->CompleteLoading(stored(set, false)), 0u);
  EXPECT_NE(logText().find("No transformed X data in file"), std::string::npos);
  EXPECT_NE(logText().find("NOTE: XFORM results discarded from 'old'"), std::string::npos) << logText();
  EXPECT_EQ(boxesShown(), 0u);
}

}  // namespace
