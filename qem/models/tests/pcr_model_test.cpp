#include "qem/models/pcr_model.h"

#include <gtest/gtest.h>

#include "qem/models/tests/regression_fixture.h"

namespace {

class PcrModelTest : public regtest::RegressionFixture {};

TEST_F(PcrModelTest, PcrOSCProductsAndTheReplacedFactorMatrices) {
  regtest::ResultShape shape;
  shape.algorithm = kAlgoPCR;
  shape.osc = 1;
  PcrModel* m = Linked<PcrModel>(MakeResult(shape));
  Matrix* weights = m->GenOSCWeights(1);
  ASSERT_NE(weights, nullptr);
  weights->AddRef();
  EXPECT_EQ(weights->Get(1, 5), 5.0f);
  weights->Release();
  Matrix* v = Temp(regtest::Rows(1, {3}));
  Matrix* s = Temp(regtest::Rows(1, {4}));
  Matrix* uy = m->GetUY(0);
  m->SetVandS(0, v, s);
  EXPECT_EQ(m->GetV(0), v);
  EXPECT_EQ(m->GetS(0), s);
  EXPECT_EQ(m->GetUY(0), uy);
  m->SetUY(0, v);
  EXPECT_EQ(m->GetUY(0), v);
  EXPECT_EQ(m->GetS(0), s);
  m->Release();
}

}  // namespace
