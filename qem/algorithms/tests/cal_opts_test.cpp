/*
 * Checks the calibration options object: its defaults, its log line, its copy and its handling of
 * the mask name. Reference counts are compared along with the values, because two option objects
 * can hold one MvName. The getter for that name adds no reference, so the counts seen are those of
 * the option objects themselves.
 */
#include "qem/algorithms/cal_opts.h"

#include <cstring>
#include <string>

#include "testing/declared_error_test.h"
#include "velmar/data/mv_name.h"
#include "velmar/memory/heap_manager.h"

namespace {

class CALOptionsTest : public testkit::DeclaredErrorTest {};

// Gives the bit pattern of a float, so the defaults are compared exactly: 0x3F733333 is the float
// nearest to 0.95 and 0x3A83126F the one nearest to 0.001.
ULONG Bits(float f) {
  ULONG w;
  std::memcpy(&w, &f, 4);
  return w;
}

// GetLogText hands over a heap string that the caller must give back with i_free, so it is copied
// first. A null answer reads as empty text.
std::string LogText(CALOptions& o) {
  char* text = o.GetLogText();
  std::string out = text ? text : "";
  i_free(text);
  return out;
}

TEST_F(CALOptionsTest, DefaultsAndLogText) {
  CALOptions o;
  EXPECT_EQ(o.GetType(), DT_AlgOpts);
  EXPECT_EQ(LogText(o), "1 factors, Scaling:2, Val:0, LeaveOut:1, TOC:0");
  EXPECT_EQ(Bits(o.GetProbThreshold()), 0x3F733333u);
  EXPECT_EQ(Bits(o.GetPredProbLimit()), 0x3F733333u);
  EXPECT_EQ(Bits(o.GetOSCTolerance()), 0x3A83126Fu);
  EXPECT_EQ(o.GetClassVarIndexForYs(), 0u);
  EXPECT_EQ(o.GetOSCComponents(), 0u);
  EXPECT_EQ(o.GetAdjustType(), 0u);
  EXPECT_EQ(o.GetAdjustWindow(), 0u);
  EXPECT_STREQ(o.GetAdjustMaskName()->Text(), "Mask");

  o.SetComponents(6);
  // The log line prints enumerations as numbers: this one shows as Scaling:4, and VALIDATING_CLASS
  // shows as Val:3.
  o.SetScaling(static_cast<SCALING>(4));
  o.SetValidation(VALIDATING_CLASS);
  o.SetLeaveOut(3);
  o.SetCalibTransfer(1);
  EXPECT_EQ(LogText(o), "6 factors, Scaling:4, Val:3, LeaveOut:3, TOC:1");
}

TEST_F(CALOptionsTest, CopySharesTheMaskNameAndMakesOneWhenTheSourceHasNone) {
  CALOptions source, target;
  source.SetComponents(9);
  source.SetOSCComponents(2);
  source.SetOSCTolerance(0.5f);
  source.SetPredProbLimit(0.8f);
  source.SetAdjustType(MvADJUST_PIECEWISE);
  source.SetAdjustWindow(5);
  source.SetClassVarIndexForYs(2);
  // Takes the name away before the copy. Afterwards both objects answer the same "Mask" name, and
  // its count of 2 is one reference for each of them.
  source.SetAdjustMaskName(nullptr);
  target.Copy(&source);
  MvName* mask = source.GetAdjustMaskName();
  ASSERT_NE(mask, nullptr);
  EXPECT_STREQ(mask->Text(), "Mask");
  EXPECT_EQ(target.GetAdjustMaskName(), mask);
  EXPECT_EQ(mask->GetRefCount(), 2);
  EXPECT_EQ(target.GetComponents(), 9u);
  EXPECT_EQ(target.GetOSCComponents(), 2u);
  EXPECT_EQ(target.GetOSCTolerance(), 0.5f);
  EXPECT_EQ(target.GetPredProbLimit(), 0.8f);
  EXPECT_EQ(target.GetAdjustType(), ULONG(MvADJUST_PIECEWISE));
  EXPECT_EQ(target.GetAdjustWindow(), 5u);
  EXPECT_EQ(target.GetClassVarIndexForYs(), 2u);
}

TEST_F(CALOptionsTest, SettingTheNameItHoldsKeepsIt) {
  CALOptions o;
  MvName* held = o.GetAdjustMaskName();
  EXPECT_EQ(held->GetRefCount(), 1);
  // The count is 1 here, so a setter that released the old name before taking the new one would
  // destroy the very name it is given.
  o.SetAdjustMaskName(held);
  EXPECT_EQ(o.GetAdjustMaskName(), held);
  EXPECT_EQ(held->GetRefCount(), 1);
  EXPECT_STREQ(held->Text(), "Mask");
}

}  // namespace
