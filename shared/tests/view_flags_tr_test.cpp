/*
 * Checks the flag record's starting values and its setter rule: FlagB can be raised only while
 * FlagA is set, and once raised it stays up, even after FlagA is cleared.
 */
#include "shared/view_flags_tr.h"

#include "testing/declared_error_test.h"

namespace {

class ViewFlagsTest : public testkit::DeclaredErrorTest {};

TEST_F(ViewFlagsTest, FlagBRisesOnlyWhileFlagAIsSet) {
  ViewFlagsTR* f = new ViewFlagsTR;
  EXPECT_EQ(f->GetType(), 1015u);
  EXPECT_EQ(f->Value(), 1u);
  EXPECT_TRUE(f->FlagA());
  EXPECT_FALSE(f->FlagB());
  EXPECT_FALSE(f->FlagC());

  f->FlagASet(false);
  f->FlagBSet(true);
  EXPECT_FALSE(f->FlagB());
  f->FlagASet(true);
  f->FlagBSet(true);
  EXPECT_TRUE(f->FlagB());
  f->FlagBSet(false);  // lowering it is not possible
  f->FlagASet(false);
  EXPECT_TRUE(f->FlagB());
  f->FlagCSet(true);
  EXPECT_EQ(f->m_bFlagC, 1);
  f->ShakeTag();
}

}  // namespace
