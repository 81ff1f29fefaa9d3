/*
 * Checks reference counting in run elements and in the buffer that lists them: construction,
 * copying, assignment, removal and clearing are judged by the counts and slots they leave behind.
 * Each test takes its own reference on an object before handing it over, so the object can still
 * be read once an element or list has let go, and gives that reference back at its end.
 */
#include "qem/algorithms/run_elem.h"

#include <gtest/gtest.h>

#include <cstring>

#include "qem/models/mv_model.h"
#include "testing/declared_error_test.h"

namespace {

struct TestOptions : Options {
  TestOptions() : Options(DT_AlgOpts) {}
  char* GetLogText() override { return nullptr; }
};

class RunElemTest : public testkit::DeclaredErrorTest {};

// An element made and held by the test, so its count can be read after the list lets go.
RunElem* Held(RunElem* e) {
  // The caller owes one Release for this; an element that is also in one list therefore reads 2.
  e->AddRef();
  return e;
}

TEST_F(RunElemTest, ElementsHoldTheirObjectsAndAssignmentSwapsThem) {
  auto* opts = new TestOptions;
  auto* xfm = new TestOptions;
  auto* model = new MvModel("model", 0);
  for (RefClass* o : std::initializer_list<RefClass*>{opts, xfm, model}) o->AddRef();
  {
    RunElem run("PCA", 7, opts, xfm);
    RunElem predict(model, 9, nullptr);
    EXPECT_STREQ(run.GetAlg(), "PCA");
    EXPECT_EQ(run.GetXcl(), 7u);
    EXPECT_EQ(run.GetModel(), nullptr);
    EXPECT_EQ(predict.GetAlg(), nullptr);
    EXPECT_EQ(predict.GetOpts(), nullptr);
    EXPECT_EQ(predict.GetXfmOpts(), nullptr);
    EXPECT_EQ(opts->GetRefCount(), 2);
    EXPECT_EQ(model->GetRefCount(), 2);
    RunElem nameless(nullptr, 1, nullptr, nullptr);
    EXPECT_STREQ(nameless.GetAlg(), "");

    // Self-assignment must leave both the name and the count of 2 as they were.
    run = run;
    EXPECT_STREQ(run.GetAlg(), "PCA");
    EXPECT_EQ(opts->GetRefCount(), 2);
    // run drops its two options objects, taking each from 2 to 1, and becomes the second element
    // to hold model: test, predict and run make 3.
    run = predict;
    EXPECT_EQ(run.GetAlg(), nullptr);
    EXPECT_EQ(run.GetXcl(), 9u);
    EXPECT_EQ(run.GetModel(), model);
    EXPECT_EQ(opts->GetRefCount(), 1);
    EXPECT_EQ(xfm->GetRefCount(), 1);
    EXPECT_EQ(model->GetRefCount(), 3);
  }
  EXPECT_EQ(model->GetRefCount(), 1);
  for (RefClass* o : std::initializer_list<RefClass*>{opts, xfm, model}) o->Release();
}

TEST_F(RunElemTest, RemoveMovesTheLaterElementsDown) {
  RunElem* e[3];
  RunElemBuffer list;
  for (auto*& x : e) {
    x = Held(new RunElem("KNN", 1, nullptr, nullptr));
    ASSERT_TRUE(list.Add(x));
  }
  EXPECT_EQ(e[0]->GetRefCount(), 2);
  ASSERT_TRUE(list.Remove(0));
  EXPECT_EQ(list.Size(), 2u);
  EXPECT_EQ(list[0], e[1]);
  EXPECT_EQ(list[1], e[2]);
  EXPECT_EQ(e[0]->GetRefCount(), 1);
  // Two elements remain, at 0 and 1, so 2 lies past the end and -1 before the start.
  EXPECT_FALSE(list.Remove(2));
  EXPECT_FALSE(list.Remove(-1));
  list.Clear();
  for (RunElem* x : e) {
    EXPECT_EQ(x->GetRefCount(), 1);
    x->Release();
  }
}

TEST_F(RunElemTest, ClearKeepsTheSlotsAndAddGoesAfterThem) {
  RunElemBuffer list;
  RunElem* a = Held(new RunElem("PLS", 1, nullptr, nullptr));
  RunElem* b = Held(new RunElem("PCR", 2, nullptr, nullptr));
  RunElem* c = Held(new RunElem("CLS", 3, nullptr, nullptr));
  list.Add(a);
  list.Add(b);
  list.Clear();
  // Clear empties the slots without shrinking the list, so the next Add goes to index 2 instead of
  // reusing slot 0.
  EXPECT_EQ(list.Size(), 2u);
  EXPECT_EQ(list[0], nullptr);
  EXPECT_EQ(list[1], nullptr);
  EXPECT_EQ(a->GetRefCount(), 1);
  ASSERT_TRUE(list.Add(c));
  EXPECT_EQ(list.Size(), 3u);
  EXPECT_EQ(list[2], c);
  list.Clear();
  for (RunElem* x : {a, b, c}) x->Release();
}

TEST_F(RunElemTest, AssignmentSharesTheElementsAndSelfAssignmentKeepsThem) {
  // The first argument is the base index: a lands at 1 and b at 2.
  RunElemBuffer list(1, 4);
  RunElem* a = Held(new RunElem("PCA", 1, nullptr, nullptr));
  RunElem* b = Held(new RunElem("SIMCA", 2, nullptr, nullptr));
  list.Add(a);
  list.Add(b);
  RunElemBuffer& same = list;
  list = same;
  EXPECT_EQ(list.Size(), 2u);
  EXPECT_EQ(list[1], a);
  EXPECT_EQ(list[2], b);
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_EQ(b->GetRefCount(), 2);
  {
    RunElemBuffer copy(list);
    EXPECT_EQ(copy.GetBaseIndex(), 1);
    EXPECT_EQ(copy[1], a);
    EXPECT_EQ(a->GetRefCount(), 3);
    RunElemBuffer other;
    other.Add(b);
    // other already holds b and must let that hold go first: test, list, copy and other make 4,
    // not 5.
    other = list;
    EXPECT_EQ(other.Size(), 2u);
    EXPECT_EQ(b->GetRefCount(), 4);
  }
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_EQ(b->GetRefCount(), 2);
  list.Clear();
  a->Release();
  b->Release();
}

}  // namespace
