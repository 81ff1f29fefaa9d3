/*
 * Checks that an expression keeps its verb text and the algorithm identity it was built from, and
 * that a copy carries both along with the growth step. Objects are made with new, given a
 * reference and let go by Release.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "qem/algorithms/alg_result_id.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/handles.h"
#include "velmar/data/mv_name.h"

namespace {

// The growth step is the third word of a text's archive, so a saved verb carries it.
ULONG archivedStep(Expression& e) {
  ULONG size = 0;
  // Archive reports the block's length through size and leaves the block to the caller, who
  // returns it through FreeArchive.
  unsigned char* block = e.Archive(size);
  EXPECT_GE(size, 12u);
  ULONG step = 0;
  std::memcpy(&step, block + 8, 4);
  e.FreeArchive(block);
  return step;
}

TEST(ExpressionTest, VerbTextsAndTheirCopiesGrowInStepsOfFour) {
  MvName* alg = new MvName("PLS", 0);
  alg->AddRef();
  AlgResultID* id = new AlgResultID(alg, 17, 3);
  id->AddRef();
  Expression* e = new Expression("Loadings", id, 2, 5);
  e->AddRef();
  Expression* copy = new Expression(*e);
  copy->AddRef();
  // Original and copy must pass the same checks; GetAlgResID hands out a reference that each pass
  // releases.
  for (Expression* x : {e, copy}) {
    EXPECT_STREQ(x->Text(), "Loadings");
    EXPECT_EQ(archivedStep(*x), 4u);
    EXPECT_EQ(x->BuffCount(9), 12u);  // next multiple of 4 above 9
    AlgResultID* back = x->GetAlgResID();
    EXPECT_STREQ(back->GetAlgName()->Text(), "PLS");
    EXPECT_EQ(back->GetResultHandle(), 17u);
    EXPECT_EQ(back->GetXclHandle(), 3u);
    back->Release();
  }
  EXPECT_EQ(copy->GetFirstArg(), 2);
  EXPECT_EQ(copy->GetSecondArg(), 5);
  copy->Release();
  e->Release();
  id->Release();
  alg->Release();
}

TEST(ExpressionTest, NoIdentityClearsTheResultFields) {
  // A null verb reads back as an empty text, not as a null pointer.
  Expression* e = new Expression(nullptr, nullptr, 0, 0);
  e->AddRef();
  EXPECT_STREQ(e->Text(), "");
  EXPECT_EQ(e->GetAlgName(), nullptr);
  EXPECT_EQ(e->GetXclHandle(), kNoHandle);
  EXPECT_EQ(e->GetResultHandle(), kNoHandle);
  e->Release();
}

}  // namespace
