/*
 * Checks a cluster data set, a list of merges with two indexes, a sample count and a distance for
 * each, together with the largest distance. Its archive is a 16-byte head followed by 16 bytes per
 * merge, so the count in the head decides how much must follow. A refused restore leaves the set
 * as it was, so one set can be tried against many damaged blocks.
 */
#include "qem/algorithms/cluster_data_set.h"

#include <cstring>
#include <vector>

#include "shared/cluster_tr.h"
#include "testing/archive_bytes.h"
#include "testing/declared_error_test.h"
#include "testing/declared_errors.h"

namespace {

using testkit::Bytes;
using testkit::At;
using testkit::ArchiveOf;
using testkit::RestoredTo;

class ClusterDataSetTest : public testkit::DeclaredErrorTest {};

// Merge i gets indexes 5 - i and i, 2 + i samples and distance 1.5 * (i + 1), so the rows differ
// in all four fields. The caller owns the reference.
ClusterDataSet* ThreeMerges() {
  auto* set = new ClusterDataSet(3);
  set->AddRef();
  set->DistMax_Set(4.5f);
  for (ULONG i = 0; i < 3; ++i) {
    set->IdxHigh_Set(i, LONG(5 - i));
    set->IdxLo_Set(i, LONG(i));
    set->NumSamps_Set(i, LONG(2 + i));
    set->MrDist_Set(i, 1.5f * float(i + 1));
  }
  return set;
}

// The size is 16 + 3 * 16 = 64. The head holds the largest distance at 0, the count at 4 and eight
// zero bytes.
TEST_F(ClusterDataSetTest, ThreeMergesArchiveAsSixtyFourBytes) {
  ClusterDataSet* set = ThreeMerges();
  EXPECT_EQ(set->GetType(), DT_ClusterDataSet);
  Bytes a = ArchiveOf(*set);
  ASSERT_EQ(a.size(), 64u);
  EXPECT_EQ(At<float>(a, 0), 4.5f);
  EXPECT_EQ(At<ULONG>(a, 4), 3u);
  for (size_t at = 8; at < 16; ++at) EXPECT_EQ(a[at], 0) << at;
  for (ULONG i = 0; i < 3; ++i) {
    EXPECT_EQ(At<ULONG>(a, 16 + 16 * i), 5 - i);
    EXPECT_EQ(At<ULONG>(a, 20 + 16 * i), i);
    EXPECT_EQ(At<ULONG>(a, 24 + 16 * i), 2 + i);
    EXPECT_EQ(At<float>(a, 28 + 16 * i), 1.5f * float(i + 1));
  }

  ClusterDataSet back;
  Bytes longer = a;
  // Sixteen stray bytes follow the archive, and Restore still answers 64, because it reads as far
  // as the count asks.
  longer.resize(80, 0xAB);
  EXPECT_EQ(RestoredTo(back, longer), 64);
  EXPECT_EQ(back.ClusterCount(), 3u);
  ClusterTR* r = back.ClusterTRRef();
  ASSERT_NE(r, nullptr);
  for (ULONG m = 0; m < ClusterTR::kMembers; ++m)
    EXPECT_EQ(static_cast<NDimension*>(r->MemberRef(m))->DimensionSize(0), 3u) << m;
  EXPECT_EQ(ArchiveOf(back), a);
  set->Release();
}

// Two kinds of emptiness are told apart: without a record the getters answer 0, and with a record
// that has no vectors they answer -1. Neither state gives an archive.
TEST_F(ClusterDataSetTest, WithoutRecordOrVectorsTheGettersAnswerTheirDefaults) {
  ClusterDataSet empty;
  bool none = false;
  EXPECT_TRUE(ArchiveOf(empty, &none).empty());
  EXPECT_TRUE(none);
  EXPECT_EQ(empty.ClusterCount(), 0u);
  EXPECT_EQ(empty.IdxHigh(0), 0);
  EXPECT_EQ(empty.MrDist(0), 0.0f);
  EXPECT_EQ(empty.DistMax(), 0.0f);
  empty.DistMax_Set(3.0f);
  EXPECT_TRUE(empty.isValid());

  ClusterDataSet bare(new ClusterTR);
  EXPECT_EQ(bare.IdxHigh(0), -1);
  EXPECT_EQ(bare.NumSamps(2), -1);
  EXPECT_EQ(bare.MrDist(0), -1.0f);
  EXPECT_TRUE(ArchiveOf(bare, &none).empty());
  EXPECT_TRUE(none);
  // Init succeeds and drops the record that the set was made with.
  EXPECT_TRUE(bare.Init());
  EXPECT_EQ(bare.ClusterTRRef(), nullptr);
}

// A count beyond the block, or a head cut short, is refused before anything is made for it; the
// set keeps what it had.
TEST_F(ClusterDataSetTest, DamagedArchivesAreRefused) {
  ClusterDataSet* set = ThreeMerges();
  Bytes a = ArchiveOf(*set);
  Bytes huge = a;
  // Changes the top byte of the count, turning 3 into 0x7F000003.
  huge[7] = 0x7F;  // n of about two thousand million
  Bytes oneShort(a.begin(), a.begin() + 63);
  std::vector<Bytes> bad = {huge, oneShort};
  for (size_t cut = 0; cut < 16; ++cut) bad.emplace_back(a.begin(), a.begin() + cut);
  // The cuts at 17, 33 and 49 each end one byte into a merge's row.
  for (size_t cut = 17; cut < 64; cut += 16) bad.emplace_back(a.begin(), a.begin() + cut);
  for (const Bytes& b : bad) {
    EXPECT_EQ(RestoredTo(*set, b), -1) << b.size();
    EXPECT_NE(testkit::TakeError(), 0u);
    EXPECT_EQ(set->ClusterCount(), 3u);
    EXPECT_EQ(set->IdxHigh(0), 5);
  }
  // Sixteen zero bytes are a complete archive of no merges, so they are accepted and replace the
  // three merges.
  Bytes zero(16, 0);
  EXPECT_EQ(RestoredTo(*set, zero), 16);
  EXPECT_EQ(set->ClusterCount(), 0u);
  set->Release();
}

}  // namespace
