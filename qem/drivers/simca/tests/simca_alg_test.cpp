// The begun SIMCA driver: its identity and result objects, the factor limits of a class table,
// and the percent variances with their floor.
#include "qem/drivers/simca/simca_alg.h"

#include "qem/drivers/simca/simca_options.h"
#include "qem/drivers/simca/simca_results.h"
#include "qem/tests/qem_fixture.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

class SimcaAlgTest : public qemtest::QemFixture {};

// Class values 1..3 with the sizes given.
Matrix* ClassTable(std::initializer_list<float> sizes) {
  // Column 1 holds the class value and column 2 its size, the layout the driver reads from its
  // class table.
  auto* t = new Matrix(2, ULONG(sizes.size()));
  ULONG r = 1;
  for (float n : sizes) {
    t->Set(1, r, float(r));
    // The row moves on only in this second call, so both cells of a class land in the same row.
    t->Set(2, r++, n);
  }
  return t;
}

TEST_F(SimcaAlgTest, IdentityResultObjectsAndDiagnosticNames) {
  SIMCAAlg alg;
  EXPECT_STREQ(alg.ShortName(), "SIMCA");
  EXPECT_EQ(alg.GetAlgoID(), 4u);
  EXPECT_TRUE(alg.CanSaveObject());
  DataType* set = alg.InstVar(DT_AlgResults);
  ASSERT_NE(dynamic_cast<SIMSETRes*>(set), nullptr);
  // The object arrives without a reference, so it takes one and drops it to be freed.
  set->AddRef();
  set->Release();
  DataType* cls = alg.InstVar(DT_SubAlgResults);
  ASSERT_NE(dynamic_cast<SIMRes*>(cls), nullptr);
  cls->AddRef();
  EXPECT_EQ(cls->GetType(), DT_SubAlgResults);
  cls->Release();
  EXPECT_EQ(alg.InstVar(DT_AlgOpts), nullptr);
  MvNames* names = alg.GenOutlierDiagNames(false);
  ASSERT_NE(names, nullptr);
  names->AddRef();
  ASSERT_EQ(names->Size(), 3u);
  EXPECT_STREQ(names->Ref(1), "Mahalanobis Distance");
  EXPECT_STREQ(names->Ref(2), "Sample Residual");
  EXPECT_STREQ(names->Ref(3), "Probability");
  names->Release();
}

TEST_F(SimcaAlgTest, FactorLimitsFollowTheSmallestClassAndTheCentring) {
  SIMCAAlg alg;
  EXPECT_EQ(alg.MaxComponentsAllowed(10), 5u);
  // An odd count rounds down: 10 and 11 both give 5.
  EXPECT_EQ(alg.MaxComponentsAllowed(11), 5u);
  Matrix* table = ClassTable({6, 4, 9});
  table->AddRef();
  SIMCAOptions o;
  struct Case { SCALING scaling; ULONG xVars; int limit, reduction; };
  // The smallest class has 4 samples, so the limit is 4 unless there are fewer X variables, as in
  // the case with 3. The expected reduction is 1 for mean centring and Pareto scaling and 0 for
  // the other three.
  for (const Case& c : {Case{SCALING_MEAN_CENTER, 20, 4, 1}, Case{SCALING_NONE, 20, 4, 0},
                        Case{SCALING_AUTOSCALE, 3, 3, 0}, Case{SCALING_PARETO, 4, 4, 1},
                        Case{SCALING_RANGE, 20, 4, 0}}) {
    o.SetScaling(c.scaling);
    ASSERT_TRUE(alg.SetOptions(&o));
    // Starting at -1, a value no case expects, shows that both outputs are really written.
    int limit = -1, reduction = -1;
    alg.MaxComponentsForValidation(19, c.xVars, &limit, &reduction, table);
    EXPECT_EQ(limit, c.limit) << int(c.scaling) << " " << c.xVars;
    EXPECT_EQ(reduction, c.reduction) << int(c.scaling) << " " << c.xVars;
  }
  table->Release();
}

TEST_F(SimcaAlgTest, PercentVariancesOfTheDiagonalWithAFloorOnTheVariance) {
  Matrix s(3, 3);
  s.Set(1, 1, 3);
  s.Set(2, 2, 2);
  s.Set(3, 3, 1);
  s.Set(2, 1, 7);  // off the diagonal: not read
  Vector* v = SIMCAAlg::GenPerCentVariance(&s, 20.0, 5);
  ASSERT_NE(v, nullptr);
  v->AddRef();
  ASSERT_EQ(v->Size(), 5u);
  // Each value is the squared diagonal element as a percentage of the variance: 9, 4 and 1 out of
  // 20 give 45, 20 and 5. Factors beyond the diagonal get 0.
  EXPECT_FLOAT_EQ(v->Get(1), 45.0f);
  EXPECT_FLOAT_EQ(v->Get(2), 20.0f);
  EXPECT_FLOAT_EQ(v->Get(3), 5.0f);
  EXPECT_EQ(v->Get(4), 0.0f);
  v->Release();
  // A variance of 0 is replaced by the floor of 1e-24, so the result is the finite value 9e26
  // instead of a division by zero.
  v = SIMCAAlg::GenPerCentVariance(&s, 0.0, 1);
  ASSERT_NE(v, nullptr);
  v->AddRef();
  EXPECT_FLOAT_EQ(v->Get(1), float(9.0 * 100.0 / 1e-24));
  v->Release();
}

}  // namespace
