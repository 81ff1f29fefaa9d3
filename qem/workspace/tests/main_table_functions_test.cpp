#include "qem/workspace/main_table_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qem/tests/chart_fixture.h"
#include "velmar/containers/bit_array2.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/workspace_functions.h"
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

std::string nameOf(MvNames* list, ULONG k) { return list->Ref(list->GetBaseIndex() + k - 1); }

class MainTableFunctionsTest : public ChartFixture {};

TEST_F(MainTableFunctionsTest, CommitStoresTheMissingValueForNaNAndWarns) {
  qemLibraryState().newXclPermitted = false;
  EXPECT_FALSE(qemNewXclPermitted());
  Matrix* m = new Matrix(2, 3);
  m->AddRef();
  m->Set(1, 2, std::nanf(""));
  m->Set(2, 3, 5.0f);
  EXPECT_TRUE(qemDataSetCommit(m, names(2, "v"), names(3, "s")));
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), kCommitNaNReplaced);
  EXPECT_EQ(source, "qemDataSetCommit");
  EXPECT_EQ(table()->GetMatrix()->Get(1, 2), kMissingValue);
  EXPECT_EQ(table()->GetMatrix()->Get(2, 3), 5.0f);
  EXPECT_EQ(nameOf(table()->GetVarNames(), 2), "v2");
  EXPECT_NE(dataSets()->Find("MainData"), nullptr);
  EXPECT_TRUE(qemNewXclPermitted());
  BitArray2* missing = qemMissingValueFind();
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(missing->Test(0, 1, 0, 1));
  EXPECT_FALSE(missing->Test(1, 2, 1, 2));
  m->Release();
}

TEST_F(MainTableFunctionsTest, CommitRefusesNamesOfAnotherSize) {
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
  ULONG h = makeSet("Set", {}, {2});
  Vector* values = new Vector(3, 0);
  values->AddRef();
  for (ULONG k = 1; k <= 3; ++k) values->Set(k, static_cast<float>(k));
  MvName* given = new MvName("Kind", 0);
  given->AddRef();
  qemCreateClassVar(h, values, given);
  ULONG column = p.x + p.c + 1;
  EXPECT_EQ(table()->GetNumIndepVars(), p.x);
  EXPECT_EQ(table()->GetNumClassVars(), p.c + 1);
  EXPECT_EQ(table()->GetNumDepVars(), p.y);
  EXPECT_EQ(qemACGet(), p.c + 1);
  Matrix* m = table()->GetMatrix();
  std::vector<float> got;
  for (ULONG r = 1; r <= 4; ++r) got.push_back(m->Get(column, r));
  EXPECT_EQ(got, (std::vector<float>{1, 0, 2, 3})) << "the excluded sample holds 0";
  EXPECT_EQ(nameOf(table()->GetVarNames(), column), "SetKind");
  if (p.y) {
    EXPECT_EQ(m->Get(column + 1, 1), 10.0f * (p.x + p.c + 1) + 1) << "Y moved right";
  }
  EXPECT_TRUE(qemDataChanged());

  qemCreateClassVar(h, values, nullptr);
  EXPECT_EQ(nameOf(table()->GetVarNames(), column + 1), "C" + std::to_string(p.c + 2));
  given->Release();
  values->Release();
}

INSTANTIATE_TEST_SUITE_P(Blocks, CreateClassVarTest, ::testing::Values(ClassCase{2, 0, 1}, ClassCase{2, 0, 0}));

TEST_F(MainTableFunctionsTest, ChartsHearOfANewClassAndItsActivation) {
  makeTable(2, 0, 0, 3);
  ULONG h = makeSet("s", {}, {});
  Vector* values = new Vector(3, 0);
  values->AddRef();
  qemCreateClassVar(h, values, nullptr);
  values->Release();
  EXPECT_EQ(qemACGet(), 1u);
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

  table()->GetMatrix()->Set(3, 2, kMissingValue);
  ULONG shown = boxesShown();
  EXPECT_FALSE(qemACActivate(2));
  EXPECT_EQ(boxesShown(), shown + 1) << "the refusal is shown at once";
  EXPECT_EQ(qemACGet(), 1u);
  EXPECT_EQ(testkit::TakeError(), 0u) << "and cleared";
}

}  // namespace
