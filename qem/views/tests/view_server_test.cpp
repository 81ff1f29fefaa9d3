/*
 * Checks how the two view-server bases turn a verb into a call on the view and what comes back.
 * DoVerb takes the verb and an optional ViewVerbInfo, hands the record's device context or plot to
 * the matching method, and returns that method's answer, or null where there is none. The test
 * views note what reached them in a Calls object that outlives them, so even their destruction can
 * be counted. The last test skips the verbs and asks the base methods directly, with and without a
 * plot.
 */
#include "qem/views/view_server.h"

#include <gtest/gtest.h>

#include "qem/charts/mv_plot.h"
#include "qem/views/tests/test_views.h"
#include "qem/views/view_server_ms.h"

namespace {

using viewtest::Calls;
using viewtest::TestView;
using viewtest::TestViewMS;
using viewtest::ulongOf;

// Only handed through, never drawn on.
MvDC* const kDC = reinterpret_cast<MvDC*>(0x40);
// No object lives at this address. It can be stored and compared but not used, which is why the
// SetRect check further down needs a real plot.
MvPlot* const kPlot = reinterpret_cast<MvPlot*>(0x80);

// Holds one reference to the verb record for the length of a test, so the record outlasts each
// call it is passed to.
struct Record {
  ViewVerbInfo* info = new ViewVerbInfo;
  Record() {
    info->AddRef();
    info->SetMvDC(kDC);
    info->SetPlot(kPlot);
  }
  ~Record() { info->Release(); }
};

TEST(ViewServerDispatch, HandedBackScalingQuestionsAnswerUlongZeroAndTwoQuestionsNothing) {
  Calls calls;
  TestView view(calls);
  for (const char* verb : {"CanDataScale", "CanRangeScale", "CanScaleAllPts", "CanScaleIncPts"})
    EXPECT_EQ(ulongOf(view.DoVerb(verb, nullptr)), 0) << verb;
  EXPECT_EQ(view.DoVerb("CanShowData", nullptr), nullptr);
  EXPECT_EQ(view.DoVerb("GetDataType", nullptr), nullptr);
  // Six verbs give six ids in the order asked: CanShowData is 6 and GetDataType is 99.
  EXPECT_EQ(view.handled, (std::vector<ULONG>{2, 3, 4, 5, 6, 99})) << "the view is asked first";
}

TEST(ViewServerDispatch, DrawDrawsOnceWithTheRecordsDCAndNotAtAllWhilePrinting) {
  Calls calls;
  TestView view(calls);
  Record r;
  EXPECT_EQ(view.DoVerb("draw", r.info), nullptr);
  EXPECT_EQ(calls.draws, 1);
  EXPECT_EQ(calls.lastDC, kDC);
  view.Printing(true);
  // The count stays at 1 while printing and goes to 2 with the first draw after it, so the skipped
  // draw is not made up later.
  EXPECT_EQ(view.DoVerb("Draw", r.info), nullptr);
  EXPECT_EQ(calls.draws, 1);
  view.Printing(false);
  view.DoVerb("Draw", nullptr);
  EXPECT_EQ(calls.draws, 2);
  EXPECT_EQ(calls.lastDC, nullptr) << "no record, no device context";
}

TEST(ViewServerDispatch, RefusedPlotDataGivesTheMarkerAndTheMultiSeriesBaseNeverDoes) {
  Calls calls;
  TestView view(calls);
  EXPECT_EQ(view.DoVerb("SetPlotData", nullptr), nullptr);
  // Makes the view refuse its data, which turns the null answer into a marker object.
  view.plotDataAnswer = false;
  DataType* answer = view.DoVerb("SetPlotData", nullptr);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->GetType(), 26u);
  EXPECT_TRUE(IsTryBaseClass(answer));
  // Nobody holds a reference to the marker, so it is disposed of here.
  answer->Shake();
  TestViewMS ms(calls);
  EXPECT_EQ(ms.DoVerb("SetPlotData", nullptr), nullptr);
}

TEST(ViewServerDispatch, TheRecordReachesInitPlotPrintPreviewAndSetPlot) {
  Calls calls;
  TestView view(calls);
  Record r;
  EXPECT_EQ(ulongOf(view.DoVerb("InitPlot", r.info)), 41);
  EXPECT_EQ(view.DoVerb("Print", r.info), nullptr);
  EXPECT_EQ(view.DoVerb("PrintPreview", r.info), nullptr);
  EXPECT_EQ(view.DoVerb("SetPlot", r.info), nullptr);
  EXPECT_EQ(calls.prints, 1);
  EXPECT_EQ(calls.previews, 1);
  EXPECT_EQ(calls.setPlot, kPlot);
  EXPECT_EQ(view.DoVerb("EditCopyEMF", r.info), nullptr) << "nothing to copy yet, and no answer";
  // A number as a verb asks for a switch to that view, and 0 means that no switch took place.
  EXPECT_EQ(ulongOf(view.DoVerb("4", r.info)), 0) << "no catalogue knows view 4 here";
}

TEST(ViewServerDispatch, DestroyDeletesTheServerOfEitherBase) {
  Calls calls;
  // Both servers must come from new, because the verb deletes them. Neither pointer may be used
  // after its call.
  TestView* view = new TestView(calls);
  EXPECT_EQ(view->DoVerb("Destroy", nullptr), nullptr);
  EXPECT_EQ(calls.destroyed, 1);
  TestViewMS* ms = new TestViewMS(calls);
  EXPECT_EQ(ms->DoVerb("DESTROY", nullptr), nullptr);
  EXPECT_EQ(calls.destroyed, 2);
}

TEST(ViewServerMSDispatch, TheBaseRunsTheCommonVerbsAndLeavesThreeOfTheOtherBaseUnanswered) {
  Calls calls;
  TestViewMS view(calls);
  Record r;
  // The last three verbs answer null from the other base, where they are run. Here they come back
  // as a plain 0, like the scaling questions.
  for (const char* verb : {"CanDataScale", "CanScaleIncPts", "CreateExclude", "NoClass", "PrintPreview"})
    EXPECT_EQ(ulongOf(view.DoVerb(verb, r.info)), 0) << verb;
  EXPECT_EQ(view.DoVerb("Draw", r.info), nullptr);
  view.Printing(true);
  view.DoVerb("Draw", r.info);
  EXPECT_EQ(calls.draws, 1) << "not while printing";
  EXPECT_EQ(calls.lastDC, kDC);
  view.DoVerb("Expand", nullptr);
  view.DoVerb("Shrink", r.info);
  view.DoVerb("SelChange", r.info);
  view.DoVerb("Print", r.info);
  view.DoVerb("SetPlot", r.info);
  EXPECT_EQ(ulongOf(view.DoVerb("InitPlot", r.info)), 41);
  // Attaching a window goes the same way as the verb above it, so its answer is InitPlot's next
  // one.
  EXPECT_EQ(view.AttachWindow(r.info), 42) << "through InitPlot";
  EXPECT_EQ(calls.expands, 1);
  EXPECT_EQ(calls.shrinks, 1);
  EXPECT_EQ(calls.selChanges, 1);
  EXPECT_EQ(calls.prints, 1);
  EXPECT_EQ(calls.setPlot, kPlot);
  EXPECT_EQ(view.DoVerb("CanShowData", r.info), nullptr);
  EXPECT_EQ(view.ForwardSlot28(), 0);
}

TEST(ViewServerDefaults, TheBaseEntriesAnswerAsTheyDoWithoutAView) {
  Calls calls;
  TestView view(calls);
  EXPECT_EQ(view.SetRect(1, 2, 3, 4), 0) << "no plot served";
  EXPECT_TRUE(view.CanDropOnto());
  EXPECT_EQ(view.GetShowingPlot(), nullptr);
  EXPECT_EQ(view.ViewInfoRef(), nullptr);
  // All bits set means no exclusion set. The same value comes back further down for a plot that
  // has no descriptor.
  EXPECT_EQ(view.GetHEXCLUDE(), 0xFFFFFFFFu);
  EXPECT_EQ(view.GetBasicPlotInfo("Scores", 1), nullptr);
  EXPECT_EQ(view.GenAxisLabelNames(1, false), nullptr);
  // Capture is off in a new server until it is allowed.
  EXPECT_FALSE(view.IsMetafileCaptureAllowed());
  view.AllowMetafileCapture();
  EXPECT_TRUE(view.IsMetafileCaptureAllowed());
  view.SetVSPlot(kPlot);
  EXPECT_EQ(view.GetShowingPlot(), kPlot);
  // SetRect passes the rectangle on to the plot, so it needs a real object: the answer changes
  // from 0 to 1 and the plot holds the new right and bottom.
  MvPlot plot(kPlotSingle, nullptr);
  view.SetVSPlot(&plot);
  EXPECT_EQ(view.SetRect(1, 2, 30, 40), 1);
  EXPECT_EQ(plot.GetRect().right, 30);
  EXPECT_EQ(plot.GetRect().bottom, 40);
  EXPECT_EQ(view.GetHEXCLUDE(), 0xFFFFFFFFu) << "a plot without a descriptor";
  // The plot is declared after the view and so is destroyed before it. Taking it out keeps the
  // view from holding a dead pointer.
  view.SetVSPlot(nullptr);
}

}  // namespace
