/*
 * Runs the best-sample and best-variable commands on small tables and checks which rows or columns
 * the new sets leave out. Each such test first calls makeTable, which broadcasts the table's
 * sizes, fills the cells and makes sure the full data set exists; the command then works on a set
 * found by name, and leftOut reads the result back as 1-based positions. Results are looked up by
 * the generated name, so these lookups also check the description text. RecordingRankSamples takes
 * the ranking component's place in one test, to show what options reach it.
 */
#include "qem/workspace/best_selection_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/lang.h"
#include "platform/com/class_factory.h"
#include "platform/com/com.h"
#include "platform/com/guid.h"
#include "platform/com/safearray.h"
#include "platform/registry/registry.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/workspace_functions.h"
#include "testing/declared_errors.h"
#include "testing/scratch_registry.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/sample_selection.h"
#include "velmar/numerics/vector.h"

namespace {

using Rows = std::vector<ULONG>;

// A stand-in for the sample ranking component that keeps the options it was sent and picks the
// first sample of each class.
class RecordingRankSamples final : public IRankSamples {
 public:
  // Static storage, so the options can still be read after the command has released the component.
  static udtSampleSelectOptions& sent() {
    static udtSampleSelectOptions options{};
    return options;
  }
  static IUnknown* make() { return new RecordingRankSamples; }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_IRankSamples ? this : nullptr;
    // COM rules want the out pointer null on refusal and a counted reference on success.
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Select(STOR_VANE_ID, const udtSampleSelectOptions* options, SAFEARRAY** positions) override {
    sent() = *options;
    *positions = SafeArrayCreateVector(VT_R4, 0, 1);
    // Positions are 1-based floats, so this one-element array names sample 1.
    float first = 1;
    LONG at = 0;
    SafeArrayPutElement(*positions, &at, &first);
    return S_OK;
  }

 private:
  // Starts at 1, so the object make returns already carries the reference its caller must release.
  ULONG count_ = 1;
};

class BestSelectionTest : public qemtest::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    useRecordingStore();
  }
  // x X columns, c class columns and the samples, filled by the cell function.
  template <class Cell>
  void makeTable(ULONG x, ULONG c, ULONG samples, Cell cell) {
    // The test's own reference keeps info alive through the broadcast, whatever the receivers do
    // with their counts.
    DataInfo* info = new DataInfo(x, c, 0, samples);
    info->AddRef();
    ASSERT_EQ(qemCBFBroadcast(BCV_DATA_CREATED, info), 1u);
    info->Release();
    Matrix* m = table()->GetMatrix();
    for (ULONG col = 1; col <= m->GetCols(); ++col)
      for (ULONG r = 1; r <= m->GetRows(); ++r) m->Set(col, r, cell(col, r));
    if (!qemXSMFind(kFullDataName)) qemCreateNewFullDataXclSet();
    // The new set's plot is not built yet; its notice is not this test's.
    while (testkit::TakeError()) {
    }
  }
  // Seeded values with no two distances alike.
  static float seeded(ULONG col, ULONG r) {
    // The unsigned arithmetic wraps modulo 2^32. Dropping 8 bits leaves 24, which a float holds
    // exactly, and dividing by 2^24 puts the value in [0, 1).
    uint32_t s = col * 7919u + r * 104729u;
    for (int i = 0; i < 3; ++i) s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 16777216.0f;
  }
  // The pointer gives its reference back through Release, not delete. Used as a temporary in a
  // call, it lives until the whole expression ends, so the raw pointer stays valid for the
  // command.
  static std::unique_ptr<MvName, void (*)(MvName*)> name(const char* text) {
    MvName* n = new MvName(text, 0);
    n->AddRef();
    return {n, [](MvName* p) { p->Release(); }};
  }
  // Takes over the caller's reference: the text is copied out before the release.
  std::string desc(MvName* d) {
    std::string s = d ? d->Text() : "<null>";
    if (d) d->Release();
    return s;
  }
  // The rows (or X columns) a set leaves out, 1-based.
  static Rows leftOut(const char* set, bool columns = false) {
    // A missing set is recorded as a failure and gives an empty list, so the test goes on instead
    // of following a null pointer.
    Exclude* e = qemXSMFind(set);
    EXPECT_NE(e, nullptr) << set;
    Rows out;
    // A set bit means the row or column is left out.
    DataBitmap* b = e ? (columns ? e->GetColBitmap() : e->GetRowBitmap()) : nullptr;
    for (ULONG i = 0; b && i < b->NumBits(); ++i)
      if (b->TestBit(b->GetBaseIndex() + i)) out.push_back(i + 1);
    return out;
  }
  ULONG setCount() const { return sets()->GetCount(); }
};

TEST_F(BestSelectionTest, DescriptionsNameTheMethodTheNumberAndTheClass) {
  // The third field turns the number into a percentage. The last argument of the sample
  // description picks the validation number and adds the Val mark, so rand reads 20% for the first
  // set and 30% for the second. Duplex marks both of its sets, and an empty class name counts as
  // none.
  udtSampleSelectOptions ks{SMPSEL_KENNARD_STONE, 10, 0, 0, 0}, rand{SMPSEL_RANDOM, 20, 1, 30, 0},
      dup{SMPSEL_DUPLEX, 4, 0, 3, 0};
  EXPECT_EQ(desc(qemGenBestSmpDesc(&ks, nullptr, false)), "[KS-10]");
  EXPECT_EQ(desc(qemGenBestSmpDesc(&rand, "", false)), "[Rand-20%]");
  EXPECT_EQ(desc(qemGenBestSmpDesc(&rand, "Origin", true)), "[Rand-30%-Origin-<Val>]");
  EXPECT_EQ(desc(qemGenBestSmpDesc(&dup, nullptr, false)), "[Dup-4-<Cal>]");
  EXPECT_EQ(desc(qemGenBestSmpDesc(&dup, nullptr, true)), "[Dup-3-<Val>]");
  udtVariableSelectOptions fw{VARSEL_FISHER_WEIGHT, 5, 0, 0, 0}, sd{VARSEL_STD_DEV_RANK, 10, 1, 0, 0};
  EXPECT_EQ(desc(qemGenBestVarDesc(&fw, "Origin")), "[FW-5-Origin]");
  EXPECT_EQ(desc(qemGenBestVarDesc(&sd, nullptr)), "[SDRank-10%]");
  EXPECT_EQ(qemGenBestVarDesc(nullptr, nullptr), nullptr);
}

TEST_F(BestSelectionTest, KennardStoneKeepsTheReferencePicks) {
  makeTable(3, 0, 10, seeded);
  // velmar's single-precision selection on the same X block.
  Matrix x(3, 10);
  for (ULONG c = 1; c <= 3; ++c)
    for (ULONG r = 1; r <= 10; ++r) x.Set(c, r, seeded(c, r));
  // SelectKS returns a vector the test owns, holding 1-based sample numbers as floats.
  std::unique_ptr<Vector> picks(SelectKS(&x, 4));
  Rows expected;
  // Sets record what they leave out, so the picks are turned into their complement: 10 samples
  // less 4 picks leaves 6.
  for (ULONG r = 1; r <= 10; ++r) {
    bool picked = false;
    for (ULONG i = 1; i <= picks->Size(); ++i) picked = picked || picks->Get(i) == static_cast<float>(r);
    if (!picked) expected.push_back(r);
  }
  udtSampleSelectOptions o{SMPSEL_KENNARD_STONE, 4, 0, 0, 0x12345678};
  const ULONG before = setCount();
  ASSERT_TRUE(qemSelectBestSamples(name(kFullDataName).get(), &o, 0, false));
  EXPECT_EQ(setCount(), before + 1);
  EXPECT_EQ(leftOut("Full Data [KS-4]"), expected);
  EXPECT_EQ(expected.size(), 6u);
  EXPECT_TRUE(qemDataChanged());
}

TEST_F(BestSelectionTest, TheUnusedOptionWordGoesOutAsZero) {
  makeTable(2, 0, 5, seeded);
  platform::ClassFactory factory(RecordingRankSamples::make);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_RankSamples, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  // The last word is filled with ones to show that it is cleared on the way, while the 7 beside it
  // must arrive unchanged.
  udtSampleSelectOptions o{SMPSEL_ORTHOGONAL_LEVERAGE, 1, 0, 7, 0xFFFFFFFF};
  const bool made = qemSelectBestSamples(name(kFullDataName).get(), &o, 0, false);
  CoRevokeClassObject(cookie);
  ASSERT_TRUE(made);
  const udtSampleSelectOptions& sent = RecordingRankSamples::sent();
  EXPECT_EQ(sent.method, 1u);
  EXPECT_EQ(sent.number, 1u);
  EXPECT_EQ(sent.validation, 7u);
  EXPECT_EQ(sent.unused, 0u);
  // The component picks sample 1 of 5, so samples 2 to 5 are out.
  EXPECT_EQ(leftOut("Full Data [OL-1]"), (Rows{2, 3, 4, 5}));
}

TEST_F(BestSelectionTest, AClassVariableRanksEachClassAndNamesTheSet) {
  // Class 1 holds samples 1 to 5, class 2 samples 6 to 10; two of each are kept.
  makeTable(2, 1, 10, [](ULONG col, ULONG r) { return col == 3 ? (r <= 5 ? 1.0f : 2.0f) : seeded(col, r); });
  // The class column follows the two X columns, so its name is at offset 2 from the base.
  qemGetMainVarNames()->Set(qemGetMainVarNames()->GetBaseIndex() + 2, "Origin");
  udtSampleSelectOptions o{SMPSEL_KENNARD_STONE, 2, 0, 0, 0};
  ASSERT_TRUE(qemSelectBestSamples(name(kFullDataName).get(), &o, 1, false));
  const Rows out = leftOut("Full Data [KS-2-Origin]");
  ASSERT_EQ(out.size(), 6u);
  // Counts the left-out samples of class 1: five less the two kept is three, and the other three
  // of the six belong to class 2.
  size_t first = 0;
  for (ULONG r : out) first += r <= 5;
  EXPECT_EQ(first, 3u);
}

TEST_F(BestSelectionTest, DuplexMakesACalibrationAndAValidationSetWithEveryXColumn) {
  // One dimension: the values 0, 10, 1, 9, 4, 5 of the first column; the second is left out.
  const float values[] = {0, 10, 1, 9, 4, 5};
  makeTable(2, 0, 6, [&](ULONG col, ULONG r) { return col == 1 ? values[r - 1] : 0.0f; });
  // Both bitmaps start at base 1, so bit 2 is the second column. The test holds its own reference
  // to each across the call that makes the set.
  DataBitmap* cols = new DataBitmap(2, false, 1);
  DataBitmap* rows = new DataBitmap(6, false, 1);
  cols->SetBit(2, true);
  cols->AddRef();
  rows->AddRef();
  ASSERT_NE(qemXSMNew("Part", cols, rows), kNoHandle);
  cols->Release();
  rows->Release();
  udtSampleSelectOptions o{SMPSEL_DUPLEX, 2, 0, 2, 0};
  ASSERT_TRUE(qemSelectBestSamples(name("Part").get(), &o, 0, false));
  // The farthest pair, 0 and 10, goes to calibration, which leaves out samples 3 to 6. Of the
  // remaining 1, 9, 4 and 5 the farthest pair is 1 and 9, samples 3 and 4, so validation leaves
  // out 1, 2, 5 and 6. Calibration inherits the left-out second column; validation has every X
  // column.
  EXPECT_EQ(leftOut("Part [Dup-2-<Cal>]"), (Rows{3, 4, 5, 6}));
  EXPECT_EQ(leftOut("Part [Dup-2-<Cal>]", true), (Rows{2}));
  EXPECT_EQ(leftOut("Part [Dup-2-<Val>]"), (Rows{1, 2, 5, 6}));
  EXPECT_EQ(leftOut("Part [Dup-2-<Val>]", true), (Rows{}));
}

TEST_F(BestSelectionTest, TheComplementOfRandomIncludesWhatTheFirstSetExcludes) {
  makeTable(2, 0, 12, seeded);
  udtSampleSelectOptions o{SMPSEL_RANDOM, 25, 1, 75, 0};  // 25% of 12: three samples
  // The last argument asks for the complementary set as well.
  ASSERT_TRUE(qemSelectBestSamples(name(kFullDataName).get(), &o, 0, true));
  const Rows first = leftOut("Full Data [Rand-25%]");
  const Rows second = leftOut("Full Data [Rand-75%-<Val>]");
  EXPECT_EQ(first.size(), 9u);
  // The first set leaves out 9 samples and the second the other 3, so each sample is counted
  // exactly once. There are 13 entries because positions start at 1.
  std::vector<int> seen(13, 0);
  for (ULONG r : first) ++seen[r];
  for (ULONG r : second) ++seen[r];
  for (ULONG r = 1; r <= 12; ++r) EXPECT_EQ(seen[r], 1) << r;
}

TEST_F(BestSelectionTest, WithoutTheRankingComponentTheCommandFailsAndTheProgramGoesOn) {
  makeTable(2, 0, 6, seeded);
  // A registry of the language server alone.
  const std::string langKey = "CLSID\\" + platform::GuidToString(CLSID_LanguageServer) + "\\InprocServer32";
  char langPath[4096] = "";
  LONG size = sizeof langPath;
  // The server's path is read while the normal registry is in force; after the scratch registry
  // takes over, it has to be written back for messages to have their texts.
  ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, langKey.c_str(), langPath, &size), ERROR_SUCCESS);
  testkit::ScratchRegistry empty;
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, langKey.c_str(), REG_SZ, langPath, static_cast<DWORD>(std::strlen(langPath) + 1)),
            ERROR_SUCCESS);
  const ULONG before = setCount();
  udtSampleSelectOptions s{SMPSEL_KENNARD_STONE, 2, 0, 0, 0};
  EXPECT_FALSE(qemSelectBestSamples(name(kFullDataName).get(), &s, 0, false));
  std::string source, text;
  ULONG severity = 0;
  // The severity is read first, because TakeError removes the error it belongs to.
  err_GetSeverity(err_IsError(), severity);
  EXPECT_EQ(testkit::TakeError(&source, &text), 20000u);
  EXPECT_EQ(severity, 2u);
  EXPECT_EQ(source, "qemSelectBestSamples");
  EXPECT_EQ(text, "Cannot get the RankSamples interface.");
  udtVariableSelectOptions v{VARSEL_STD_DEV_RANK, 1, 0, 0, 0};
  EXPECT_FALSE(qemSelectBestVariables(name(kFullDataName).get(), &v, false, 0));
  err_GetSeverity(err_IsError(), severity);
  EXPECT_EQ(testkit::TakeError(&source, &text), 20000u);
  EXPECT_EQ(severity, 2u);
  EXPECT_EQ(text, "Cannot get the RankVariables interface.");
  // Neither failed command may leave a set behind or end the program.
  EXPECT_EQ(setCount(), before);
  EXPECT_TRUE(exits().empty());
}

TEST_F(BestSelectionTest, FisherWeightsThatRunOutShowHowManyWereSelected) {
  // Nine free integer columns that differ between the classes; columns 10 to 14 are sums of
  // them, so nine picks explain everything.
  makeTable(14, 1, 20, [](ULONG col, ULONG r) {
    // Column 15 is the class column and alternates between 1 and 2 by sample.
    if (col == 15) return r % 2 ? 1.0f : 2.0f;
    auto free = [r](ULONG k) { return static_cast<float>((r * (k + 3)) % 7 + (r == k ? 5 : 0) + (r % 2 ? k % 3 : 0)); };
    if (col <= 9) return free(col);
    float sum = 0;
    // Column 10 sums free columns 1 and 2, and column 14 sums 1 to 6, so none of these five adds
    // anything new once the nine are picked.
    for (ULONG k = 1; k <= col - 8; ++k) sum += free(k);
    return sum;
  });
  udtVariableSelectOptions o{VARSEL_FISHER_WEIGHT, 12, 0, 0, 0};
  ASSERT_TRUE(qemSelectBestVariables(name(kFullDataName).get(), &o, false, 1));
  ASSERT_EQ(boxesShown(), 1u);
  EXPECT_EQ(lastBox().text, "Only 9 of 12 requested variables were selected.");
  EXPECT_EQ(lastBox().caption, qemLangStr(10105));
  EXPECT_EQ(styleOf(lastBox()), 48u);
  const std::string className = qemGetMainVarNames()->Ref(qemGetMainVarNames()->GetBaseIndex() + 14);
  // The name keeps the 12 that were asked for, although 9 were found; the class part is the name
  // the table gave its fifteenth column.
  const std::string setName = std::string("Full Data [FW-12-") + className + "]";
  ASSERT_NE(qemXSMFind(setName.c_str()), nullptr) << setName;
  // 14 X columns less 9 picks.
  EXPECT_EQ(leftOut(setName.c_str(), true).size(), 5u);
}

TEST_F(BestSelectionTest, AFailedRankingIsDescribedAndMakesNoSet) {
  // Every sample gets class 1, and Fisher weights need more than one class to compare, so the
  // ranking must fail.
  makeTable(3, 1, 8, [](ULONG col, ULONG r) { return col == 4 ? 1.0f : seeded(col, r); });
  const ULONG before = setCount();
  udtVariableSelectOptions o{VARSEL_FISHER_WEIGHT, 2, 0, 0, 0};
  EXPECT_FALSE(qemSelectBestVariables(name(kFullDataName).get(), &o, false, 1));
  std::string text;
  testkit::TakeError(nullptr, &text);
  EXPECT_NE(text.find("The number of classes"), std::string::npos) << text;
  EXPECT_EQ(setCount(), before);
  // An unknown set name is refused as well.
  EXPECT_FALSE(qemSelectBestVariables(name("No Such Set").get(), &o, false, 1));
}

TEST_F(BestSelectionTest, SlatzWithUniquePairsDropsARatioSharingAPartWithOneRankedBefore) {
  makeTable(4, 0, 6, seeded);
  MvNames* names = qemGetMainVarNames();
  const char* texts[] = {"a/b", "b/c", "x", "d"};
  for (ULONG i = 0; i < 4; ++i) names->Set(names->GetBaseIndex() + i, texts[i]);
  // A near threshold of 0 leaves no near pairs: the ranking is 4, 3, 2, 1, and a/b shares b
  // with b/c ranked before it.
  udtVariableSelectOptions o{VARSEL_SLATZ, 4, 0, 0, 0};
  // The two option fields carry the bits of a float, so the bytes are copied; an assignment would
  // convert the value 0.5 to a whole number.
  const float hi = 0.5f, lo = 0.0f;
  std::memcpy(&o.slatzHi, &hi, 4);
  std::memcpy(&o.slatzLo, &lo, 4);
  // A copy taken before the call shows afterwards that the command did not alter the caller's
  // options.
  const udtVariableSelectOptions asked = o;
  ASSERT_TRUE(qemSelectBestVariables(name(kFullDataName).get(), &o, true, 0));
  EXPECT_EQ(std::memcmp(&o, &asked, sizeof o), 0);
  // Columns 4, 3 and 2 are kept in ranking order, then column 1 is dropped for sharing b with
  // column 2.
  EXPECT_EQ(leftOut("Full Data [Slatz-4]", true), (Rows{1}));
  ASSERT_TRUE(qemSelectBestVariables(name(kFullDataName).get(), &o, false, 0));
  // Without unique pairs all four columns stay. The description is the same as before, so the name
  // is taken and the new set gets the suffix -2.
  EXPECT_EQ(leftOut("Full Data [Slatz-4]-2", true), (Rows{}));
  o.number = 2;
  ASSERT_TRUE(qemSelectBestVariables(name(kFullDataName).get(), &o, false, 0));
  // Two picks from the ranking 4, 3, 2, 1 are columns 4 and 3, which leaves out 1 and 2.
  EXPECT_EQ(leftOut("Full Data [Slatz-2]", true), (Rows{1, 2}));
}

}  // namespace
