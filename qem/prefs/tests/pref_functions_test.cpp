/*
 * Exercises the flat preference functions and the colour sequence, first with no preference object
 * and then with one made by the fixture. The tests rely on a getter storing its default on first
 * use, after which the stored value wins over later defaults. The colour test follows the sequence
 * from buffer to record to preference and back. Several tests end by checking that no error is
 * left posted, so an error that is expected has to be cleared on the way.
 */
#include "qem/prefs/pref_functions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grafon/drawing/font.h"
#include "qem/tests/prefs_fixture.h"
#include "shared/n_string.h"
#include "shared/n_vector_integer.h"
#include "testing/declared_errors.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_names.h"

namespace {

class PrefFunctionsTest : public qemtest::PrefsFixture {};

// The fixture starts without preferences, and the first assertion guards that: with an object
// present the calls below would store entries instead of answering their fallbacks.
TEST_F(PrefFunctionsTest, WithoutPreferencesEachFunctionAnswersItsNothingValue) {
  ASSERT_EQ(qemLibraryState().prefs, nullptr);
  EXPECT_EQ(qemUserPrefFloatGet("S", "k", "1/0/2"), 4294967296.0f);
  EXPECT_EQ(qemUserPrefUIntGet("S", "k", "1/0/2"), 4294967295u);
  // The default is 5 but 0 is expected: the default is not passed back when there is no object.
  EXPECT_EQ(qemUserPrefColRefGet("S", "k", 5), 0u);
  EXPECT_EQ(qemUserPrefEntryCount("S"), 0u);
  // The named chart preference goes through the same number getter, so it answers the same failure
  // value.
  EXPECT_EQ(qemPrefsMaxPlotsShownAfterRun(), 4294967295u);

  Font font;
  COLORREF colour = 0;
  LOGFONTA lf{};
  WINDOWPLACEMENT place{};
  NVectorUInt* seq = nullptr;
  // Kept as a table of names and calls so that one loop can run them and a failure prints the name
  // of the call that broke. A new function with a bool result needs only a new row.
  std::vector<std::pair<const char*, std::function<bool()>>> falses = {
      {"Create", [] { return qemUserPrefCreate("a"); }},
      {"Delete", [] { return qemUserPrefDelete("a"); }},
      {"Load", [] { return qemUserPrefLoad("a"); }},
      {"StrToColLFont", [&] { return qemUserPrefStrToColLFont("1, 2", &colour, &lf); }},
      {"BoolGet", [] { return qemUserPrefBoolGet("S", "k", true); }},
      {"FontGet", [&] { return qemUserPrefFontGet("S", "k", "x", &font); }},
      {"WindPlaceGet", [&] { return qemUserPrefWindPlaceGet("S", "k", &place); }},
      {"BoolSet", [] { return qemUserPrefBoolSet("S", "k", true); }},
      {"ColRefSet", [] { return qemUserPrefColRefSet("S", "k", 1); }},
      {"ColSeqSet", [&] { return qemUserPrefColSeqSet("S", "k", seq); }},
      {"FileListSet", [] { return qemUserPrefFileListSet("S", "k", nullptr, nullptr); }},
      {"FloatSet", [] { return qemUserPrefFloatSet("S", "k", "1/0/2"); }},
      {"FontSet", [] { return qemUserPrefFontSet("S", "k", "x"); }},
      {"StrSet", [] { return qemUserPrefStrSet("S", "k", "x"); }},
      {"UIntSet", [] { return qemUserPrefUIntSet("S", "k", "1/0/2"); }},
      {"WindPlaceSet", [&] { return qemUserPrefWindPlaceSet("S", "k", place); }},
      {"XFormsSet", [] { return qemUserPrefXFormsSet("S", "k", nullptr); }},
      {"CSSave", [] { return qemCSSave(); }},
  };
  for (auto& f : falses) EXPECT_FALSE(f.second()) << f.first;
  std::vector<std::pair<const char*, std::function<const void*()>>> nulls = {
      {"GenActiveName", [] { return qemUserPrefGenActiveName(); }},
      {"GenEntries", [] { return qemUserPrefGenEntries("S"); }},
      {"GenAllSets", [] { return qemUserPrefGenAllSets(); }},
      {"GenFontToStr", [&] { return qemUserPrefGenFontToStr(&font); }},
      {"ColSeqGen", [] { return qemUserPrefColSeqGen("S", "k", nullptr); }},
      {"StrGen", [] { return qemUserPrefStrGen("S", "k", "x"); }},
      {"XFormsGen", [] { return qemUserPrefXFormsGen("S", "k"); }},
      {"AxisLabelForOrientPlots", [] { return qemPrefsAxisLabelForOrientPlots(1); }},
      {"CSGenTranslate", [] { return qemCSGenTranslate(); }},
  };
  for (auto& f : nulls) EXPECT_EQ(f.second(), nullptr) << f.first;
  // Both pointers start as non-null junk, so the null checks below prove that the function
  // overwrote them even though it failed. They must never be dereferenced.
  NStringChar* paths = reinterpret_cast<NStringChar*>(1);
  NVectorUInt* types = reinterpret_cast<NVectorUInt*>(1);
  EXPECT_FALSE(qemUserPrefFileListGen("S", "k", &paths, &types));
  EXPECT_EQ(paths, nullptr);
  EXPECT_EQ(types, nullptr);
  // Being without preferences is an ordinary state, so none of the calls above may post an error.
  EXPECT_EQ(err_IsError(), nullptr);
}

TEST_F(PrefFunctionsTest, TheChartPreferencesKeepTheirFirstValue) {
  UserPref& p = makePrefs();
  // This first read stores "0/0/20", which the parameter check below reads back.
  EXPECT_EQ(qemPrefsMaxPlotsShownAfterRun(), 0u);
  // Starting from 9 makes sure that the zeros come from the call and not from the initial values.
  ULONG v = 9, lo = 9, hi = 9;
  ASSERT_TRUE(p.GetPrefUIntParams("Charts", "MaxNumPlotsShownAfterRun", v, lo, hi));
  EXPECT_EQ(std::vector<ULONG>({v, lo, hi}), std::vector<ULONG>({0, 0, 20}));
  EXPECT_EQ(p.GetPrefSvType(p.GetPrefEntry("Charts", "MaxNumPlotsShownAfterRun")), 49u);
  // A later default of 5 does not replace the stored 0.
  EXPECT_EQ(p.GetPrefUInt("Charts", "MaxNumPlotsShownAfterRun", "5/0/20"), 0u);
  EXPECT_EQ(qemPrefsAxisLabelTypeOnDrop(), 1u);
  EXPECT_EQ(qemPrefsPointLabelTypeOnDrop(), 2u);
  EXPECT_EQ(Took(qemPrefsAxisLabelForOrientPlots(1)), "Sample");
  EXPECT_EQ(Took(qemPrefsAxisLabelForOrientPlots(2)), "Variable");
  ULONG count = qemUserPrefEntryCount("Charts");
  // Three number preferences and the two axis labels have been read by now, and each read left one
  // entry.
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(qemPrefsAxisLabelForOrientPlots(3), nullptr);
  EXPECT_EQ(qemUserPrefEntryCount("Charts"), count) << "kind 3 stores nothing";
  EXPECT_EQ(err_IsError(), nullptr);
}

TEST_F(PrefFunctionsTest, TheColourSequenceRoundTripsThroughItsPreference) {
  makePrefs();
  // Making the preference object does not load a sequence; that takes qemCSLoad.
  EXPECT_EQ(qemCSGenTranslate(), nullptr) << "no sequence yet";
  ASSERT_TRUE(qemCSLoad());
  const std::vector<ULONG> defaults = {16512, 255, 65280, 16711935, 16711680, 42495, 8421504};
  ColorBuffer* cs = qemCSGet();
  ASSERT_NE(cs, nullptr);
  // The new buffer starts without a reference of its own, so the count of 1 is the one qemCSSet
  // took.
  EXPECT_EQ(cs->GetRefCount(), 1) << "the library's own reference only";
  std::vector<ULONG> got;
  for (UINT i = 0; i < cs->GetTotal(); ++i) got.push_back((*cs)[i]);
  EXPECT_EQ(got, defaults);
  // With a null default the colours can only come from the store, which proves that qemCSLoad
  // wrote them there.
  NVectorUInt* stored = qemUserPrefColSeqGen("Colors", "Color Sequence", nullptr);
  err_ClearAll(err_IsError());  // the null default is reported as improper
  ASSERT_NE(stored, nullptr);
  std::vector<ULONG> inStore;
  for (ULONG i = 0; i < stored->DimensionSize(0); ++i) inStore.push_back(stored->Get(i));
  EXPECT_EQ(inStore, defaults);

  auto* changed = new ColorBuffer(2, 0, 1, 0);
  changed->Add(0x0000FF);
  changed->Add(0x00FF00);
  // The library now holds the only reference, so changed must not be used once qemCSDestroy has
  // run.
  qemCSSet(changed);
  ASSERT_TRUE(qemCSSave());
  // Dropping the sequence between save and load means the two colours read below must come from
  // the preference.
  qemCSDestroy();
  EXPECT_EQ(qemCSGet(), nullptr);
  ASSERT_TRUE(qemCSLoad());
  NVectorUInt* now = qemCSGenTranslate();
  ASSERT_NE(now, nullptr);
  ASSERT_EQ(now->DimensionSize(0), 2u);
  EXPECT_EQ(now->Get(0), 0x0000FFu);
  EXPECT_EQ(now->Get(1), 0x00FF00u);
  // The translated record is new and was handed to nobody, so the test drops it itself.
  now->ShakeTag();
  EXPECT_EQ(err_IsError(), nullptr);
}

TEST_F(PrefFunctionsTest, SetsAreListedAsNames) {
  UserPref& p = makePrefs();
  // With no set saved the answer is null, not an empty list.
  EXPECT_EQ(qemUserPrefGenAllSets(), nullptr);
  ASSERT_TRUE(p.CreatePrefs("zeta"));
  ASSERT_TRUE(qemUserPrefCreate("my set!"));
  // The blank and the exclamation mark both became underscores, and the active name is the changed
  // one.
  EXPECT_EQ(Took(qemUserPrefGenActiveName()), "my_set_");
  MvNames* names = qemUserPrefGenAllSets();
  ASSERT_NE(names, nullptr);
  // Takes a reference so that the Release below has one to give back and frees the list.
  names->AddRef();
  ASSERT_EQ(names->Size(), 2u);
  // "zeta" was created first, so the order is by name and not by creation.
  EXPECT_STREQ(names->Ref(0), "my_set_");
  EXPECT_STREQ(names->Ref(1), "zeta");
  names->Release();
  EXPECT_FALSE(qemUserPrefCreate(nullptr));
}

}  // namespace
