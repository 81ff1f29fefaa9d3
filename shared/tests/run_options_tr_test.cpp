/*
 * Pins the raw layout, argument order and tag handling of the run option records. The layout test
 * copies the bytes after RunOptionsBase from a fresh record and compares them with words built by
 * hand, so a member that moves, changes width or gets another default fails it. The next two tests
 * send distinct values through Init and read them back with Get, also looking at members whose
 * stored order or packing differs from the argument list. The last test follows the tags a record
 * takes on shared members until its own deletion gives them back.
 */
#include "shared/run_options_tr.h"

#include <cstring>

#include "shared/tests/record_probe.h"
#include "testing/declared_error_test.h"

namespace {

class RunOptionsTRTest : public testkit::DeclaredErrorTest {};

// Copies the bytes rather than converting the value, so 0.95f gives its bit pattern 0x3F733333 and
// not 0.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// The algorithm fields as the servers see them: the words after the three base members.
template <class R>
std::vector<uint8_t> Fields(const R& r) {
  // The range runs to sizeof(R), so padding at the end of a record would show up as extra bytes.
  // RunOptionsHCA must give exactly 4 + 4 + 4 + 2 = 14.
  const auto* begin = reinterpret_cast<const uint8_t*>(&r) + sizeof(RunOptionsBase);
  return std::vector<uint8_t>(begin, reinterpret_cast<const uint8_t*>(&r) + sizeof(R));
}

// Each pair is a value and its width in bytes, written lowest byte first: {60, 4} becomes 3C 00 00
// 00 and {0xFFFF, 2} becomes FF FF.
std::vector<uint8_t> Words(std::initializer_list<std::pair<uint32_t, int>> values) {
  std::vector<uint8_t> out;
  for (auto [v, width] : values)
    for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

TEST_F(RunOptionsTRTest, DefaultsOfEveryRecordInTheirLayout) {
  const uint32_t p95 = Bits(0.95f);
  struct Row {
    TagRef* record;
    ULONG type;
    std::vector<uint8_t> fields, want;
  };
  auto* als = new RunOptionsALS;
  auto* smcr = new RunOptionsSMCR;
  auto* cls = new RunOptionsCLS;
  auto* hca = new RunOptionsHCA;
  auto* knn = new RunOptionsKNN;
  auto* pca = new RunOptionsPCA;
  auto* pcr = new RunOptionsPCR;
  auto* pls = new RunOptionsPLS;
  auto* simca = new RunOptionsSIMCA;
  auto* xform = new RunOptionsXFORM;
  auto* plsda = new RunOptionsPLSDA;
  // PCR, PLS and PLSDA must agree on these seven words; the third is the 0.95 threshold.
  const std::vector<uint8_t> calib = Words({{0, 4}, {0, 4}, {p95, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}});
  // The field bytes are copied here, while the records are alive. The empty list for XFORM means
  // it adds nothing to the size of the base. In the ALS row, 0x3DCCCCCD is the pattern of 0.1f.
  Row rows[] = {
      {als, 26, Fields(*als),
       Words({{0, 4}, {0, 4}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 4}, {0, 4}, {60, 4}, {0x3DCCCCCD, 4}, {0, 4}})},
      {smcr, 27, Fields(*smcr), Words({{0, 4}, {0, 4}})},
      {cls, 28, Fields(*cls), Words({{0, 4}, {0, 4}, {0, 4}, {p95, 4}})},
      {hca, 29, Fields(*hca), Words({{0, 4}, {0, 4}, {0, 4}, {0xFFFF, 2}})},
      {knn, 30, Fields(*knn), Words({{0, 4}, {0, 4}})},
      {pca, 31, Fields(*pca), Words({{0, 4}, {0, 4}, {p95, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}})},
      {pcr, 32, Fields(*pcr), calib},
      {pls, 33, Fields(*pls), calib},
      {simca, 34, Fields(*simca), Words({{0, 4}, {0, 4}, {p95, 4}, {0, 4}})},
      {xform, 35, Fields(*xform), {}},
      {plsda, 41, Fields(*plsda), calib},
  };
  for (Row& r : rows) {
    EXPECT_EQ(r.record->GetType(), r.type);
    EXPECT_TRUE(IsRunOptionsType(r.type));
    EXPECT_EQ(r.record->m_uVersion, 0u);
    EXPECT_EQ(r.fields, r.want) << "record " << r.type;
    r.record->ShakeTag();
  }
  // 25 and 36 are the neighbours of the run 26 to 35. Type 41 is accepted although it stands
  // apart, so the check can't be one range up to 41.
  EXPECT_FALSE(IsRunOptionsType(25));
  EXPECT_FALSE(IsRunOptionsType(36));
}

TEST_F(RunOptionsTRTest, PCAKeepsTheQFlagOnlyBehindItsMarker) {
  auto* r = new RunOptionsPCA;
  r->Init(SCALING_MEAN_CENTER, 7, 0.9f, VALIDATING_CROSS, 2, ROTATING_NORMAL, 3, RunOptionsPCA::kExtensionMarker, 1, 1);
  SCALING s;
  uint32_t factors, leaveOut, rotated, marker, count, flag;
  float prob;
  VALIDATING val;
  ROTATING rot;
  r->Get(s, factors, prob, val, leaveOut, rot, rotated, marker, count, flag);
  EXPECT_EQ(s, SCALING_MEAN_CENTER);
  EXPECT_EQ(factors, 7u);
  EXPECT_EQ(prob, 0.9f);
  EXPECT_EQ(val, VALIDATING_CROSS);
  EXPECT_EQ(leaveOut, 2u);
  EXPECT_EQ(rot, ROTATING_NORMAL);
  EXPECT_EQ(rotated, 3u);
  EXPECT_EQ(marker, 0xD656D49Fu);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(flag, 1u);
  // A foreign marker, or the right marker with a count of 0, makes the record drop the flag passed
  // as 1. Get still reports the proper marker and a count of 1, so only the flag shows the
  // difference.
  for (auto [m, c] : {std::pair<uint32_t, uint32_t>{0x12345678, 1}, {RunOptionsPCA::kExtensionMarker, 0}}) {
    r->Init(SCALING_NONE, 1, 0.5f, VALIDATING_NONE, 0, ROTATING_NONE, 0, m, c, 1);
    r->Get(s, factors, prob, val, leaveOut, rot, rotated, marker, count, flag);
    EXPECT_EQ(flag, 0u);
    EXPECT_EQ(marker, 0xD656D49Fu);
    EXPECT_EQ(count, 1u);
  }
  r->ShakeTag();
}

TEST_F(RunOptionsTRTest, ValuesComeBackInTheOrderInitTakesThem) {
  auto* als = new RunOptionsALS;
  // Each constraint word packs two 16-bit members, amounts in the low half and profiles in the
  // high half. 0xFFFF0000 therefore stores 0 and -1, 0x0000FFFF stores -1 and 0, and Get must join
  // the halves again without the sign of one spilling into the other.
  als->Init(SCALING_PARETO, 3, 0xFFFF0000u, 0x0000FFFFu, CLOSURE_PROFILES, INIT_ESTIMATES_FROM_COLUMNS, 99, 0.25f, 0);
  EXPECT_EQ(als->m_iNonNegAmounts, 0);
  EXPECT_EQ(als->m_iNonNegProfiles, -1);
  EXPECT_EQ(als->m_iUnimodAmounts, -1);
  EXPECT_EQ(als->m_iUnimodProfiles, 0);
  SCALING s;
  uint32_t sources, nn, um, iters, reserved;
  CLOSURE_CHOICE closure;
  INIT_ESTIMATES_SRC init;
  float tol;
  als->Get(s, sources, nn, um, closure, init, iters, tol, reserved);
  EXPECT_EQ(nn, 0xFFFF0000u);
  EXPECT_EQ(um, 0x0000FFFFu);
  EXPECT_EQ(closure, CLOSURE_PROFILES);
  EXPECT_EQ(iters, 99u);
  EXPECT_EQ(tol, 0.25f);
  als->ShakeTag();

  auto* cls = new RunOptionsCLS;
  // Init takes the threshold before the validation, while the record stores them the other way
  // round; checking the members as well as Get catches a swap that both methods share.
  cls->Init(SCALING_AUTOSCALE, 0.8f, VALIDATING_CLASS, 4);
  EXPECT_EQ(cls->m_uValidation, 3u);  // stored after scaling, before the threshold
  EXPECT_EQ(cls->m_fProbThreshold, 0.8f);
  float prob;
  VALIDATING val;
  uint32_t lo;
  cls->Get(s, prob, val, lo);
  EXPECT_EQ(prob, 0.8f);
  EXPECT_EQ(val, VALIDATING_CLASS);
  EXPECT_EQ(lo, 4u);
  cls->ShakeTag();

  auto* pls = new RunOptionsPLS;
  pls->Init(SCALING_AUTOSCALE, 5, 0.9f, VALIDATING_STEP, 2, 1, 0.001f);
  EXPECT_EQ(pls->GetType(), 33u);
  uint32_t f, osc;
  float oscTol;
  pls->Get(s, f, prob, val, lo, osc, oscTol);
  EXPECT_EQ(f, 5u);
  EXPECT_EQ(osc, 1u);
  EXPECT_EQ(oscTol, 0.001f);
  pls->ShakeTag();
}

TEST_F(RunOptionsTRTest, MembersAreSharedByTypeAndGivenBackOnDeletion) {
  // The counter is one static for the whole test program, so earlier deletions have to be cleared
  // first.
  DeletedRecords() = 0;
  auto* r = new RunOptionsKNN;
  auto* xfm = new TransformOptionsTR;
  xfm->Destructor = CountedDestructor<TODestructor>;
  auto* classes = new NVectorFloat(1, 3);
  // The casts get a record of the wrong type past the compiler; the refusal has to come from the
  // type check at run time, and it leaves the member null.
  EXPECT_FALSE(r->TrnOpts_Share(reinterpret_cast<TransformOptionsTR*>(classes)));
  EXPECT_FALSE(r->ValClassVar_Share(reinterpret_cast<NVectorFloat*>(xfm)));
  EXPECT_EQ(r->TrnOpts(), nullptr);
  ASSERT_TRUE(r->TrnOpts_Share(xfm));
  ASSERT_TRUE(r->ValClassVar_Share(classes));
  // Member3 takes a record of either type while empty, but once it holds xfm only the same type or
  // null may replace it. xfm now has one tag from each of two members.
  ASSERT_TRUE(r->Member3_Share(xfm));
  EXPECT_FALSE(r->Member3_Share(classes)) << "a change of type";
  EXPECT_EQ(LiveTags(xfm), 2u);
  ASSERT_TRUE(r->TrnOpts_Share(xfm)) << "sharing the record held keeps it";
  EXPECT_EQ(LiveTags(xfm), 2u);
  ASSERT_TRUE(r->Member3_Share(nullptr));
  EXPECT_EQ(LiveTags(xfm), 1u);
  // Deleting r returns the last tag on xfm. Only xfm has the counting destructor, so the count is
  // 1 although classes was held too.
  r->ShakeTag();
  EXPECT_EQ(DeletedRecords(), 1);
}

}  // namespace
