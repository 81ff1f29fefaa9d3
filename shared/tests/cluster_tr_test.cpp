/*
 * Exercises a record of cluster merges: three index vectors and a distance vector held as member
 * records, plus a largest distance kept in the record's own block. The tests go from the accessors
 * to a full round trip through the streamer, then feed single blocks and members straight to the
 * record to see what it refuses.
 */
#include "shared/cluster_tr.h"

#include <cstring>

#include "shared/n_vector_float.h"
#include "shared/n_vector_int.h"
#include "shared/tests/record_bytes.h"
#include "shared/tests/record_probe.h"
#include "testing/declared_error_test.h"

namespace {

class ClusterTRTest : public testkit::DeclaredErrorTest {};

// Takes the stored size apart from the bytes, so a test can state both. The inner scope ends the
// proxy before its file is closed.
bool ReadBlockFrom(TagRef* r, const Bytes& bytes, ULONG storedSize) {
  FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  bool read;
  {
    StreamProxy proxy(f);
    read = r->ReadBlock(r, 0, storedSize, &proxy);
  }
  std::fclose(f);
  return read;
}

// Merge i gets high 10 + i, low i, joined 2 + i and distance 0.5 * (i + 1), so each vector answers
// differently and a mix-up shows.
ClusterTR* ThreeMerges() {
  ClusterTR* r = new ClusterTR;
  EXPECT_TRUE(r->InitForMerges(3));
  r->SetDistMax(2.5f);
  for (ULONG i = 0; i < 3; ++i) {
    r->SetIndex(ClusterTR::kHigh, i, LONG(10 + i));
    r->SetIndex(ClusterTR::kLow, i, LONG(i));
    r->SetIndex(ClusterTR::kJoined, i, LONG(2 + i));
    r->SetDistance(i, 0.5f * float(i + 1));
  }
  return r;
}

TEST_F(ClusterTRTest, MergesAreKeptPerVectorAndAbsentVectorsAnswerMinusOne) {
  ClusterTR* empty = new ClusterTR;
  EXPECT_EQ(empty->GetType(), 1022u);
  EXPECT_EQ(empty->m_uVersion, 8u);
  EXPECT_EQ(empty->NumMerges(), 0u);
  EXPECT_EQ(empty->GetIndex(ClusterTR::kHigh, 0), -1);
  EXPECT_EQ(empty->GetDistance(0), -1.0f);
  empty->SetIndex(ClusterTR::kLow, 0, 4);  // nothing to set
  empty->ShakeTag();

  ClusterTR* r = ThreeMerges();
  EXPECT_EQ(r->NumMerges(), 3u);
  EXPECT_EQ(r->GetIndex(ClusterTR::kHigh, 2), 12);
  EXPECT_EQ(r->GetIndex(ClusterTR::kLow, 1), 1);
  EXPECT_EQ(r->GetIndex(ClusterTR::kJoined, 0), 2);
  EXPECT_EQ(r->GetDistance(1), 1.0f);
  EXPECT_EQ(r->GetIndex(ClusterTR::kHigh, 3), -1) << "no entry 3, and none is made";
  // Setting past the end is ignored and does not grow the vectors.
  r->SetIndex(ClusterTR::kHigh, 3, 9);
  EXPECT_EQ(r->NumMerges(), 3u);
  EXPECT_EQ(r->NumberOfSubTagRefs(r), 4u);
  EXPECT_EQ(r->GetSubTagRef(r, 3)->GetType(), kTypeNVectorFloat);
  EXPECT_EQ(r->GetSubTagRef(r, 4), nullptr);
  r->ShakeTag();
}

TEST_F(ClusterTRTest, ATreeReadsBackEqualThroughTheStreamer) {
  ClusterTR* r = ThreeMerges();
  Bytes block = BlockBytes(r, 0);
  ASSERT_EQ(block.size(), 24u);
  float dmax;
  std::memcpy(&dmax, &block[4], 4);
  EXPECT_EQ(dmax, 2.5f);
  // After the version and the largest distance come four words, one for each member, nonzero here
  // because all four are present.
  for (size_t at = 8; at < 24; at += 4) EXPECT_NE(block[at], 0) << at;

  auto* back = static_cast<ClusterTR*>(Restore(Archive(r)));
  ASSERT_NE(back, nullptr);
  // Comparing whole archives covers all that is written, not just the values read below.
  EXPECT_EQ(Archive(back), Archive(r));
  EXPECT_EQ(back->GetIndex(ClusterTR::kHigh, 1), 11);
  EXPECT_EQ(back->GetDistance(2), 1.5f);
  back->ShakeTag();
  r->ShakeTag();
}

// A refused block leaves the record and its members as they were.
TEST_F(ClusterTRTest, OnlyABlockOfExactlyTwentyFourBytesIsRead) {
  ClusterTR* r = ThreeMerges();
  ClusterTR* writer = new ClusterTR;
  // The block of an empty record is the valid base from which each bad one is made.
  Bytes fresh = BlockBytes(writer, 0);
  writer->ShakeTag();
  Bytes longer = fresh;
  longer.push_back(0);
  // The target holds merges and a distance of 2.5, so a block that was partly applied before its
  // refusal would show in the checks below.
  EXPECT_FALSE(ReadBlockFrom(r, longer, 25));
  EXPECT_FALSE(ReadBlockFrom(r, Bytes(fresh.begin(), fresh.end() - 1), 23));
  Bytes old = fresh;
  old[0] = 6;
  EXPECT_FALSE(ReadBlockFrom(r, old, 24));
  EXPECT_EQ(r->NumMerges(), 3u);
  EXPECT_EQ(r->GetDistMax(), 2.5f);

  EXPECT_TRUE(ReadBlockFrom(r, fresh, 24));
  EXPECT_EQ(r->NumMerges(), 0u) << "members arrive as member records after the block";
  EXPECT_EQ(r->GetDistMax(), 0.0f);
  r->ShakeTag();
}

TEST_F(ClusterTRTest, MembersTakeTheirOwnTypeOnly) {
  ClusterTR* r = new ClusterTR;
  auto* ints = new NVectorInt(1, 2);
  auto* floats = new NVectorFloat(1, 2);
  // Slot 3 takes floats and slot 0 integers. A refused record gets no tag and stays with the
  // caller, which is why the same two vectors can be offered again below.
  EXPECT_FALSE(r->SetSubTagRef(r, 3, ints));
  EXPECT_FALSE(r->SetSubTagRef(r, 0, floats));
  EXPECT_FALSE(r->SetSubTagRef(r, 4, ints));
  EXPECT_FALSE(r->SetSubTagRef(r, 1, nullptr));
  EXPECT_TRUE(r->SetSubTagRef(r, 1, ints));
  EXPECT_TRUE(r->SetSubTagRef(r, 3, floats));
  EXPECT_EQ(r->NumMerges(), 0u) << "counted on the high indices";
  EXPECT_EQ(LiveTags(ints), 1u);
  // Keeps the vector alive past its owner, to show that the owner gives back just its own tag.
  ULONG keep = ints->Tag();
  r->ShakeTag();
  EXPECT_EQ(LiveTags(ints), 1u);
  ints->UnTag(keep);
}

}  // namespace
