/*
 * Runs the rules that decide which algorithm results a table edit, an exclusion or a change of
 * column role invalidates. Exclusion sets A and B each hold one result whose algorithm is a
 * scripted driver, so a rule's answer can be compared with the questions it asked and the removals
 * it announced. The last argument of a rule is false for check mode, which removes no result, and
 * true for commit mode, which does. Both drivers share one log and one refusal script; a test
 * fills the script before the call and uses settle() to drop whatever its preparation recorded.
 */
#include "qem/workspace/rule_functions.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/broadcast.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/enum_obj.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/transform_options.h"

namespace {

using Log = std::vector<std::string>;

// A driver answering each validity question by script: an entry "Question:index" in refuse makes
// it answer no; every question asked is logged as "<set>:Question:index".
struct ScriptedDriver : AlgorithmServer {
  // The log and the script are borrowed by pointer, so a test can change refuse after the driver
  // is registered and the next question sees it.
  ScriptedDriver(std::string set, Log* log, std::set<std::string>* refuse) : set_(set), log_(log), refuse_(refuse) {}
  bool AlgResOKWithCVarDelete(ULONG i, AlgContext*) override { return ask("CVarDelete", i); }
  bool AlgResOKWithCVarInsert(ULONG i, AlgContext*) override { return ask("CVarInsert", i); }
  bool AlgResOKWithExcludedXVarDelete(ULONG i, AlgContext*) override { return ask("ExclXVarDelete", i); }
  bool AlgResOKWithRowDelete(ULONG i, AlgContext*) override { return ask("RowDelete", i); }
  bool AlgResOKWithRowInsert(ULONG i, AlgContext*) override { return ask("RowInsert", i); }
  bool AlgResOKWithXVarInsert(ULONG i, AlgContext*) override { return ask("XVarInsert", i); }
  bool AlgResOKWithYVarDelete(TransformOptionsTR*) override { return ask("YVarDelete", 0); }
  bool AlgResOKWithYVarExclude(TransformOptionsTR*) override { return ask("YVarExclude", 0); }
  bool AlgResOKWithYVarInclude(TransformOptionsTR*) override { return ask("YVarInclude", 0); }
  // The answer runs the other way here: a scripted entry makes it say yes, the result uses these
  // cells. With "Uses:1,1,1,1" in refuse, an edit of cell (1, 1) counts as touching the result.
  bool AlgResultUsesValuesInRange(AlgResultID*, TransformOptionsTR*, ULONG c0, ULONG r0, ULONG c1, ULONG r1) override {
    std::string cells = std::to_string(c0) + "," + std::to_string(r0) + "," + std::to_string(c1) + "," + std::to_string(r1);
    log_->push_back(set_ + ":Uses:" + cells);
    return refuse_->count("Uses:" + cells) != 0;
  }
  bool ask(const char* what, ULONG i) {
    // The script key has no set prefix, while the log line does. One entry such as "YVarDelete:0"
    // therefore makes the drivers of A and B refuse alike.
    std::string q = std::string(what) + ":" + std::to_string(i);
    log_->push_back(set_ + ":" + q);
    return refuse_->count(q) == 0;
  }
  std::string set_;
  Log* log_;
  std::set<std::string>* refuse_;
};

// Names the result sets announced as removed (verb 11), in order.
struct RemovalRecorder : BroadcastReceptor {
  ULONG Receive(BROADCAST_VERB verb, RefClass* payload) override {
    Datum* d = dynamic_cast<Datum*>(payload);
    // The name is recorded before the callback runs, so the log already holds the removal that set
    // the callback off. A payload without a named Datum is recorded as "all".
    if (verb == BCV_RESULT_REMOVED) removed.push_back(d && d->GetName() ? d->GetName() : "all");
    if (onRemoved) onRemoved();
    return 1;
  }
  Log removed;
  std::function<void()> onRemoved;
};

// Columns 1-3 X, 4 class, 5-6 Y, five samples. Set A leaves out nothing; set B leaves out X
// column 2 and sample 3. Each holds one result of its own scripted algorithm.
class RuleFunctionsTest : public qemtest::ChartFixture {
 protected:
  // The algorithms are registered before the results that name them, and settle() comes last
  // because it uses the recorder and clears what the preparation left behind.
  void SetUp() override {
    ChartFixture::SetUp();
    LibraryState& s = qemLibraryState();
    s.algorithms = new AlgSetManager;
    s.algorithms->AddRef();
    addAlg("A", 1);
    addAlg("B", 2);
    makeTable(3, 1, 2, 5);
    a = makeSet("A", {}, {});
    b = makeSet("B", {2}, {3});
    addResults();
    recorder = new RemovalRecorder;
    recorder->AddRef();
    s.hub->Subscribe(BCV_RESULT_REMOVED, recorder);
    settle();
  }
  void TearDown() override {
    // A test's callback captures the fixture, so it is dropped before the rest of the teardown can
    // announce a removal.
    recorder->onRemoved = nullptr;
    for (DataBitmap* bm : held) bm->Release();
    LibraryState& s = qemLibraryState();
    ChartFixture::TearDown();
    recorder->Release();
    // The manager is kept until the base teardown is done, and the library's pointer is cleared so
    // that the next test does not find a released object.
    s.algorithms->Release();
    s.algorithms = nullptr;
  }

 public:
  // The members from here on are public because the lambdas in Case reach them through a
  // RuleFunctionsTest&. A TEST_F body belongs to a derived class, which may not use protected
  // members through a reference to the base type.
  void addAlg(const char* set, ALGO_ID id) {
    MvName* name = new MvName((std::string("ALG") + set).c_str(), 0);
    name->AddRef();
    qemLibraryState().algorithms->Add(id, name, new ScriptedDriver(set, &log, &refuse), id);
    name->Release();
  }
  ULONG addResult(ULONG set, const char* alg) {
    BaseRes* res = new BaseRes(new PCAResTR);
    // SetHXcl ties the result to its set, and AddAlgResRoot below lists it there. resultHandles
    // reads that list, so a result without the second step would not be seen by the tests.
    res->SetHXcl(set);
    ULONG h = qemCreateDatum(alg, res);
    EXPECT_TRUE(qemAddDatum(h, "TransformOptions", new TransformOptions, nullptr, false));
    EXPECT_TRUE(qemXSMGet(set)->AddAlgResRoot(h));
    return h;
  }
  // Both results again, whatever the last rule removed.
  void addResults() {
    // resultHandles returns its own copy of the handles, so removing results inside the loop does
    // not disturb the enumeration.
    for (ULONG set : {a, b})
      for (ULONG h : resultHandles(set)) qemRemoveAlgResult(qemDSMGet(h));
    addResult(a, "ALGA");
    addResult(b, "ALGB");
  }
  // Leaves refuse as it is, so a test may fill the script before or after settling.
  void settle() {
    recorder->removed.clear();
    log.clear();
    host().calls.clear();
    qemDataChangedSet(false);
  }
  static std::vector<ULONG> resultHandles(ULONG set) {
    std::vector<ULONG> out;
    MvEnum* e = qemXSMGet(set)->EnumAlgResHandles();
    for (UINT k = 0; e && k < e->Size(); ++k) out.push_back((*e)[e->Begin() + static_cast<INT>(k)]->GetValue());
    delete e;
    return out;
  }
  Log resultsLeft() const {
    Log out;
    for (ULONG set : {a, b})
      for (ULONG h : resultHandles(set)) out.push_back(qemDSMGet(h)->GetName());
    return out;
  }
  DataBitmap* cols(std::vector<ULONG> marks) { return keep(bits(6, marks)); }
  DataBitmap* rows(std::vector<ULONG> marks) { return keep(bits(5, marks)); }
  // The reference taken here keeps the bitmap alive through the calls that borrow it; TearDown
  // gives it back.
  DataBitmap* keep(DataBitmap* bm) {
    bm->AddRef();
    held.push_back(bm);
    return bm;
  }

  ULONG a = 0, b = 0;
  Log log;
  std::set<std::string> refuse;
  RemovalRecorder* recorder = nullptr;
  std::vector<DataBitmap*> held;
};

// One call of a rule and what it must do. An empty removed list also means that the rule has to
// answer false, in both modes.
struct Case {
  const char* what;
  std::function<bool(RuleFunctionsTest&, bool)> rule;
  std::set<std::string> refuse;
  Log asked;    // in commit mode, in order
  Log removed;  // verb-11 announcements in commit mode, in order
};

TEST_F(RuleFunctionsTest, RulesRemoveInOrderOrAnswerAtTheFirst) {
  using T = RuleFunctionsTest;
  // A includes X 2, so deleting it drops ALGA without a question; B leaves it out, so its driver
  // is asked and only a refusal drops ALGB. Class questions count within the class block: column
  // 4, after three X columns, is index 1. An insert asks about the first mark only, rows before
  // columns: samples 2 and 4 with columns 3 and 5 give RowInsert:2, then XVarInsert:3. Class to Y
  // asks for the Y include first and goes on to the class delete only if that is accepted.
  const std::vector<Case> cases = {
      {"delete X 2", [](T& t, bool c) { return qemFindAlgResInvalidatedByDelete(t.cols({2}), nullptr, c); },
       {}, {"B:ExclXVarDelete:2"}, {"ALGA"}},
      {"delete X 2, B refuses",
       [](T& t, bool c) { return qemFindAlgResInvalidatedByDelete(t.cols({2}), t.rows({}), c); },
       {"ExclXVarDelete:2"}, {"B:ExclXVarDelete:2"}, {"ALGA", "ALGB"}},
      {"delete sample 3", [](T& t, bool c) { return qemFindAlgResInvalidatedByDelete(nullptr, t.rows({3}), c); },
       {}, {"B:RowDelete:3"}, {"ALGA"}},
      {"delete sample 1", [](T& t, bool c) { return qemFindAlgResInvalidatedByDelete(nullptr, t.rows({1}), c); },
       {}, {}, {"ALGA", "ALGB"}},
      {"delete Y 5, A refuses", [](T& t, bool c) { return qemFindAlgResInvalidatedByDelete(t.cols({5}), nullptr, c); },
       {"YVarDelete:0"}, {"A:YVarDelete:0", "B:YVarDelete:0"}, {"ALGA", "ALGB"}},
      {"delete class 4", [](T& t, bool c) { return qemFindAlgResInvalidatedByDelete(t.cols({4}), nullptr, c); },
       {}, {"A:CVarDelete:1", "B:CVarDelete:1"}, {}},
      {"insert at sample 2 and X 3",
       [](T& t, bool c) { return qemFindAlgResInvalidatedByInsert(t.cols({3, 5}), t.rows({2, 4}), c); },
       {"XVarInsert:3"}, {"A:RowInsert:2", "B:RowInsert:2", "A:XVarInsert:3", "B:XVarInsert:3"}, {"ALGA", "ALGB"}},
      {"insert at class 4", [](T& t, bool c) { return qemFindAlgResInvalidatedByInsert(t.cols({4}), nullptr, c); },
       {"CVarInsert:1"}, {"A:CVarInsert:1", "B:CVarInsert:1"}, {"ALGA", "ALGB"}},
      {"insert at Y 6", [](T& t, bool c) { return qemFindAlgResInvalidatedByInsert(t.cols({6}), nullptr, c); },
       {"XVarInsert:6", "CVarInsert:3"}, {}, {}},
      {"B excludes sample 3 again",
       [](T& t, bool c) { return qemFindAlgResInvalidatedByExclude(t.b, t.cols({2}), t.rows({3}), c); }, {}, {}, {}},
      {"B excludes sample 1",
       [](T& t, bool c) { return qemFindAlgResInvalidatedByExclude(t.b, nullptr, t.rows({1}), c); }, {}, {}, {"ALGB"}},
      {"A excludes Y 5 and class 4",
       [](T& t, bool c) { return qemFindAlgResInvalidatedByExclude(t.a, t.cols({4, 5}), nullptr, c); },
       {"YVarExclude:0"}, {"A:YVarExclude:0"}, {"ALGA"}},
      {"B includes X 2",
       [](T& t, bool c) { return qemFindAlgResInvalidatedByInclude(t.b, t.cols({2}), nullptr, c); }, {}, {}, {"ALGB"}},
      {"B includes sample 3",
       [](T& t, bool c) { return qemFindAlgResInvalidatedByInclude(t.b, nullptr, t.rows({3}), c); }, {}, {}, {"ALGB"}},
      {"X 2 to class", [](T& t, bool c) { return qemFindAlgResInvalidatedByXtoC(t.cols({2}), c); },
       {}, {"B:ExclXVarDelete:2"}, {"ALGA"}},
      {"X 2 to Y: B only asked", [](T& t, bool c) { return qemFindAlgResInvalidatedByXtoY(t.cols({2, 5}), c); },
       {}, {"B:ExclXVarDelete:2"}, {"ALGA"}},
      {"class 4 to X", [](T& t, bool c) { return qemFindAlgResInvalidatedByCtoX(t.cols({4}), c); },
       {}, {}, {"ALGA", "ALGB"}},
      {"class 4 to Y, B refuses the include",
       [](T& t, bool c) { return qemFindAlgResInvalidatedByCtoY(t.cols({4}), c); }, {"YVarInclude:0"},
       {"A:YVarInclude:0", "B:YVarInclude:0"}, {"ALGA", "ALGB"}},
      {"class 4 to Y", [](T& t, bool c) { return qemFindAlgResInvalidatedByCtoY(t.cols({4}), c); },
       {}, {"A:YVarInclude:0", "A:CVarDelete:1", "B:YVarInclude:0", "B:CVarDelete:1"}, {}},
      {"Y 6 to class, A refuses", [](T& t, bool c) { return qemFindAlgResInvalidatedByYtoC(t.cols({2, 6}), c); },
       {"YVarDelete:0"}, {"A:YVarDelete:0", "B:YVarDelete:0"}, {"ALGA", "ALGB"}},
      {"Y 5 to X", [](T& t, bool c) { return qemFindAlgResInvalidatedByYtoX(t.cols({5}), c); },
       {}, {}, {"ALGA", "ALGB"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    addResults();
    refuse = k.refuse;
    // addResults announces the removal of results left from the case before, so settling has to
    // follow it.
    settle();
    bool invalidates = !k.removed.empty();
    EXPECT_EQ(k.rule(*this, false), invalidates) << "check mode";
    EXPECT_EQ(resultsLeft(), (Log{"ALGA", "ALGB"})) << "check mode changes nothing";
    EXPECT_TRUE(recorder->removed.empty());
    // Check mode may stop at the first affected result, so it can ask fewer questions than commit
    // mode but not more.
    if (invalidates) {
      EXPECT_LE(log.size(), k.asked.size());
    }
    log.clear();
    EXPECT_EQ(k.rule(*this, true), invalidates) << "commit mode answers whether it removed any";
    EXPECT_EQ(log, k.asked);
    EXPECT_EQ(recorder->removed, k.removed);
    EXPECT_EQ(resultsLeft().size(), 2 - k.removed.size());
  }
}

TEST_F(RuleFunctionsTest, CheckModeStopsAtTheFirstAffectedResult) {
  // A includes X column 2 and comes first, so B is never asked.
  EXPECT_TRUE(qemFindAlgResInvalidatedByDelete(cols({2}), nullptr, false));
  EXPECT_TRUE(log.empty());
  // B would refuse, but A includes sample 3, so the answer is settled at A and B is not asked.
  refuse = {"RowDelete:3"};
  EXPECT_TRUE(qemFindAlgResInvalidatedByDelete(nullptr, rows({3}), false));
  EXPECT_TRUE(log.empty());
  // Y to X of a column A includes answers at once, asking nobody.
  EXPECT_TRUE(qemFindAlgResInvalidatedByYtoX(cols({5}), false));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(resultsLeft().size(), 2u);
}

TEST_F(RuleFunctionsTest, WithoutResultsEveryRuleAnswersFalse) {
  for (ULONG set : {a, b})
    for (ULONG h : resultHandles(set)) qemRemoveAlgResult(qemDSMGet(h));
  settle();
  // With no result in any set, even a commit-mode edit inside the table returns before it tells
  // the host.
  EXPECT_FALSE(qemFindAlgResInvalidatedByDataEdit(RECT{1, 1, 1, 1}, true));
  EXPECT_FALSE(qemFindAlgResInvalidatedByDelete(cols({1}), rows({1}), true));
  EXPECT_FALSE(qemFindAlgResInvalidatedByCtoX(cols({4}), true));
  EXPECT_FALSE(qemFindAlgResInvalidatedByExclude(a, cols({1}), rows({1}), true));
  EXPECT_TRUE(qemOkToExclude(a, cols({1}), rows({1})));
  EXPECT_TRUE(host().calls.empty()) << "no DataChange without results";
  EXPECT_FALSE(qemDataChanged());
}

TEST_F(RuleFunctionsTest, DataEditTellsTheHostUnlessOutsideTheTable) {
  // The RECT holds first column, first row, last column, last row: here columns 2 to 3 of samples
  // 1 to 2. Neither driver claims the cells, so the rule goes on to notify the host, even in check
  // mode.
  EXPECT_FALSE(qemFindAlgResInvalidatedByDataEdit(RECT{2, 1, 3, 2}, false));
  EXPECT_EQ(log, (Log{"A:Uses:2,1,3,2", "B:Uses:2,1,3,2"}));
  ASSERT_EQ(host().calls.size(), 1u);
  EXPECT_EQ(host().calls[0].topic, "DataChange");
  EXPECT_EQ(host().calls[0].object, nullptr);
  EXPECT_TRUE(qemDataChanged());

  // The table has 6 columns and 5 samples, so column 7 and sample 6 are each one step outside.
  for (RECT past : {RECT{7, 1, 7, 1}, RECT{1, 6, 1, 6}}) {
    settle();
    EXPECT_FALSE(qemFindAlgResInvalidatedByDataEdit(past, true));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(host().calls.empty());
    EXPECT_FALSE(qemDataChanged());
  }

  settle();
  // Both drivers now claim the cell. Check mode answers at once and skips the notice; commit mode
  // removes both results and sends a single DataChange.
  refuse = {"Uses:1,1,1,1"};
  EXPECT_TRUE(qemFindAlgResInvalidatedByDataEdit(RECT{1, 1, 1, 1}, false));
  EXPECT_TRUE(host().calls.empty()) << "an early answer changes nothing";
  EXPECT_TRUE(qemFindAlgResInvalidatedByDataEdit(RECT{1, 1, 1, 1}, true));
  EXPECT_EQ(recorder->removed, (Log{"ALGA", "ALGB"}));
  ASSERT_EQ(host().calls.size(), 1u);
  EXPECT_TRUE(qemDataChanged());
}

TEST_F(RuleFunctionsTest, IncludeAndExcludeNeedTheSetToLeaveSomethingOut) {
  // A leaves nothing out: including anything there changes nothing.
  EXPECT_FALSE(qemFindAlgResInvalidatedByInclude(a, cols({1, 2, 3, 4, 5, 6}), rows({1, 2, 3, 4, 5}), true));
  EXPECT_TRUE(qemOkToInclude(a, cols({1, 5}), rows({2})));
  EXPECT_FALSE(qemOkToInclude(b, nullptr, rows({3})));
  // Class columns never count for exclusions.
  EXPECT_FALSE(qemFindAlgResInvalidatedByExclude(a, cols({4}), nullptr, true));
  EXPECT_FALSE(qemFindAlgResInvalidatedByExclude(b, cols({4}), nullptr, true));
  EXPECT_FALSE(qemOkToExclude(a, cols({1}), nullptr));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(recorder->removed.empty());
  EXPECT_FALSE(qemFindAlgResInvalidatedByExclude(12345, cols({1}), rows({1}), true)) << "no such set";
}

TEST_F(RuleFunctionsTest, NameEditCountsOnlyForAYColumnASetIncludes) {
  // A result of an algorithm no longer registered accepts no rename.
  ULONG orphan = addResult(a, "GONE");
  EXPECT_FALSE(qemFindAlgResInvalidatedByNameEdit(RECT{2, 0, 2, 0}, true)) << "an X column";
  EXPECT_FALSE(qemFindAlgResInvalidatedByNameEdit(RECT{4, 0, 4, 0}, true)) << "a class column";
  EXPECT_FALSE(qemFindAlgResInvalidatedByNameEdit(RECT{0, 2, 0, 2}, true)) << "a sample name";
  EXPECT_FALSE(qemFindAlgResInvalidatedByNameEdit(RECT{5, 1, 5, 1}, true)) << "not a name cell";
  EXPECT_FALSE(qemFindAlgResInvalidatedByNameEdit(RECT{7, 0, 7, 0}, true)) << "past the table";
  EXPECT_TRUE(recorder->removed.empty());
  EXPECT_TRUE(qemFindAlgResInvalidatedByNameEdit(RECT{5, 0, 5, 0}, false));
  EXPECT_TRUE(qemFindAlgResInvalidatedByNameEdit(RECT{5, 0, 5, 0}, true));
  EXPECT_EQ(recorder->removed, (Log{"GONE"}));
  EXPECT_EQ(qemDSMGet(orphan), nullptr);
}

TEST_F(RuleFunctionsTest, DeleteAndInsertInvalidateInCommitMode) {
  // The return value is 1 when a result was removed and 0 otherwise. B leaves out X 2 and its
  // driver accepts the delete, so ALGB survives for the insert below.
  EXPECT_EQ(qemDelDataInvalidate(cols({2}), nullptr), 1);
  EXPECT_EQ(recorder->removed, (Log{"ALGA"}));
  settle();
  refuse = {"RowInsert:1"};
  EXPECT_EQ(qemInsDataInvalidate(nullptr, rows({1})), 1);
  EXPECT_EQ(recorder->removed, (Log{"ALGB"}));
  EXPECT_EQ(qemInsDataInvalidate(nullptr, rows({1})), 0) << "nothing left";
}

TEST_F(RuleFunctionsTest, ASetGoneDuringTheWalkIsSkipped) {
  // Removing A's result takes set B away before the walk reaches it.
  recorder->onRemoved = [this] {
    recorder->onRemoved = nullptr;
    if (Exclude* gone = qemXSMRemove(b)) gone->Release();
  };
  // If B's result were asked, this refusal would remove it, so a list with ALGA alone and an empty
  // log show that the walk skipped it.
  refuse = {"RowDelete:3"};
  EXPECT_TRUE(qemFindAlgResInvalidatedByDelete(nullptr, rows({3}), true));
  EXPECT_EQ(recorder->removed, (Log{"ALGA"}));
  EXPECT_TRUE(log.empty()) << "B's result is never asked";
}

}  // namespace
