/*
 * Checks the functions that change the main table as a whole: committing a matrix with its names,
 * adding and activating class variables, transposing, and asking before an edit that would cost
 * results. Most tables come from makeTable, whose cells hold 10 * column + row, so a moved cell
 * tells where it came from. The tests then read the table, the sets, the host's recorded calls and
 * the message boxes.
 */
#include "qem/workspace/main_table_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "qem/algorithms/base_res.h"
#include "qem/files/file_set_manager.h"
#include "qem/tests/chart_fixture.h"
#include "qem/views/tests/recording_views.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/bit_array2.h"
#include "velmar/containers/buffer.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

using qemtest::ChartFixture;

MvNames* names(ULONG n, const char* prefix) {
  MvNames* list = new MvNames(n, 1u);
  for (ULONG k = 1; k <= n; ++k) list->Set(k, (prefix + std::to_string(k)).c_str());
  return list;
}

// k counts from 1 whatever the list's base: with base 0, k = 1 reads index 0.
std::string nameOf(MvNames* list, ULONG k) { return list->Ref(list->GetBaseIndex() + k - 1); }

class MainTableFunctionsTest : public ChartFixture {
 protected:
  // A node registered in the data-set manager under its name.
  Datum* registerNode(const char* name) {
    Datum* node = new Datum(new Vector(1, 0), name);
    MvName* n = new MvName(name, 0);
    n->AddRef();
    EXPECT_NE(qemDSMAdd(node, node->GetData(), n), kNoHandle);
    n->Release();
    return node;
  }
  void nameTable(const std::vector<std::string>& vars, const std::vector<std::string>& samples) {
    MvNames* v = table()->GetVarNames();
    MvNames* s = table()->GetSampleNames();
    for (ULONG k = 0; k < vars.size(); ++k) v->Set(v->GetBaseIndex() + k, vars[k].c_str());
    for (ULONG k = 0; k < samples.size(); ++k) s->Set(s->GetBaseIndex() + k, samples[k].c_str());
  }
  static std::vector<std::string> all(MvNames* list) {
    std::vector<std::string> out;
    for (ULONG k = 1; k <= list->Size(); ++k) out.push_back(nameOf(list, k));
    return out;
  }
  static std::vector<std::string> setNames() {
    std::vector<std::string> out;
    Buffer<ULONG>* handles = qemXSMGenHXclEnum(false);
    for (UINT i = 0; handles && i < handles->Size(); ++i) out.push_back(qemXSMXclName((*handles)[i]));
    delete handles;
    return out;
  }
};

TEST_F(MainTableFunctionsTest, CommitStoresTheMissingValueForNaNAndWarns) {
  // Turned off first, so that finding it on after the commit shows that the commit did it.
  qemLibraryState().newXclPermitted = false;
  EXPECT_FALSE(qemNewXclPermitted());
  Matrix* m = new Matrix(2, 3);
  m->AddRef();
  m->Set(1, 2, std::nanf(""));
  m->Set(2, 3, 5.0f);
  EXPECT_TRUE(qemDataSetCommit(m, names(2, "v"), names(3, "s")));
  std::string source;
  // The commit returns true and still declares a code: the NaN was replaced, not refused.
  EXPECT_EQ(testkit::TakeError(&source), kCommitNaNReplaced);
  EXPECT_EQ(source, "qemDataSetCommit");
  EXPECT_EQ(table()->GetMatrix()->Get(1, 2), kMissingValue);
  EXPECT_EQ(table()->GetMatrix()->Get(2, 3), 5.0f);
  EXPECT_EQ(nameOf(table()->GetVarNames(), 2), "v2");
  EXPECT_NE(dataSets()->Find("MainData"), nullptr);
  EXPECT_TRUE(qemNewXclPermitted());
  BitArray2* missing = qemMissingValueFind();
  ASSERT_NE(missing, nullptr);
  // The bit array counts from 0 and takes a range by two corners: column 1, row 2 is 0, 1, given
  // twice for a single cell.
  EXPECT_TRUE(missing->Test(0, 1, 0, 1));
  EXPECT_FALSE(missing->Test(1, 2, 1, 2));
  m->Release();
}

TEST_F(MainTableFunctionsTest, CommitRefusesNamesOfAnotherSize) {
  // The matrix is 2 by 3. The first case has one column name too many; the second has fitting
  // column names and one sample name too many, so the failure comes from the rows.
  struct Case {
    ULONG vars, samples;
    const char* posted;
  } cases[] = {{3, 3, "qemDataSetCommit: Failed to store ColumnNames."},
               {2, 4, "qemDataSetCommit: Failed to store RowNames."}};
  for (const Case& c : cases) {
    dataSets()->Reset();
    Matrix* m = new Matrix(2, 3);
    m->AddRef();
    EXPECT_FALSE(qemDataSetCommit(m, names(c.vars, "v"), names(c.samples, "s")));
    EXPECT_NE(logText().find(c.posted), std::string::npos) << logText();
    m->Release();
  }
}

struct ClassCase {
  ULONG x, c, y;
};

class CreateClassVarTest : public MainTableFunctionsTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(CreateClassVarTest, TheNewColumnIsTheLastClassAndActive) {
  ClassCase p = GetParam();
  makeTable(p.x, p.c, p.y, 4);
  // Sample 2 is left out of the set, so three values serve a table of four rows.
  ULONG h = makeSet("Set", {}, {2});
  Vector* values = new Vector(3, 0);
  values->AddRef();
  for (ULONG k = 1; k <= 3; ++k) values->Set(k, static_cast<float>(k));
  MvName* given = new MvName("Kind", 0);
  given->AddRef();
  qemCreateClassVar(h, values, given);
  // Classes sit between X and Y, so the new one goes after X and the old classes: 2 + 0 + 1 = 3.
  ULONG column = p.x + p.c + 1;
  EXPECT_EQ(table()->GetNumIndepVars(), p.x);
  EXPECT_EQ(table()->GetNumClassVars(), p.c + 1);
  EXPECT_EQ(table()->GetNumDepVars(), p.y);
  EXPECT_EQ(qemACGet(), p.c + 1);
  Matrix* m = table()->GetMatrix();
  std::vector<float> got;
  // The values fill the included rows in order: 1, 2, 3 go to rows 1, 3 and 4.
  for (ULONG r = 1; r <= 4; ++r) got.push_back(m->Get(column, r));
  EXPECT_EQ(got, (std::vector<float>{1, 0, 2, 3})) << "the excluded sample holds 0";
  EXPECT_EQ(nameOf(table()->GetVarNames(), column), "SetKind");
  if (p.y) {
    // Y was column 3 and held 31 in row 1; the same 31 must now be at column 4.
    EXPECT_EQ(m->Get(column + 1, 1), 10.0f * (p.x + p.c + 1) + 1) << "Y moved right";
  }
  EXPECT_TRUE(qemDataChanged());

  // Without a name the class is called C and its number; this second one follows the first, at
  // column 4 as C2.
  qemCreateClassVar(h, values, nullptr);
  EXPECT_EQ(nameOf(table()->GetVarNames(), column + 1), "C" + std::to_string(p.c + 2));
  given->Release();
  values->Release();
}

INSTANTIATE_TEST_SUITE_P(Blocks, CreateClassVarTest, ::testing::Values(ClassCase{2, 0, 1}, ClassCase{2, 0, 0}));

TEST_F(MainTableFunctionsTest, ChartsHearOfANewClassAndItsActivation) {
  makeTable(2, 0, 0, 3);
  registerNode("MainData");
  ULONG h = qemCreateNewFullDataXclSet();
  ASSERT_EQ(openCharts().size(), 1u) << "the set's table chart";
  // Watching starts before the class is made, since both messages are sent during that call;
  // creation must be heard before activation.
  viewtest::WatchedCharts views;
  views.watch(openCharts()[0]);
  Vector* values = new Vector(3, 0);
  values->AddRef();
  qemCreateClassVar(h, values, nullptr);
  values->Release();
  EXPECT_EQ(qemACGet(), 1u);
  EXPECT_EQ(views.heard(), (std::vector<std::string>{"CreateClass/ClassData", "SelChange/ClassVarActivated"}));
  ASSERT_FALSE(host().calls.empty());
  EXPECT_EQ(host().calls.back().topic, "SelChange");
  EXPECT_EQ(host().calls.back().text, "C1");
}

TEST_F(MainTableFunctionsTest, ActivatingTheActiveClassSendsNothing) {
  makeTable(1, 2, 0, 3);
  ASSERT_TRUE(qemACActivate(1));
  size_t calls = host().calls.size();
  EXPECT_FALSE(qemACActivate(1));
  EXPECT_EQ(host().calls.size(), calls);

  // Column 3 is the second class, after one X column and C1; a missing cell there makes its
  // activation fail.
  table()->GetMatrix()->Set(3, 2, kMissingValue);
  ULONG shown = boxesShown();
  EXPECT_FALSE(qemACActivate(2));
  EXPECT_EQ(boxesShown(), shown + 1) << "the refusal is shown at once";
  char refusal[256];
  std::snprintf(refusal, sizeof refusal, qemLangStr(kClassMissingError), "C2");
  EXPECT_EQ(lastBox().text, std::string(refusal) + "\r\n");
  EXPECT_EQ(qemACGet(), 1u);
  EXPECT_EQ(testkit::TakeError(), 0u) << "and cleared";
}

class TransposeTest : public MainTableFunctionsTest {
 protected:
  void SetUp() override {
    MainTableFunctionsTest::SetUp();
    files_ = new FileSetManager(nullptr);
    files_->AddRef();
    // The data file name is kept in the file set, so the set must be in place before the name is
    // stored.
    qemLibraryState().fileSet = files_;
    MvName* file = new MvName("beans.csv", 0);
    file->AddRef();
    qemFSMDataFileNameSet(file);
    file->Release();
  }
  void TearDown() override {
    // The global pointer is cleared before the release, so the base TearDown finds no set there.
    qemLibraryState().fileSet = nullptr;
    files_->Release();
    MainTableFunctionsTest::TearDown();
  }
  static std::string fileName() {
    MvName* name = qemFSMDataFileName();
    std::string text = name && name->Text() ? name->Text() : "";
    if (name) name->Release();
    return text;
  }
  FileSetManager* files_ = nullptr;
};

TEST_F(TransposeTest, ColumnsBecomeRowsWithTheNamesSwapped) {
  makeTable(2, 0, 0, 3);
  nameTable({"v1", "v2"}, {"s1", "s2", "s3"});
  makeSet("Old", {}, {1});
  qemDataChangedSet(false);
  qemTranspose();
  Matrix* m = table()->GetMatrix();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->GetCols(), 3u);
  ASSERT_EQ(m->GetRows(), 2u);
  // Cells trade column and row: column 3, row 2 must hold 23, which stood at column 2, row 3.
  for (ULONG c = 1; c <= 3; ++c)
    for (ULONG r = 1; r <= 2; ++r) EXPECT_EQ(m->Get(c, r), 10.0f * r + c) << c << "," << r;
  EXPECT_EQ(all(table()->GetVarNames()), (std::vector<std::string>{"s1", "s2", "s3"}));
  EXPECT_EQ(all(table()->GetSampleNames()), (std::vector<std::string>{"v1", "v2"}));
  EXPECT_EQ(table()->GetNumIndepVars(), 3u);
  // The old set excluded sample 1, which is now a column; just the full set remains.
  EXPECT_EQ(setNames(), (std::vector<std::string>{"Full Data"}));
  EXPECT_EQ(fileName(), "beans.csv");
  EXPECT_TRUE(qemDataChanged());
  EXPECT_EQ(qemACGet(), 0u);
}

TEST_F(TransposeTest, MarkedSampleNamesBecomeBlocks) {
  makeTable(2, 0, 0, 3);
  // A leading $ on this sample name makes its column a Y variable: the mark is dropped and the
  // column moves behind the X ones, giving s2, s3, y.
  nameTable({"v1", "v2"}, {"$y", "s2", "s3"});
  qemTranspose();
  EXPECT_EQ(all(table()->GetVarNames()), (std::vector<std::string>{"s2", "s3", "y"}));
  EXPECT_EQ(table()->GetNumIndepVars(), 2u);
  EXPECT_EQ(table()->GetNumDepVars(), 1u);
  // 21 stood at column 2, row 1, and the 12 below at column 1, row 2.
  EXPECT_EQ(table()->GetMatrix()->Get(3, 2), 21.0f) << "the old first row, last";
  EXPECT_EQ(table()->GetMatrix()->Get(1, 1), 12.0f);
}

class OkToEditTest : public MainTableFunctionsTest {
 protected:
  void SetUp() override {
    MainTableFunctionsTest::SetUp();
    makeTable(2, 0, 0, 3);
    ULONG a = makeSet("A", {}, {});
    ULONG b = makeSet("B", {}, {});
    // One result for each set, so an edit that spared one set would leave a count of 1.
    results = {addResult(a, "RA"), addResult(b, "RB")};
    // Cleared so that the tests see the changes and host calls of qemOkToEdit alone.
    qemDataChangedSet(false);
    host().calls.clear();
  }
  ULONG addResult(ULONG set, const char* name) {
    BaseRes* res = new BaseRes(new PCAResTR);
    // The link runs both ways: the result stores its set's handle, and the set takes the result's
    // handle.
    res->SetHXcl(set);
    ULONG h = qemCreateDatum(name, res);
    EXPECT_TRUE(qemXSMGet(set)->AddAlgResRoot(h));
    return h;
  }
  ULONG resultsLeft() const {
    ULONG n = 0;
    for (ULONG h : results) n += sets()->FindAlgResult(h) ? 1 : 0;
    return n;
  }
  std::vector<ULONG> results;
};

TEST_F(OkToEditTest, CellsOutsideTheTableTouchEveryResult) {
  // RECT is left, top, right, bottom, here columns and rows counted from 1. In the 2 by 3 table
  // the first cell lies in column 3, the second range in row 4.
  for (RECT cells : {RECT{3, 1, 3, 1}, RECT{1, 4, 2, 4}}) {
    platform::QueueMessageBoxAnswer(IDNO);
    ULONG shown = boxesShown();
    EXPECT_FALSE(qemOkToEdit(cells));
    ASSERT_EQ(boxesShown(), shown + 1);
    EXPECT_EQ(lastBox().caption, qemLangStr(kEditCaption));
    EXPECT_EQ(lastBox().text, qemLangStr(kEditQuestion));
    EXPECT_EQ(styleOf(lastBox()), 36u);
    EXPECT_EQ(resultsLeft(), 2u) << "No keeps them";
    EXPECT_TRUE(host().calls.empty());
    EXPECT_FALSE(qemDataChanged());
  }
  // Yes removes the results of both sets, sends DataChange without an object and marks the data
  // changed.
  platform::QueueMessageBoxAnswer(IDYES);
  EXPECT_TRUE(qemOkToEdit(RECT{3, 1, 3, 1}));
  EXPECT_EQ(resultsLeft(), 0u);
  EXPECT_FALSE(qemAlgResultsExist());
  ASSERT_FALSE(host().calls.empty());
  EXPECT_EQ(host().calls.back().topic, "DataChange");
  EXPECT_EQ(host().calls.back().object, nullptr);
  EXPECT_TRUE(qemDataChanged());

  ULONG shown = boxesShown();
  EXPECT_TRUE(qemOkToEdit(RECT{3, 1, 3, 1})) << "nothing left to lose";
  EXPECT_EQ(boxesShown(), shown);
}

}  // namespace
