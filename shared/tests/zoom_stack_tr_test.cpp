/*
 * Tests the zoom state record and the stack that holds such states, with each test working on its
 * own stack z. States are written and compared as arrays of six doubles, two corners of three,
 * which Push splits for PushState and Read3 fills from the stack's readers. The first state pushed
 * is the base, which Undo returns but does not remove.
 */
#include "shared/zoom_stack_tr.h"

#include <array>

#include "shared/n_mark.h"
#include "testing/declared_error_test.h"

namespace {

typedef std::array<double, 6> State;

class ZoomStackTest : public testkit::DeclaredErrorTest {
 protected:
  // z is released first, while the base fixture is still set up.
  void TearDown() override {
    z->ShakeTag();
    testkit::DeclaredErrorTest::TearDown();
  }
  void Push(const State& s) { ASSERT_TRUE(z->PushState(s[0], s[1], s[2], s[3], s[4], s[5])); }
  template <class Read>
  static State Read3(Read read) {
    State s;
    read(s.data(), s.data() + 3);
    return s;
  }
  State Current() const { return Read3([&](double* a, double* b) { z->GetCurrent(a, b); }); }
  State Base() const { return Read3([&](double* a, double* b) { z->GetBase(a, b); }); }
  State Undo() { return Read3([&](double* a, double* b) { z->Undo(a, b); }); }

  ZoomStackTR* z = new ZoomStackTR;
  const State zero{}, base{0, 0, 0, 10, 20, 0}, in1{1, 2, 0, 5, 6, 0}, in2{2, 3, 0, 4, 5, 1.5};
};

TEST_F(ZoomStackTest, StateHoldsTwoCornersOfThreeDoubles) {
  ZoomStateTR* s = new ZoomStateTR;
  EXPECT_EQ(s->GetType(), 1017u);
  double a[3], b[3];
  s->Get(a, b);
  EXPECT_EQ(State({a[0], a[1], a[2], b[0], b[1], b[2]}), zero);
  s->Set(0.1, -2e300, 3, 4, 5, 1e-300);
  s->Get(a, b);
  EXPECT_EQ(State({a[0], a[1], a[2], b[0], b[1], b[2]}), State({0.1, -2e300, 3, 4, 5, 1e-300}));
  s->ShakeTag();
}

TEST_F(ZoomStackTest, AcceptsOnlyZoomStates) {
  EXPECT_EQ(z->GetType(), 1018u);
  NMark* mark = new NMark(BYTE(1));
  EXPECT_FALSE(z->Push(mark));
  EXPECT_EQ(z->Count(), 0u);
  // The refused mark is still the test's to release, while the accepted state below is left to the
  // stack.
  mark->ShakeTag();
  ZoomStateTR* state = new ZoomStateTR;
  EXPECT_TRUE(z->Push(state));
  EXPECT_EQ(z->Count(), 1u);
}

TEST_F(ZoomStackTest, EmptyStackGivesZeros) {
  EXPECT_EQ(Current(), zero);
  EXPECT_EQ(Base(), zero);
  EXPECT_EQ(Undo(), zero);
  EXPECT_TRUE(z->IsAtBase());
  EXPECT_EQ(z->PopToBase(), 0u);
}

TEST_F(ZoomStackTest, UndoStepsBackButKeepsTheBase) {
  Push(base);
  Push(in1);
  Push(in2);
  EXPECT_EQ(Current(), in2);
  EXPECT_EQ(Base(), base);
  EXPECT_FALSE(z->IsAtBase());
  // Undo returns the state it leaves, not the one it arrives at: in2 comes back and in1 becomes
  // current.
  EXPECT_EQ(Undo(), in2);
  EXPECT_EQ(z->Count(), 2u);
  EXPECT_EQ(Current(), in1);
  EXPECT_EQ(Undo(), in1);
  EXPECT_EQ(z->Count(), 1u);
  EXPECT_EQ(Undo(), base);
  EXPECT_EQ(z->Count(), 1u);
  EXPECT_TRUE(z->IsAtBase());
}

TEST_F(ZoomStackTest, PopToBaseAndReset) {
  for (const State& s : {base, in1, in2, in1}) Push(s);
  // The result is the number of states left, so four pushed states give 1.
  EXPECT_EQ(z->PopToBase(), 1u);
  EXPECT_EQ(Current(), base);
  Push(in1);
  Push(in2);
  ASSERT_TRUE(z->Reset(in2.data(), in2.data() + 3));
  EXPECT_EQ(z->Count(), 1u);
  EXPECT_EQ(Base(), in2);
  EXPECT_EQ(Current(), in2);
}

}  // namespace
