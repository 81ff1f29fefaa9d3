// The transform panel: its control list, the values it moves, and the actions it asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/ctrl_req_node.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/drivers/xform/xform_alg.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "velmar/containers/list.h"
#include "velmar/data/transform_options.h"

namespace {

// Works on a driver of its own without a registry or a table. Control values go in and out through
// the panel calls, and record() shows what they left in the driver's options.
class XFormAlgDialogTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    // The driver is a member of the fixture and not a heap object, so it holds a reference that is
    // never released.
    driver_.AddRef();
  }
  TransformOptionsTR& record() { return *driver_.Transforms()->GetTransformOptionsTR(); }
  void select(std::vector<ULONG> methods) { ASSERT_TRUE(record().SetUsedMethods(ULONG(methods.size()), methods.data())); }
  std::vector<std::string> items(ULONG control) {
    int enabled = 0;
    // The returned data belongs to the caller, so the list is copied out before the delete. A null
    // gives an empty list, and a disabled control fails the test here.
    DlgCtrlData* d = driver_.GetOptionsDlgCtrlData(control, &enabled, nullptr);
    EXPECT_EQ(enabled, 1);
    std::vector<std::string> out = d ? d->items : std::vector<std::string>{};
    delete d;
    return out;
  }
  bool setText(ULONG control, const char* text) {
    DlgCtrlData d;
    d.text = text;
    // True means that the control took the entry, not that the text was a number: "abc" is
    // accepted as well, and the failure only appears at the next Run.
    return driver_.SetOptionsDlgCtrlData(control, &d);
  }
  // The one action of a list, which is released.
  static CtrlReqNode taken(List* list) {
    CtrlReqNode node;
    // The node is copied before the list is released, because first points into the list. A null
    // list gives a default node, and more than one action fails the test.
    if (CtrlReqNode* first = FirstCtrlReq(list)) node = *first;
    if (list) {
      EXPECT_LE(list->GetNodeCount(), 1u);
      list->Release();
    }
    return node;
  }

  XFormAlg driver_;
};

TEST_F(XFormAlgDialogTest, TheControlListHoldsFiftyNineControlsInIdOrder) {
  ASSERT_EQ(driver_.GetOptionsDlgNumCtrls(), 59u);
  EXPECT_STREQ(driver_.GetOptionsDlgName(), "XFORM_OPTIONS_DLG");
  const ULONG* list = driver_.GetOptionsDlgCtrlList();
  // The list is flat, with pairs of id and kind: control 351 + k has its id at 2k and its kind at
  // 2k + 1. Control 359 therefore has its kind at index 17.
  for (ULONG k = 0; k < 59; ++k) EXPECT_EQ(list[2 * k], 351 + k);
  const struct {
    ULONG id, kind;
  } spots[] = {{351, 1}, {352, 6}, {354, 6}, {355, 3}, {356, 3}, {357, 9}, {359, 8}, {364, 2}, {374, 5},
               {376, 5}, {381, 4}, {389, 8}, {396, 2}, {398, 4}, {400, 9}, {402, 1}, {405, 9}, {409, 1}};
  for (const auto& s : spots) EXPECT_EQ(list[2 * (s.id - 351) + 1], s.kind) << s.id;
}

TEST_F(XFormAlgDialogTest, WindowPositionsStoreTheirSizesAndBeyondTheListTheFirst) {
  DlgCtrlData d;
  // The list has 18 entries, so 17 is the last valid position and 18 is the first one past the
  // end, which falls back to the first window, 5. Controls 359 and 369 follow the same rule but
  // store into different fields.
  for (auto [position, window] : {std::pair<LONG, ULONG>{0, 5}, {10, 25}, {17, 95}, {18, 5}}) {
    d.selected = position;
    ASSERT_TRUE(driver_.SetOptionsDlgCtrlData(359, &d));
    EXPECT_EQ(record().GetDerivative(), window) << position;
    ASSERT_TRUE(driver_.SetOptionsDlgCtrlData(369, &d));
    EXPECT_EQ(record().GetSmooth(), window) << position;
  }
  // The way back, from a stored window to a position. The steps are uneven, with 25 at position 10
  // but 45 at position 12, so the position has to be looked up in the list and cannot be computed
  // with one step size.
  record().SetSmooth(45);
  int enabled = 0;
  DlgCtrlData* shown = driver_.GetOptionsDlgCtrlData(369, &enabled, nullptr);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->items.size(), 18u);
  EXPECT_EQ(shown->items.front(), "5");
  EXPECT_EQ(shown->items.back(), "95");
  EXPECT_EQ(shown->selected, 12);
  delete shown;
}

TEST_F(XFormAlgDialogTest, TheReservedMethodIsNeverOfferedButAStoredSelectionStillShowsIt) {
  std::vector<std::string> offered = items(352);
  ASSERT_EQ(offered.size(), 13u);
  EXPECT_EQ(offered.front(), "1st Derivative");
  for (const std::string& t : offered) EXPECT_NE(t, "Was Cal Transfer; now reserved");
  select({XFM_SNV, XFM_CalTransfer, XFM_Log10});
  EXPECT_EQ(items(354), (std::vector<std::string>{"SNV", "Was Cal Transfer; now reserved", "Log10"}));
  // Three methods are selected but only two leave the offer, 13 - 2 = 11, because the reserved one
  // was never among the 13.
  EXPECT_EQ(items(352).size(), 11u);

  DlgCtrlData chosen;
  chosen.items = {"Smooth", "Normalize"};
  // Writing the selected list replaces the old selection as a whole. The methods are found by
  // their display texts and keep the order of the list.
  ASSERT_TRUE(driver_.SetOptionsDlgCtrlData(354, &chosen));
  EXPECT_EQ(record().GetArrayIdx(), 2u);
  EXPECT_EQ(record().GetArray(1), ULONG(XFM_Smooth));
  EXPECT_EQ(record().GetArray(2), ULONG(XFM_Normalize));
}

TEST_F(XFormAlgDialogTest, AnUnparsedEntryStopsTheRunUntilANumberIsTypedAgain) {
  AlgContext context;
  // The context is given an option record without methods, so a run that passes the entry checks
  // still ends at the method check. Which error appears therefore tells how far the run got.
  context.TrnOpts_Share(new TransformOptionsTR);  // no method at all
  ASSERT_TRUE(setText(372, "abc"));
  EXPECT_EQ(record().GetNormalize(), 100.0f) << "nothing stored";
  err_Declare("elsewhere", 1, 777, 0);
  EXPECT_EQ(driver_.Run(&context), nullptr);
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), 20700u) << "even though Normalize is not selected";
  EXPECT_EQ(source, "XFormAlg::DoAlgRun");
  // The run declared its error on top of the older 777, which is still there underneath.
  EXPECT_EQ(testkit::TakeError(), 777u);

  // A valid number clears the pending failure of this control, so 20700 does not come back in the
  // next run.
  ASSERT_TRUE(setText(372, "50"));
  EXPECT_EQ(record().GetNormalize(), 50.0f);
  ASSERT_TRUE(setText(364, "x"));
  // This entry is valid and stands between two bad ones, so the run must report exactly two
  // errors. 20701 belongs to control 364 and 20703 to control 377; the latter is declared last and
  // so taken first.
  ASSERT_TRUE(setText(375, "1.5"));
  ASSERT_TRUE(setText(377, "-"));
  EXPECT_EQ(driver_.Run(&context), nullptr);
  EXPECT_EQ(testkit::TakeError(), 20703u) << "newest first";
  EXPECT_EQ(testkit::TakeError(), 20701u);
  EXPECT_EQ(testkit::TakeError(), 0u);

  ASSERT_TRUE(setText(364, "2"));
  ASSERT_TRUE(setText(377, "3"));
  EXPECT_EQ(driver_.Run(&context), nullptr);
  EXPECT_EQ(testkit::TakeError(), 20704u) << "no method";
  EXPECT_EQ(record().GetMultiplyVal(), 2.0f);
  EXPECT_EQ(record().GetSubValue(), 1.5f);
  EXPECT_EQ(record().GetSubVar(), 3u);
}

TEST_F(XFormAlgDialogTest, TextsAreWrittenInTheirFormats) {
  record().SetMultiplyVal(2.5f);
  record().SetNormalize(100.0f);
  record().SetSubValue(-1.0f);
  record().SetWhittakerLam(100000.0f);
  record().SetAlignSmp(4);
  const struct {
    ULONG control;
    const char* text;
  } cases[] = {{364, "2.500000"}, {372, "100.00"}, {375, "-1.0000"}, {406, "1.00e+05"}, {408, "0.0100"}, {403, "4"}};
  for (const auto& c : cases) {
    int enabled = 0;
    DlgCtrlData* d = driver_.GetOptionsDlgCtrlData(c.control, &enabled, nullptr);
    ASSERT_NE(d, nullptr) << c.control;
    EXPECT_EQ(d->text, c.text) << c.control;
    delete d;
  }
  int enabled = 0;
  // Null means only that there is no data. The enabled flag is still set, so a caller must not
  // read null as a disabled control.
  EXPECT_EQ(driver_.GetOptionsDlgCtrlData(355, &enabled, nullptr), nullptr) << "a button has no data";
  EXPECT_EQ(enabled, 1);
}

TEST_F(XFormAlgDialogTest, SelectionsShowTheGroupOfTheMethodAndItsChoice) {
  const auto shown = [&](ULONG control, const char* text) { return taken(driver_.CtrlSelectAction(control, 1, text)); };
  record().SetDivChoice(DIV_SubsetMean);
  CtrlReqNode divide = shown(380, "Subset Mean");
  EXPECT_EQ(divide.kind, ULONG(CRK_ShowFocus));
  EXPECT_EQ(divide.control, 380u);
  EXPECT_EQ(divide.ids, (std::vector<ULONG>{378, 379, 380}));
  record().SetDivChoice(DIV_ValueAtVariable);
  // The choice is read from the record and not from the text, which is empty here. The three
  // controls of the group always come first, followed by those the choice needs: 384 and 383 for a
  // value at a variable, none for the subset mean.
  EXPECT_EQ(shown(380, "").ids, (std::vector<ULONG>{378, 379, 380, 384, 383}));
  record().SetMultChoice(MULT_BySample);
  EXPECT_EQ(shown(362, "").ids, (std::vector<ULONG>{360, 361, 362, 365, 366}));
  record().SetBLChoice(BL_SubtractSample);
  EXPECT_EQ(shown(389, "").ids, (std::vector<ULONG>{387, 388, 389, 393, 392}));

  CtrlReqNode fromAvailable = shown(352, "Whittaker");
  EXPECT_EQ(fromAvailable.kind, ULONG(CRK_ShowClear));
  // For the two method lists the text names the method, and control is the other list, the one to
  // clear. The ids are the method's settings: five for Whittaker, none for SNV.
  EXPECT_EQ(fromAvailable.control, 354u);
  EXPECT_EQ(fromAvailable.ids, (std::vector<ULONG>{405, 406, 407, 408, 409}));
  CtrlReqNode fromSelected = shown(354, "SNV");
  EXPECT_EQ(fromSelected.control, 352u);
  EXPECT_TRUE(fromSelected.ids.empty());

  // An unknown name gives an empty list that still has to be released, while a code or control
  // without any action gives null.
  List* unknown = driver_.CtrlSelectAction(354, 1, "no such method");
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->GetNodeCount(), 0u);
  unknown->Release();
  EXPECT_EQ(driver_.CtrlSelectAction(354, 2, "SNV"), nullptr) << "only a selection change";
  EXPECT_EQ(driver_.CtrlSelectAction(364, 1, ""), nullptr);
}

TEST_F(XFormAlgDialogTest, MoveButtonsAndDoubleClicksMoveMethodsBetweenTheLists) {
  const struct {
    ULONG control, code, kind, from, to;
  } cases[] = {{355, 1, CRK_MoveTo, 352, 354}, {352, 2, CRK_MoveTo, 352, 354}, {356, 1, CRK_MoveBack, 354, 352},
               {354, 2, CRK_MoveBack, 354, 352}};
  for (const auto& c : cases) {
    CtrlReqNode node = taken(driver_.GetOptActions(c.control, c.code));
    EXPECT_EQ(node.kind, c.kind) << c.control;
    EXPECT_EQ(node.control, c.from) << c.control;
    EXPECT_EQ(node.ids, std::vector<ULONG>{c.to}) << c.control;
  }
  // A plain selection in a list moves nothing, and neither does a double-click on a text control.
  EXPECT_EQ(driver_.GetOptActions(352, 1), nullptr);
  EXPECT_EQ(driver_.GetOptActions(372, 2), nullptr);
}

}  // namespace
