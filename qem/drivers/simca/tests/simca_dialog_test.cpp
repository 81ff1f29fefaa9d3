// The SIMCA driver's options: the dialog's twelve controls with the suggested factor count and its
// range, what typed values change, the comparison and copies of options, the information lines,
// the class-variable edits a run survives, the model it makes, and the preferences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/algorithms/counted.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/drivers/simca/tests/simca_run_fixture.h"
#include "qem/models/simca_model.h"
#include "qem/prefs/pref_functions.h"
#include "qem/tests/prefs_fixture.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "velmar/data/mv_names.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/model_statistics.h"

namespace {

using qemtest::SimcaRunFixture;

// Adds to the run fixture a context whose exclusion set cuts class 2 down to three samples, and
// two helpers: one reads a control's text, the other builds the class table that the dialog's
// update calls take.
class SimcaAlgOptionsTest : public SimcaRunFixture {
 protected:
  void SetUp() override {
    SimcaRunFixture::SetUp();
    ASSERT_NE(entry_->GetAlgObjectPtr(), nullptr);
    // Class 2 keeps three of its seven samples.
    std::vector<ULONG> out = rowsOf(2);
    // The set lists what is left out, so the first four of class 2's seven rows go into it and the
    // last three stay in: 7 - 4 = 3.
    out.resize(4);
    three_.hXcl = makeSet("three of 2", {}, out);
  }
  std::string text(ULONG control, AlgContext* context) {
    int enabled = 0;
    DlgCtrlData* d = driver_->GetOptionsDlgCtrlData(control, &enabled, context);
    EXPECT_EQ(enabled, 1) << control;
    std::string t = d ? d->text : "<none>";
    delete d;
    return t;
  }
  // Reads class variable 1 under the exclusion set and returns its class table, or null when there
  // is no such variable. The class vector is released on return; the table is the caller's to
  // release.
  Matrix* classTable(ULONG set) {
    Counted<Vector> classes = Counted<Vector>::Hold(qemGenClassVar(set, 1));
    return classes ? GetSlvClassInfo(classes.get()) : nullptr;
  }
  AlgContext three_;
};

TEST_F(SimcaAlgOptionsTest, TheDialogListsTwelveControlsAndShowsTheOptions) {
  EXPECT_STREQ(driver_->GetOptionsDlgName(), "SIMCA_OPTIONS_DLG");
  ASSERT_EQ(driver_->GetOptionsDlgNumCtrls(), 12u);
  // Twelve pairs laid flat, each a control number followed by a second number, so the loop below
  // reads 24 entries for the 12 controls counted above.
  const ULONG expected[24] = {300, 1, 301, 1, 302, 8, 303, 1, 304, 2, 305, 1,
                              306, 1, 307, 8, 308, 1, 309, 2, 310, 1, 311, 4};
  const ULONG* list = driver_->GetOptionsDlgCtrlList();
  for (ULONG k = 0; k < 24; ++k) EXPECT_EQ(list[k], expected[k]) << k;
  // These controls get no data from the driver, and 312, just past the end of the list, is
  // answered the same way. The helper still expects each of them to be reported as enabled.
  for (ULONG control : {300u, 301u, 303u, 306u, 308u, 312u}) EXPECT_EQ(text(control, &three_), "<none>") << control;

  SIMCAOptions* o = driver_->Current();
  ASSERT_NE(o, nullptr);
  // The controls are filled from the driver's current options, so changing that object is enough
  // here and no run is needed.
  o->SetScope(SCOPE_GLOBAL);
  o->SetCalibTransfer(1);
  int enabled = 0;
  DlgCtrlData* scaling = driver_->GetOptionsDlgCtrlData(302, &enabled, &three_);
  ASSERT_NE(scaling, nullptr);
  EXPECT_EQ(scaling->items.size(), 6u);
  // The list's selected index is the enum value itself, so the order of the six items must follow
  // SCALING; the scope list below works the same way, with 1 for SCOPE_GLOBAL.
  EXPECT_EQ(scaling->selected, LONG(o->GetScaling()));
  delete scaling;
  DlgCtrlData* scope = driver_->GetOptionsDlgCtrlData(307, &enabled, &three_);
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->items.size(), 2u);
  EXPECT_EQ(scope->selected, 1);
  delete scope;
  DlgCtrlData* transfer = driver_->GetOptionsDlgCtrlData(311, &enabled, &three_);
  ASSERT_NE(transfer, nullptr);
  EXPECT_EQ(transfer->check, 1u);
  delete transfer;
  EXPECT_EQ(text(310, &three_), "(0.00 - 1.00)");
  // A threshold outside (0.0001, 0.9999) shows as the default.
  for (float p : {0.0f, 1.0f, 0.00005f}) {
    o->SetModPro(p);
    EXPECT_EQ(text(309, &three_), "0.9500") << p;
  }
  // 0.9 lies inside the accepted range, so it is shown as it stands, with four decimals.
  o->SetModPro(0.9f);
  EXPECT_EQ(text(309, &three_), "0.9000");
}

// The smallest class of 3 among five X variables: 3 factors (1-3) without preprocessing, 2 (1-2)
// with mean-centring; without an exclusion set the options' own count and "(0-0)".
TEST_F(SimcaAlgOptionsTest, TheFactorFieldSuggestsFromTheSmallestClassAndTheCentring) {
  SIMCAOptions* o = driver_->Current();
  // Seven is neither of the suggested counts, so a suggestion written back into the options, or
  // the option shown in place of a suggestion, would be noticed.
  o->SetComponents(7);
  struct Case {
    SCALING scaling;
    const char *shown, *range;
  };
  // Centring costs one degree of freedom: three samples and five variables allow min(3, 5) = 3
  // factors as they are, but min(3 - 1, 5) = 2 once the mean is removed.
  for (const Case& c : {Case{SCALING_NONE, "3", "(1-3)"}, Case{SCALING_MEAN_CENTER, "2", "(1-2)"}}) {
    o->SetScaling(c.scaling);
    EXPECT_EQ(text(304, &three_), c.shown) << int(c.scaling);
    EXPECT_EQ(text(305, &three_), c.range) << int(c.scaling);
    EXPECT_EQ(o->GetComponents(), 7u) << "showing a suggestion does not change the option";
  }
  AlgContext none;
  EXPECT_EQ(text(304, &none), "7");
  EXPECT_EQ(text(305, &none), "(0-0)");

  // Only a change of the preprocessing updates the field and its range.
  Counted<Matrix> info = Counted<Matrix>::Hold(classTable(three_.hXcl));
  ASSERT_TRUE(info);
  o->SetScaling(SCALING_NONE);
  DlgCtrlData field, range;
  // A marker that the driver would not produce, so a control left alone can be told from one
  // rewritten with the same value.
  field.text = range.text = "unchanged";
  // The third argument is the control that changed. A change of 304 itself or of 309, the
  // threshold, leaves the texts alone; 302, the preprocessing, rewrites them in the calls further
  // down.
  driver_->UpdateOptionsDlgCtrlData(304, &field, 304, 0, nullptr, 25, 5, info.get());
  driver_->UpdateOptionsDlgCtrlData(305, &range, 309, 0, nullptr, 25, 5, info.get());
  EXPECT_EQ(field.text, "unchanged");
  EXPECT_EQ(range.text, "unchanged");
  driver_->UpdateOptionsDlgCtrlData(304, &field, 302, 0, nullptr, 25, 5, info.get());
  driver_->UpdateOptionsDlgCtrlData(305, &range, 302, 0, nullptr, 25, 5, info.get());
  EXPECT_EQ(field.text, "3");
  EXPECT_EQ(range.text, "(1-3)");
  // The last number is the count of X variables. At 0 the upper end is min(3, 0) = 0, and the
  // lower end drops to 0 with it instead of staying at 1.
  driver_->UpdateOptionsDlgCtrlData(305, &range, 302, 0, nullptr, 25, 0, info.get());
  EXPECT_EQ(range.text, "(0-0)") << "no X variables";
}

TEST_F(SimcaAlgOptionsTest, TypedValuesChangeTheOptionsOnlyWhenTheyReadWell) {
  SIMCAOptions* o = driver_->Current();
  // One object serves all the calls, since each kind of control reads its own field: text for 304
  // and 309, selected for the lists 302 and 307, check for 311.
  DlgCtrlData d;
  struct Case {
    ULONG control;
    const char* typed;
    bool taken;
  };
  // 255 is the largest count a byte holds; 300 would wrap to 300 - 256 = 44. The order matters for
  // the threshold: the refused "x" comes after 0.99, so finding 0.99 afterwards shows that a
  // refusal leaves the option untouched.
  for (const Case& c : {Case{304, "12", true}, Case{304, "abc", false}, Case{304, "300", false},
                        Case{304, "255", true}, Case{309, "0.99", true}, Case{309, "x", false}}) {
    d.text = c.typed;
    EXPECT_EQ(driver_->SetOptionsDlgCtrlData(c.control, &d), c.taken) << c.typed;
  }
  EXPECT_EQ(o->GetComponents(), 255u) << "300 would be kept as 44: refused";
  EXPECT_FLOAT_EQ(o->GetModPro(), 0.99f);
  d.selected = 4;
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(302, &d));
  EXPECT_EQ(o->GetScaling(), SCALING(4));
  d.selected = 1;
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(307, &d));
  EXPECT_EQ(o->GetScope(), SCOPE_GLOBAL);
  d.check = 1;
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(311, &d));
  EXPECT_EQ(o->GetCalibTransfer(), 1u);
  d.check = 0;
  // Clearing the box also returns true: the result says that the value was accepted, not that it
  // is nonzero.
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(311, &d));
  EXPECT_EQ(o->GetCalibTransfer(), 0u);
  // 305 only displays the range, so it accepts no value.
  EXPECT_FALSE(driver_->SetOptionsDlgCtrlData(305, &d));
}

TEST_F(SimcaAlgOptionsTest, OptionsCompareWithTheRunTheyMade) {
  AlgResultID* id = run(all_, SCALING_AUTOSCALE, 2, SCOPE_LOCAL);
  ASSERT_NE(id, nullptr);
  Datum* root = id->GetAlgResRootDatum();
  SIMCAOptions* same = options(SCALING_AUTOSCALE, 2, SCOPE_LOCAL, 0);
  EXPECT_EQ(entry_->CompareOptions(same, root), 1u);
  struct Change {
    const char* what;
    void (*apply)(SIMCAOptions*);
  };
  // Each round starts from options equal to the run's and changes one field, so a 0 can come only
  // from that field. The lambdas capture nothing, which lets them convert to the plain function
  // pointer in Change.
  for (const Change& c : {Change{"scaling", [](SIMCAOptions* o) { o->SetScaling(SCALING_MEAN_CENTER); }},
                          Change{"scope", [](SIMCAOptions* o) { o->SetScope(SCOPE_GLOBAL); }},
                          Change{"factors", [](SIMCAOptions* o) { o->SetComponents(3); }},
                          Change{"threshold", [](SIMCAOptions* o) { o->SetModPro(0.95001f); }},
                          Change{"transfer", [](SIMCAOptions* o) { o->SetCalibTransfer(1); }}}) {
    SIMCAOptions* other = options(SCALING_AUTOSCALE, 2, SCOPE_LOCAL, 0);
    c.apply(other);
    EXPECT_EQ(entry_->CompareOptions(other, root), 0u) << c.what;
    other->Release();
  }
  // This is the object that matched before, so only the table's state can turn the answer. It must
  // stay after the loop, or the zeros there would prove nothing about the changed fields.
  table()->SetActiveClass(0);
  EXPECT_EQ(entry_->CompareOptions(same, root), 0u) << "another active class variable";
  same->Release();

  auto* copy = dynamic_cast<SIMCAOptions*>(driver_->CopyOptions(true));
  ASSERT_NE(copy, nullptr);
  copy->AddRef();
  // The count the run above was made with.
  EXPECT_EQ(copy->GetComponents(), 2u);
  EXPECT_FLOAT_EQ(copy->GetPredProbLimit(), 0.95f) << "from the prediction preferences";
  ASSERT_NE(copy->GetAdjustMaskName(), nullptr);
  EXPECT_STREQ(copy->GetAdjustMaskName()->Text(), "Mask");
  copy->Release();
}

TEST_F(SimcaAlgOptionsTest, TheInformationLinesOfARun) {
  AlgResultID* id = run(all_, SCALING_AUTOSCALE, 2, SCOPE_GLOBAL);
  ASSERT_NE(id, nullptr);
  MvNames* lines = entry_->GetAlgInfo(id);
  ASSERT_NE(lines, nullptr);
  std::vector<std::string> texts;
  // Names are counted from the list's own base index, not from 0. The texts are copied so that the
  // list can be released before the checks.
  for (ULONG k = 0; k < lines->Size(); ++k) texts.push_back(lines->Ref(lines->GetBaseIndex() + k));
  lines->Release();
  // Each line is a label and its value; the title's value is the empty line.
  const char* labels[] = {"SIMCA", "# of Included Samples:", "# of Included X vars:", "Class Variable:",
                          "Preprocessing:", "Scope:", "Maximum factors:", "Optimal factors:", "Prob. threshold:",
                          "Calib Transfer:"};
  ASSERT_GE(texts.size(), 10u);
  EXPECT_EQ(texts[0].size(), 43u) << "the title centred in 43";
  // Centring puts (43 - 5) / 2 = 19 blanks before the five letters of the title.
  EXPECT_EQ(texts[0].find("SIMCA"), 19u);
  // Searching backwards from position 0 can match only there, so this tests for a prefix. The loop
  // skips the title, which begins with blanks.
  for (ULONG k = 1; k < 10; ++k) EXPECT_EQ(texts[k].rfind(labels[k], 0), 0u) << texts[k];
  EXPECT_NE(texts[5].find("Global"), std::string::npos);
  EXPECT_NE(texts[6].find("2"), std::string::npos);
  std::string all;
  for (const std::string& t : texts) all += t + "|";
  // The class column comes right after the X columns, so its name is kVars places past the first.
  EXPECT_NE(all.find(table()->GetVarNames()->Ref(table()->GetVarNames()->GetBaseIndex() + kVars)),
            std::string::npos)
      << "the class variable's name: " << all;
  EXPECT_EQ(all.find("Predict"), std::string::npos);
  auto* info = item<MvName>(id, "INFO");
  ASSERT_NE(info, nullptr);
  EXPECT_NE(std::string(info->Text()).find("SIMCA"), std::string::npos) << "composed at the commit";
}

// A run reads the class values of its included samples: editing one invalidates it, an excluded
// sample's does not; class-variable edits after its own keep it.
TEST_F(SimcaAlgOptionsTest, ClassEditsInvalidateOnlyThroughIncludedSamples) {
  const ULONG excluded = rowsOf(1).back();
  AlgResultID* id = run(makeSet("one out", {}, {excluded}), SCALING_MEAN_CENTER, 2, SCOPE_LOCAL);
  ASSERT_NE(id, nullptr);
  Datum* root = id->GetAlgResRootDatum();
  // Any sample other than the excluded one will do: row 1, or row 2 if row 1 is the one left out.
  const ULONG included = excluded == 1 ? 2 : 1;
  // A range is given as first column, first row, last column, last row, so 1, excluded, 2,
  // excluded further down means two X cells of one sample.
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(root, kClassColumn, excluded, kClassColumn, excluded), 0u);
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(root, kClassColumn, included, kClassColumn, included), 1u);
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(root, 1, excluded, 2, excluded), 0u) << "X of the excluded sample";
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(root, 2, included, 2, included), 1u);
  // The run used class variable 1. An insertion at 1 would move it, while an insertion or deletion
  // at 2 lies behind it.
  EXPECT_EQ(entry_->AlgResOKWithCVarInsert(root, 1), 0u);
  EXPECT_EQ(entry_->AlgResOKWithCVarInsert(root, 2), 1u);
  EXPECT_EQ(entry_->AlgResOKWithCVarDelete(root, 2), 1u);
  EXPECT_EQ(driver_->GetNumIncludedSamples(id->GetBaseRes()), kSamples - 1);
  EXPECT_EQ(driver_->GetNumIncludedXVars(id->GetBaseRes()), kVars);
  EXPECT_EQ(driver_->GetNumSubModels(id->GetBaseRes()), 3u);
  EXPECT_FLOAT_EQ(driver_->GetPredProbLimit(id), 0.0f) << "a run has no prediction limit";
}

// The chosen count of a class is the frame's; asking for it mirrors it into the class's record.
TEST_F(SimcaAlgOptionsTest, TheChosenCountOfAClassIsMirroredIntoItsRecord) {
  AlgResultID* id = run(all_, SCALING_AUTOSCALE, 3, SCOPE_LOCAL);
  ASSERT_NE(id, nullptr);
  driver_->SetBestI(id, 3, "2");
  // This call has to come before the next check, because it is what copies the chosen count into
  // the record read there. The class is given as text when setting the count but as a number here.
  EXPECT_EQ(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), 2), 3u);
  EXPECT_EQ(driver_->GetClassSubRes(id, 2)->GetThingySetting(), 3u);
  EXPECT_EQ(driver_->GetResultClassVarIndex(id), 1u);
  // Classes count from 1, so 0 and 4 lie just outside the three and give null.
  EXPECT_EQ(driver_->GetClassSubRes(id, 0), nullptr);
  EXPECT_EQ(driver_->GetClassSubRes(id, 4), nullptr);
}

// With no record the driver makes a model that has one of its own; given a record, the new model
// refers to that same object, not to a copy.
TEST_F(SimcaAlgOptionsTest, CreateModelTakesOnlyASimcaRecord) {
  MvName name("m", 0);
  MvModel* model = driver_->CreateModel(&name, nullptr);
  ASSERT_NE(dynamic_cast<SimcaModel*>(model), nullptr);
  model->AddRef();
  ASSERT_NE(dynamic_cast<SimcaModel*>(model)->GetRecord(), nullptr);
  ModelSIMCA* record = dynamic_cast<SimcaModel*>(model)->GetRecord();
  MvModel* again = driver_->CreateModel(&name, record);
  ASSERT_NE(again, nullptr);
  again->AddRef();
  EXPECT_EQ(dynamic_cast<SimcaModel*>(again)->GetRecord(), record);
  again->Release();
  model->Release();
}

class SimcaAlgPrefsTest : public qemtest::PrefsFixture {};

// The order of the steps matters: defaults are read before any preferences exist, then saving
// without options is checked while the section is still empty, and only then are real options
// saved and read back by another driver.
TEST_F(SimcaAlgPrefsTest, DefaultsWithoutPreferencesAndTheSavedOptionsReadBack) {
  {
    SIMCAAlg alg;
    alg.LoadDefaultOptions();
    ASSERT_NE(alg.Current(), nullptr);
    char* log = alg.Current()->GetLogText();
    EXPECT_STREQ(log, "1 factors, Scaling:2, Scope:0, TOC:0, ModPro:0.950000");
    // The log text comes from the library's own heap, so it goes back through i_free and not
    // delete.
    i_free(log);
  }
  UserPref& prefs = makePrefs();
  SIMCAAlg none;
  none.SaveOptionsAsPrefs();
  EXPECT_EQ(qemUserPrefEntryCount("SIMCA_Options"), 0u) << "no options, nothing written";

  SIMCAAlg alg;
  alg.LoadDefaultOptions();
  SIMCAOptions* o = alg.Current();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetScaling(), SCALING_MEAN_CENTER);
  EXPECT_FLOAT_EQ(o->GetModPro(), 0.95f);
  EXPECT_GE(qemUserPrefEntryCount("Prediction Options"), 9u) << "the prediction preferences are made";
  // Scaling, scope, factors, leave-out, threshold and transfer all move away from their defaults
  // here, so the reading at the end cannot pass by falling back to them.
  o->SetScaling(SCALING_AUTOSCALE);
  o->SetScope(SCOPE_GLOBAL);
  o->SetComponents(4);
  o->SetValidation(static_cast<VALIDATING>(2));
  o->SetLeaveOut(3);
  o->SetModPro(0.9f);
  o->SetCalibTransfer(1);
  alg.SaveOptionsAsPrefs();
  ULONG v = 0, lo = 0, hi = 0;
  ASSERT_TRUE(prefs.GetPrefUIntParams("SIMCA_Options", "SIMCA_Components", v, lo, hi));
  EXPECT_EQ(v, 4u);
  EXPECT_EQ(lo, 1u);
  EXPECT_EQ(hi, 100u);
  float p = 0, plo = 0, phi = 0;
  // The limits are stored beside the value, and they are the same 0.0001 and 0.9999 beyond which
  // the dialog shows its default.
  ASSERT_TRUE(prefs.GetPrefFloatParams("SIMCA_Options", "SIMCA_ModPro", p, plo, phi));
  EXPECT_FLOAT_EQ(p, 0.9f);
  EXPECT_FLOAT_EQ(plo, 0.0001f);
  EXPECT_FLOAT_EQ(phi, 0.9999f);

  // A new driver has no options in memory, so what it loads can come only from the saved
  // preferences.
  SIMCAAlg next;
  next.LoadDefaultOptions();
  SIMCAOptions* read = next.Current();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetScaling(), SCALING_AUTOSCALE);
  EXPECT_EQ(read->GetScope(), SCOPE_GLOBAL);
  EXPECT_EQ(read->GetComponents(), 4u);
  EXPECT_EQ(read->GetValidation(), static_cast<VALIDATING>(2));
  EXPECT_EQ(read->GetLeaveOut(), 3u);
  EXPECT_FLOAT_EQ(read->GetModPro(), 0.9f);
  EXPECT_EQ(read->GetCalibTransfer(), 1u);
}

}  // namespace
