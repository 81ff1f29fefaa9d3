/*
 * Checks the base record: its member order, tag bookkeeping, heap, tag reports and block reading.
 * Tag hands out rising numbers and sets one bit for each, UnTag clears the bit, and returning the
 * last live tag deletes the record. SafeReplace builds on this to swap a member together with its
 * tag. Many tests therefore end by returning their tags instead of deleting the record, because
 * deleting a tagged record stops the process.
 */
#include "shared/tag_ref.h"

#include "platform/kernel/heap.h"
#include "shared/report_path.h"
#include "shared/tests/record_bytes.h"
#include "shared/type_id_registry.h"
#include "testing/declared_error_test.h"
#include "testing/scratch_log.h"
#include "velmar/memory/heap_manager.h"

namespace {

class TagRefTest : public testkit::DeclaredErrorTest {};

// Tag t is bit (t - 1) % 32 of word (t - 1) / 32, so tag 33 is bit 0 of word 1. t must be from 1
// to m_uRefCount, as nothing here checks it.
bool TagLive(const TagRef* r, ULONG t) { return (r->m_pTagBits[(t - 1) / 32] >> ((t - 1) % 32)) & 1; }

TEST_F(TagRefTest, HeaderWordsStandInTheirOrder) {
  TagRef r;
  const char* base = reinterpret_cast<const char*>(&r);
  EXPECT_EQ(reinterpret_cast<const char*>(&r.m_uType), base);
  EXPECT_LT(reinterpret_cast<const char*>(&r.Destructor), reinterpret_cast<const char*>(&r.m_uVersion));
  EXPECT_LT(reinterpret_cast<const char*>(&r.m_uVersion), reinterpret_cast<const char*>(&r.NumberOfBlocks));
  EXPECT_LT(reinterpret_cast<const char*>(&r.SetSubTagRef), reinterpret_cast<const char*>(&r.m_uRefCount));
  EXPECT_LT(reinterpret_cast<const char*>(&r.m_pTagBits), reinterpret_cast<const char*>(&r.m_uHaltOnTag));
  EXPECT_EQ(r.GetType(), 0u);
  EXPECT_EQ(r.m_uRefCount, 0u);
  EXPECT_EQ(r.m_pTagBits, nullptr);
  EXPECT_FALSE(r.IsReferenced());
}

TEST_F(TagRefTest, RecordsLiveInHeapThree) {
  TagRef* r = new TagRef;
  ASSERT_NE(i_heap_table()[kHeapTagRef], 0u);
  EXPECT_EQ(i_block_heap(r), i_heap_table()[kHeapTagRef]);
  r->ShakeTag();
}

TEST_F(TagRefTest, TagsOneToThirtyThreeGrowTheBitmapAndKeepTheOldBits) {
  TagRef* r = new TagRef;
  for (ULONG t = 1; t <= 32; ++t) ASSERT_EQ(r->Tag(), t);
  ULONG* firstBitmap = r->m_pTagBits;
  EXPECT_EQ(firstBitmap[0], 0xFFFFFFFFu);
  EXPECT_TRUE(r->UnTag(7));
  // Tag 7 is free again, yet the next number is 33: returned numbers are not reused, so a stale
  // tag can't match a newer holder. The 33rd tag needs a second word, which moves the bitmap, and
  // a pointer kept to the old one may only be compared.
  EXPECT_EQ(r->Tag(), 33u);
  EXPECT_NE(r->m_pTagBits, firstBitmap);
  EXPECT_EQ(r->m_pTagBits[0], 0xFFFFFFFFu & ~(1u << 6));
  EXPECT_EQ(r->m_pTagBits[1], 1u);
  for (ULONG t = 1; t <= 33; ++t) {
    if (t != 7) {
      ASSERT_TRUE(r->UnTag(t)) << t;  // the last one deletes the record
    }
  }
}

TEST_F(TagRefTest, UnTagOfUnknownOrReturnedTags) {
  TagRef* r = new TagRef;
  r->Tag();
  r->Tag();
  r->Tag();
  EXPECT_FALSE(r->UnTag(5));
  EXPECT_FALSE(r->UnTag(0));
  // The count is of tags handed out, not of live ones, and a refused UnTag leaves it alone.
  EXPECT_EQ(r->m_uRefCount, 3u);
  EXPECT_TRUE(r->UnTag(2));
  EXPECT_FALSE(r->UnTag(2));
  EXPECT_TRUE(r->IsReferenced());
  EXPECT_TRUE(TagLive(r, 1));
  EXPECT_TRUE(TagLive(r, 3));
  r->UnTag(1);
  r->UnTag(3);
}

TEST_F(TagRefTest, SafeReplaceTable) {
  TagRef* held = new TagRef;
  ULONG heldTag = held->Tag();
  TagRef* other = CreateTagRefByType(kTypeCharBuff);
  TagRef* member = held;
  ULONG memberTag = heldTag;

  EXPECT_FALSE(SafeReplace(member, memberTag, other));  // another type: nothing changes
  EXPECT_EQ(member, held);
  EXPECT_EQ(memberTag, heldTag);

  // The new tag has to be taken before the old one is returned; the other way round, held would
  // lose its only tag and be deleted. That is why the tag goes from 1 to 2.
  EXPECT_TRUE(SafeReplace(member, memberTag, held));  // itself: stays alive, new tag
  EXPECT_EQ(member, held);
  EXPECT_EQ(memberTag, 2u);
  EXPECT_TRUE(held->IsReferenced());

  TagRef* fresh = new TagRef;
  EXPECT_TRUE(SafeReplace(member, memberTag, fresh));  // held's last tag goes: deleted
  EXPECT_EQ(member, fresh);
  EXPECT_EQ(memberTag, 1u);

  EXPECT_TRUE(SafeReplace(member, memberTag, nullptr));
  EXPECT_EQ(member, nullptr);
  EXPECT_EQ(memberTag, 0u);

  // A null member with a leftover tag number: there is no record to untag, and the number is still
  // reset to 0.
  memberTag = 9;
  EXPECT_TRUE(SafeReplace(member, memberTag, nullptr));
  EXPECT_EQ(memberTag, 0u);

  // An empty member accepts a record of any type. The tag is 1, which shows that the refused
  // attempt above took none.
  EXPECT_TRUE(SafeReplace(member, memberTag, other));
  EXPECT_EQ(member, other);
  EXPECT_EQ(memberTag, 1u);
  SafeReplace(member, memberTag, nullptr);
}

TEST_F(TagRefTest, FreeLockSkipsExactlyOneFree) {
  ULONG* block = static_cast<ULONG*>(TagRef::TagRefMalloc(16));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0] | block[3], 0u);
  // The lock is used up by the next free of a real block; a null pointer does not count.
  TagRef::TRMemLockNextFree();
  TagRef::TagRefFree(nullptr);  // neither frees nor clears
  TagRef::TagRefFree(block);    // skipped
  // The heap knows the block by the start of its header, so both the address and the size include
  // kBlockHeaderBytes.
  EXPECT_EQ(HeapSize(i_block_heap(block), 0, reinterpret_cast<char*>(block) - kBlockHeaderBytes), 16u + kBlockHeaderBytes);
  TagRef::TagRefFree(block);
  // The heap now comes from the table, because the header of a freed block can no longer be asked
  // for it.
  EXPECT_EQ(HeapSize(i_heap_table()[kHeapTagRef], 0, reinterpret_cast<char*>(block) - kBlockHeaderBytes),
            static_cast<SIZE_T>(-1));
}

TEST_F(TagRefTest, TagReportTexts) {
  testkit::ScratchLog log;
  std::string folder = log.Path().string();
  TagRef* r = new TagRef;
  r->ReportTags(nullptr);
  EXPECT_EQ(testkit::ReadWhole(folder + "/TagReport.txt"), "Unreleased Tags:\r\nm_uRefCount =0\r\nNever tagged\r\n");
  r->Tag();
  r->Tag();
  r->Tag();
  r->UnTag(2);
  std::string path = folder + "/tags.txt";
  r->ReportTags(path.c_str());
  // The count line still says 3 after tag 2 was returned, while the list holds only live tags,
  // each padded to four characters.
  EXPECT_EQ(testkit::ReadWhole(path), "Unreleased Tags:\r\nm_uRefCount =3\r\n1   3   ");
  r->UnTag(1);
  r->UnTag(3);
}

TEST_F(TagRefTest, ReportFilesGoToTheLogFolder) {
  testkit::ScratchLog log;
  std::string folder = log.Path().string();
  EXPECT_EQ(ReportFilePath("TagReport.txt"), folder + "/TagReport.txt");
  WritePrivateProfileString("Morvenhale Locations", "LogFile", "", "Morvenhale.ini");
  // The log settings are cached, so the new empty value would not be seen without this call.
  log_ForgetSettings();
  EXPECT_EQ(ReportFilePath("BogusTR.txt"), "BogusTR.txt") << "no log folder: the current folder";
}

TEST_F(TagRefTest, BaseBlocks) {
  TagRef r;
  EXPECT_EQ(r.NumberOfBlocks(&r), 1u);
  EXPECT_EQ(r.SizeOfBlock(&r, 0), 4u);
  EXPECT_EQ(r.SizeOfBlock(&r, 1), 0u);
  r.m_uVersion = 0x04030201;
  EXPECT_EQ(BlockBytes(&r, 0), (Bytes{1, 2, 3, 4}));
  FILE* f = std::tmpfile();
  std::fwrite("\x09\0\0\0", 1, 4, f);
  std::rewind(f);
  StreamProxy proxy(f);
  // The stream holds just four bytes, so a wrong size or block number has to be refused before
  // anything is read; otherwise the valid read below would not find its 9.
  EXPECT_FALSE(r.ReadBlock(&r, 0, 3, &proxy));
  EXPECT_FALSE(r.ReadBlock(&r, 1, 4, &proxy));
  EXPECT_TRUE(r.ReadBlock(&r, 0, 4, &proxy));
  EXPECT_EQ(r.m_uVersion, 9u);
  EXPECT_EQ(r.GetSubTagRef(&r, 0), nullptr);
  EXPECT_FALSE(r.SetSubTagRef(&r, 0, &r));
  std::fclose(f);
}

using TagRefDeathTest = TagRefTest;

// Holders would be left with a dangling record: the report is written and the process stops
// as a failure.
TEST_F(TagRefDeathTest, DeletingATaggedRecordStopsTheProcess) {
  testkit::ScratchLog log;
  std::string folder = log.Path().string();
  // The statement runs in a child process, so the record and its tags never exist here. Only the
  // report file, in the scratch folder set up beforehand, carries the result back. The empty
  // pattern accepts any error output.
  EXPECT_DEATH(
      {
        TagRef* r = new TagRef;
        r->Tag();
        r->Tag();
        delete r;
      },
      "");
  EXPECT_EQ(testkit::ReadWhole(folder + "/TagReport.txt"), "Unreleased Tags:\r\nm_uRefCount =2\r\n1   2   ");
}

}  // namespace
