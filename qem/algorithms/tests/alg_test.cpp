/*
 * Checks how an algorithm entry stands between the workspace and its driver. The entry gets stored
 * data, decides whether it is a result and whether it has the transform record a question needs,
 * and only then asks the driver. The driver used here answers no and writes down each question, so
 * a test can tell its no from one the entry gave by itself. Dialog calls are checked for reaching
 * the driver with their arguments in the right places.
 */
#include "qem/algorithms/alg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/ctrl_req_node.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/datum.h"
#include "velmar/containers/list.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/transform_options.h"
#include "velmar/data/ulong.h"

namespace {

// Answers every validity question "no" and records which were asked and with what.
struct Refusing : AlgorithmServer {
  bool AlgResOKWithCVarDelete(ULONG i, AlgContext* c) override {
    handed = c->result;
    return ask("CVarDelete", i);
  }
  bool AlgResOKWithCVarInsert(ULONG i, AlgContext* c) override {
    handed = c->result;
    return ask("CVarInsert", i);
  }
  bool AlgResOKWithExcludedXVarDelete(ULONG i, AlgContext*) override { return ask("ExclXVarDelete", i); }
  bool AlgResOKWithRowDelete(ULONG i, AlgContext*) override { return ask("RowDelete", i); }
  bool AlgResOKWithRowInsert(ULONG i, AlgContext*) override { return ask("RowInsert", i); }
  bool AlgResOKWithXVarInsert(ULONG i, AlgContext*) override { return ask("XVarInsert", i); }
  bool AlgResOKWithYVarDelete(TransformOptionsTR*) override { return ask("YVarDelete", 0); }
  bool AlgResOKWithYVarExclude(TransformOptionsTR*) override { return ask("YVarExclude", 0); }
  bool AlgResOKWithYVarInclude(TransformOptionsTR*) override { return ask("YVarInclude", 0); }
  // Notes the identity as algorithm name and set handle, such as "PLS/7", and the corners in the
  // order received. It answers false, so a 1 from the entry cannot have come from here.
  bool AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR*, ULONG c0, ULONG r0, ULONG c1,
                                  ULONG r1) override {
    rangeID = id ? std::string(id->GetAlgName()->Text()) + "/" + std::to_string(id->GetXclHandle()) : "";
    rect = {c0, r0, c1, r1};
    return false;
  }
  // The arguments go into different fields of the node, so control and action exchanged on the way
  // would show up in the test.
  List* GetOptActions(ULONG control, ULONG action) override {
    return NewCtrlReqList(new CtrlReqNode{action, control, {}});
  }
  List* CtrlSelectAction(ULONG control, ULONG selected, const char* text) override {
    lastText = text;
    return NewCtrlReqList(new CtrlReqNode{selected, control, {}});
  }
  const char* GetOptionsDlgName() override { return "PLSOPTIONS"; }
  // Records the question with its index, as in "RowDelete:5"; the Y questions have no index and
  // are noted with 0.
  bool ask(const char* what, ULONG index) {
    asked.push_back(std::string(what) + ":" + std::to_string(index));
    return false;
  }
  std::vector<std::string> asked;
  BaseRes* handed = nullptr;  // the result a class-variable question was handed
  std::string rangeID, lastText;
  std::vector<ULONG> rect;
};

class AlgTest : public qemtest::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    driver_ = new Refusing;
    MvName* name = new MvName("PLS", 0);
    name->AddRef();
    alg_ = new Alg(3, name, driver_, 5);
    alg_->AddRef();
    // The test gives up its reference at once, so the entry has to hold one of its own for the
    // name to last.
    name->Release();
    BaseRes* res = new BaseRes;
    // This set handle is the 7 in the "PLS/7" that the cell range test expects.
    res->SetHXcl(7);
    result_ = new Datum(res, "pls");
    result_->AddRef();
    // Stored data that is not a result, for the cases where the driver must not be asked.
    other_ = new Datum(new Ulong(1), "number");
    other_->AddRef();
  }
  void TearDown() override {
    other_->Release();
    result_->Release();
    alg_->Release();
    WorkspaceFixture::TearDown();
  }
  Refusing* driver_ = nullptr;
  Alg* alg_ = nullptr;
  Datum* result_ = nullptr;
  Datum* other_ = nullptr;
};

// The answer is 0 both for data that is no result and for the driver's no, so the list of
// questions asked is what tells them apart.
TEST_F(AlgTest, ValidityQuestionsReachTheDriverOnlyForResults) {
  struct Case {
    const char* asked;
    std::function<ULONG(Alg&, Datum*)> question;
  };
  const std::vector<Case> cases = {
      {"CVarDelete:2", [](Alg& a, Datum* d) { return a.AlgResOKWithCVarDelete(d, 2); }},
      {"CVarInsert:3", [](Alg& a, Datum* d) { return a.AlgResOKWithCVarInsert(d, 3); }},
      {"ExclXVarDelete:4", [](Alg& a, Datum* d) { return a.AlgResOKWithExcludedXVarDelete(d, 4); }},
      {"RowDelete:5", [](Alg& a, Datum* d) { return a.AlgResOKWithRowDelete(d, 5); }},
      {"RowInsert:6", [](Alg& a, Datum* d) { return a.AlgResOKWithRowInsert(d, 6); }},
      {"XVarInsert:7", [](Alg& a, Datum* d) { return a.AlgResOKWithXVarInsert(d, 7); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.asked);
    driver_->asked.clear();
    EXPECT_EQ(k.question(*alg_, other_), 0u);
    EXPECT_EQ(k.question(*alg_, nullptr), 0u);
    EXPECT_TRUE(driver_->asked.empty());
    EXPECT_EQ(k.question(*alg_, result_), 0u);  // the driver's "no"
    EXPECT_EQ(driver_->asked, std::vector<std::string>{k.asked});
  }
  // Both class-variable questions are judged by the result's own class variable.
  alg_->AlgResOKWithCVarDelete(result_, 1);
  EXPECT_EQ(driver_->handed, result_->GetData());
  // Reset so that the second check cannot be met by what the first question left.
  driver_->handed = nullptr;
  alg_->AlgResOKWithCVarInsert(result_, 1);
  EXPECT_EQ(driver_->handed, result_->GetData());
  // A result that has not changed stays valid under a plain base driver.
  Alg plain(4, nullptr, new AlgorithmServer, 1);
  EXPECT_EQ(plain.AlgResOKWithRowDelete(result_, 1), 1u);
  EXPECT_EQ(plain.AlgResOKWithRowDelete(other_, 1), 0u);
}

// Without a transform record the answer is 0 even under the base driver, which says yes once the
// record is there. Renaming a Y variable needs neither a record nor a result: it answers 1 even
// for null.
TEST_F(AlgTest, YQuestionsNeedTheResultsTransformRecord) {
  EXPECT_EQ(alg_->AlgResOKWithYVarDelete(result_), 0u);
  EXPECT_TRUE(driver_->asked.empty());
  Alg plain(4, nullptr, new AlgorithmServer, 1);
  EXPECT_EQ(plain.AlgResOKWithYVarExclude(result_), 0u);
  result_->Add(new TransformOptions, "TransformOptions");
  EXPECT_EQ(plain.AlgResOKWithYVarExclude(result_), 1u);
  EXPECT_EQ(plain.AlgResOKWithYVarInclude(other_), 0u);
  EXPECT_EQ(alg_->AlgResOKWithYVarInclude(result_), 0u);
  EXPECT_EQ(driver_->asked, std::vector<std::string>{"YVarInclude:0"});
  EXPECT_EQ(alg_->AlgResOKWithYVarRename(result_), 1u);
  EXPECT_EQ(alg_->AlgResOKWithYVarRename(nullptr), 1u);
}

// The answers given without the driver differ by case. Data that is no result counts as using the
// range, and so does a result that was given no set; a result with a set but no transform record
// counts as not using it.
TEST_F(AlgTest, CellRangeQuestion) {
  EXPECT_EQ(alg_->AlgResultUsesValuesInRange(other_, 1, 2, 3, 4), 1u);
  EXPECT_EQ(alg_->AlgResultUsesValuesInRange(result_, 1, 2, 3, 4), 0u);  // no transform record
  EXPECT_TRUE(driver_->rangeID.empty());
  result_->Add(new TransformOptions, "TransformOptions");
  EXPECT_EQ(alg_->AlgResultUsesValuesInRange(result_, 1, 2, 3, 4), 0u);
  EXPECT_EQ(driver_->rangeID, "PLS/7");
  EXPECT_EQ(driver_->rect, (std::vector<ULONG>{1, 2, 3, 4}));
  // SetHXcl is not called on this result, so there is no set to judge the range by.
  Datum unbound(new BaseRes, "no set");
  EXPECT_EQ(alg_->AlgResultUsesValuesInRange(&unbound, 1, 1, 1, 1), 1u);
}

TEST_F(AlgTest, DialogOperationsPassTheirArgumentsThrough) {
  EXPECT_STREQ(alg_->GetOptionsDlgName(), "PLSOPTIONS");
  // Both calls should give control 3 and kind 4, whichever of the two driver methods built the
  // list.
  for (List* actions : {alg_->GetOptActions(3, 4), alg_->CtrlSelectAction(3, 4, "pick")}) {
    ASSERT_NE(FirstCtrlReq(actions), nullptr);
    EXPECT_EQ(FirstCtrlReq(actions)->kind, 4u);
    EXPECT_EQ(FirstCtrlReq(actions)->control, 3u);
    actions->Release();
  }
  EXPECT_EQ(driver_->lastText, "pick");
  EXPECT_EQ(alg_->GetOptionsDlgNumCtrls(), 0u);
  // Starts at 7 so that the 0 expected below must have been written by the call.
  int enabled = 7;
  EXPECT_EQ(alg_->GetOptionsDlgCtrlData(1, &enabled, nullptr), nullptr);
  EXPECT_EQ(enabled, 0);
}

}  // namespace
