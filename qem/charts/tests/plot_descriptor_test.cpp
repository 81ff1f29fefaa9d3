/*
 * Checks how a PlotDescriptor builds its window title, copies itself, compares itself with another
 * and brings stale contents up to date. The fixture makes one set, S1, and results recorded under
 * it; a descriptor points at a result's data child, and the title takes the result's name from the
 * root above that child. Each descriptor is referenced when made and released in TearDown before
 * the base fixture goes.
 */
#include "qem/charts/plot_descriptor.h"

#include <gtest/gtest.h>

#include <string>

#include "grafon/plot/ref_line_table.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/tests/table_fixture.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/vector.h"

namespace {

class PlotDescriptorTest : public qemtest::TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    makeTable(2, 0, 1, 3);
    set = makeSet("S1", {}, {});
  }
  void TearDown() override {
    for (PlotDescriptor* p : made)
      if (p) p->Release();
    TableFixture::TearDown();
  }
  // A registered result root of the set with a data child; answers the child.
  Datum* makeResult(const char* name) {
    Datum* root = new Datum(new Vector(2, 0), name);
    MvName* n = new MvName(name, 0);
    n->AddRef();
    EXPECT_NE(qemDSMAdd(root, root->GetData(), n), kNoHandle);
    n->Release();
    // The root has to be registered first, since the set records it by handle. The root carries
    // the name used in titles, while the child that descriptors point at is called Scores in every
    // result.
    EXPECT_TRUE(qemXSMAddAlgResultRoot(set, root->GetHandle()));
    return root->Add(new Vector(3, 0), "Scores");
  }
  PlotDescriptor* make(ULONG xcl, ULONG viewClass) {
    PlotDescriptor* p = new PlotDescriptor(xcl);
    // Balances the Release in TearDown, so a descriptor lives to the end of its test.
    p->AddRef();
    ViewInfo* view = new ViewInfo(viewClass);
    p->SetViewInfo(view);
    made.push_back(p);
    return p;
  }
  static std::string title(PlotDescriptor* p) {
    // The caller gets a reference to the title and must release it, so the text is copied out
    // first. A null title becomes a marker that can be compared and printed.
    MvName* t = p->GenPlotWindowTitle();
    if (!t) return "<null>";
    std::string text = t->Text();
    t->Release();
    return text;
  }
  ULONG set = kNoHandle;
  std::vector<PlotDescriptor*> made;
};

TEST_F(PlotDescriptorTest, AUserChartIsTitledByTheUser) {
  PlotDescriptor* chart = make(kNoHandle, 1);
  // Dataless here means no set, class 1 and no data handle, all at once.
  ASSERT_TRUE(chart->isDataless());
  EXPECT_EQ(chart->GetPlotDataDatumRootHandle(), kNoHandle);
  EXPECT_EQ(title(chart), "User chart, not yet titled");
  chart->SetUserChartTitle("Mine");
  // A null title is ignored, so the earlier one stays.
  chart->SetUserChartTitle(nullptr);
  EXPECT_EQ(title(chart), "Mine");
  // Any of the three makes a descriptor one with data.
  EXPECT_FALSE(make(set, 1)->isDataless());
  EXPECT_FALSE(make(kNoHandle, 2)->isDataless());
  PlotDescriptor* withData = make(kNoHandle, 1);
  withData->SetDataHandle(makeResult("R")->GetHandle());
  EXPECT_FALSE(withData->isDataless());
}

TEST_F(PlotDescriptorTest, TitlesJoinSetResultAndPartsTwoThreeOne) {
  Datum* scores = makeResult("PCA1");
  PlotDescriptor* plot = make(set, 2);
  plot->SetDataHandle(scores->GetHandle());
  // The result name is filled in as a side effect of building the title. It has its placeholder
  // before the next line and the real name after it, so the order of these checks matters.
  EXPECT_STREQ(plot->GetResultName(), "NotInitialized");
  EXPECT_EQ(title(plot), "S1:PCA1");
  EXPECT_STREQ(plot->GetResultName(), "PCA1");
  // The data handle names the child; the root handle is found by going up to its parent.
  EXPECT_EQ(plot->GetPlotDataDatumRootHandle(), scores->GetParent()->GetHandle());
  plot->SetNameParts("p1", "p2", "p3");
  EXPECT_EQ(title(plot), "S1:PCA1:p2:p3:p1");
  plot->SetNameParts(nullptr, "", nullptr);
  EXPECT_EQ(title(plot), "S1:PCA1:p3:p1") << "null parts stay, empty ones are left out";

  PlotDescriptor* original = make(set, 2);
  original->SetDataHandle(scores->GetHandle());
  // With this mark the title stops at the set name, even though the data handle would lead to
  // PCA1.
  original->GetViewInfo()->OriginalDataMark();
  EXPECT_EQ(title(original), "S1");
  EXPECT_EQ(title(make(set, 2)), "S1") << "no data node";
}

TEST_F(PlotDescriptorTest, NoTitleWithoutASetNameOrAResultRoot) {
  PlotDescriptor* orphan = make(set + 1000, 2);
  EXPECT_EQ(title(orphan), "<null>");
  PlotDescriptor* gone = make(set, 2);
  // A handle that leads to no node gives no title at all. Having no handle is different: the title
  // is then the set name alone, as the previous test shows.
  gone->SetDataHandle(0x7FFF0000u);
  EXPECT_EQ(title(gone), "<null>");

  Datum* scores = makeResult("PCA1");
  PlotDescriptor* a = make(set, 2);
  PlotDescriptor* b = make(set, 2);
  a->SetDataHandle(scores->GetHandle());
  b->SetDataHandle(scores->GetHandle());
  // Two separate descriptors are congruent when their generated titles match. One differing name
  // part is enough to part them.
  EXPECT_TRUE(a->isCongruent(b));
  b->SetNameParts("other", nullptr, nullptr);
  EXPECT_FALSE(a->isCongruent(b));
  EXPECT_FALSE(a->isCongruent(orphan));
  EXPECT_FALSE(orphan->isCongruent(orphan)) << "a null title is congruent with nothing";
  EXPECT_FALSE(a->isCongruent(nullptr));
}

TEST_F(PlotDescriptorTest, LongTextsAreCutAtTheirField) {
  const std::string longText(300, 'n');
  // The node keeps its 200 characters; only the descriptor's copy of the name is cut.
  Datum* scores = makeResult(std::string(200, 'r').c_str());
  PlotDescriptor* plot = make(set, 2);
  plot->SetDataHandle(scores->GetHandle());
  plot->SetNameParts(longText.c_str(), longText.c_str(), longText.c_str());
  for (ULONG n = 0; n < 3; ++n) EXPECT_EQ(std::string(plot->GetNamePart(n)), longText.substr(0, 127)) << n;
  std::string t = title(plot);
  EXPECT_EQ(std::string(plot->GetResultName()), std::string(127, 'r'));
  // The limit applies to each field and not to the joined title, which here has 3 + 4 * 127 + 3 =
  // 514 characters.
  EXPECT_EQ(t, "S1:" + std::string(127, 'r') + ":" + longText.substr(0, 127) + ":" + longText.substr(0, 127) + ":" +
                   longText.substr(0, 127));
  PlotDescriptor* chart = make(kNoHandle, 1);
  chart->SetUserChartTitle(longText.c_str());
  EXPECT_EQ(title(chart), longText.substr(0, 127));
}

TEST_F(PlotDescriptorTest, SelectionSlotsAndInvalidationIds) {
  PlotDescriptor* plot = make(set, 2);
  plot->SetSelectionID("Sample", 0);
  plot->SetSelectionID("Variable", 1);
  // Writing folds an unknown type into the third slot, but reading does not: type 7 is found at
  // index 2, while indexes 3 and 7 answer null.
  plot->SetSelectionID("x", 7);
  EXPECT_STREQ(plot->GetSelectionID(2)->Text(), "x") << "any other type writes the third slot";
  EXPECT_EQ(plot->GetSelectionID(3), nullptr);
  EXPECT_EQ(plot->GetSelectionID(7), nullptr);
  MvName* own = new MvName("none", 0);
  plot->SetSelectionID(own, 1);
  // The descriptor holds the only reference by now, so releasing the old name before taking the
  // new one would delete the very name being set.
  plot->SetSelectionID(own, 1);
  EXPECT_EQ(plot->GetSelectionID(1), own) << "the same name again stays alive";
  EXPECT_STREQ(plot->GetSelectionID(0)->Text(), "Sample");

  InvID* zero = new InvID(5);
  InvID* other = new InvID(6);
  // Unlike the selection slots, these fold on reading too: the id stored as type 1 also answers
  // for type 2.
  plot->SetInvalidateID(zero, 0);
  plot->SetInvalidateID(other, 1);
  EXPECT_EQ(plot->GetInvalidateID(0), zero);
  EXPECT_EQ(plot->GetInvalidateID(1), other);
  EXPECT_EQ(plot->GetInvalidateID(2), other) << "every non-zero type shares one slot";
  // Replaces handle 5 by 50 in the ids that hold 5, so the id holding 6 keeps its value.
  plot->UpdateInvalidateID(5, 50);
  EXPECT_EQ(zero->GetHandle(), 50u);
  EXPECT_EQ(other->GetHandle(), 6u) << "only ids naming the old handle move";
  EXPECT_EQ(plot->GetAlgResRootNameRef(), 0u);
}

TEST_F(PlotDescriptorTest, ACopySharesTheIdsAndRenewsTheSettingsAndInvalidations) {
  Datum* scores = makeResult("PCA1");
  PlotDescriptor* plot = make(set, 2);
  plot->SetDataHandle(scores->GetHandle());
  plot->SetViewID(4);
  plot->SetPlotDisplayName("Scores");
  plot->SetBitmapID("OM_MATRIX");
  plot->SetNameParts("p1", "p2", "p3");
  plot->SetSelectionID("Sample", 0);
  plot->SetSelectionID("Variable", 1);
  MvName* info = new MvName("info", 0);
  plot->SetInfoBoxID(info);
  plot->SetRefLines(new RefLineTable);
  MvNames* names = new MvNames(2, 1);
  // The test keeps its own reference, because the names are shared by the original's id and the
  // copy's and are compared after the copy is made.
  names->AddRef();
  InvID* inv = new InvID(names, scores->GetHandle());
  plot->SetInvalidateID(inv, 0);
  plot->GetViewInfo()->NamesTypeXSet(LNT_Samples);
  // Done before copying, so that the check further down shows the stale state travelling with the
  // copy.
  plot->InvalidateContents();

  PlotDescriptor* copy = new PlotDescriptor(*plot);
  copy->AddRef();
  made.push_back(copy);
  ASSERT_NE(copy->GetViewInfo(), nullptr);
  // The copy gets a view info of its own with the same values, so later changes to one plot's
  // settings do not reach the other.
  EXPECT_NE(copy->GetViewInfo(), plot->GetViewInfo());
  EXPECT_EQ(copy->GetViewClass(), 2u);
  EXPECT_EQ(copy->GetViewInfo()->NamesTypeX(), ULONG(LNT_Samples));
  EXPECT_EQ(copy->GetSelectionID(0), plot->GetSelectionID(0));
  EXPECT_EQ(copy->GetSelectionID(1), plot->GetSelectionID(1));
  EXPECT_EQ(copy->GetInfoBoxID(), info);
  EXPECT_EQ(copy->GetRefLines(), plot->GetRefLines());
  ASSERT_NE(copy->GetInvalidateID(0), nullptr);
  EXPECT_NE(copy->GetInvalidateID(0), inv);
  EXPECT_EQ(copy->GetInvalidateID(0)->GetNames(), names);
  EXPECT_EQ(copy->GetInvalidateID(0)->GetHandle(), scores->GetHandle());
  EXPECT_EQ(copy->GetInvalidateID(1), nullptr);
  // Display name and bitmap id are not carried over. The two name getters then differ: one answers
  // null, the other an empty text.
  EXPECT_EQ(copy->GetPlotDisplayName(), nullptr);
  EXPECT_STREQ(copy->GetDisplayName(), "");
  EXPECT_EQ(copy->GetBitmapID(), nullptr);
  EXPECT_EQ(copy->GetViewID(), 4u);
  EXPECT_EQ(copy->GetExclude(), set);
  EXPECT_FALSE(copy->areContentsValid());
  EXPECT_EQ(title(copy), "S1:PCA1:p2:p3:p1");
  // Follows from the copy having its own InvID objects: moving its handle to 77 must leave the
  // original's where it was.
  copy->UpdateInvalidateID(scores->GetHandle(), 77);
  EXPECT_EQ(copy->GetInvalidateID(0)->GetHandle(), 77u);
  EXPECT_EQ(inv->GetHandle(), scores->GetHandle()) << "the original's id is its own";
  names->Release();
}

TEST_F(PlotDescriptorTest, AnExpressionThatYieldsNothingLeavesTheContentsInvalid) {
  MvName* alg = new MvName("NoSuchAlgorithm", 0);
  alg->AddRef();
  AlgResultID* id = new AlgResultID(alg, kNoHandle, set);
  // Held by the test as well, so the id and the algorithm name outlive the expression when it is
  // removed below.
  id->AddRef();
  Expression* expression = new Expression("BuildScores", id, 1, 0);
  PlotDescriptor* plot = new PlotDescriptor(set);
  plot->AddRef();
  made.push_back(plot);
  plot->SetPlotDisplayName("Scores");
  plot->SetPDExpression(expression);
  // Setting an expression does not make the contents stale. Without the InvalidateContents call
  // next, the failing evaluation would not be tested.
  EXPECT_TRUE(plot->areContentsValid());
  plot->InvalidateContents();
  EXPECT_FALSE(plot->ValidateContents());
  EXPECT_FALSE(plot->areContentsValid());
  EXPECT_NE(logText().find("NULL pVI & PD exp eval for Scores"), std::string::npos) << logText();

  // Having a view info does not help while the expression still yields nothing.
  plot->SetViewInfo(new ViewInfo(2));
  EXPECT_FALSE(plot->ValidateContents()) << "still stale";
  // With no expression left there is nothing to evaluate, so validation succeeds and clears the
  // stale state.
  plot->SetPDExpression(nullptr);
  EXPECT_TRUE(plot->ValidateContents());
  EXPECT_TRUE(plot->areContentsValid());
  id->Release();
  alg->Release();
}

}  // namespace
