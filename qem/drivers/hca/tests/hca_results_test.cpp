/*
 * Checks the byte layout of an HCARes archive and how a record behaves when one is restored into
 * it. Each test fills a record, turns it into bytes with ArchiveOf and feeds those bytes, intact,
 * patched or cut short, to RestoredTo. The layout is eight 4-byte words, the folder name with its
 * terminating zero, then the BaseRes archive. A fixed local time source is in place while a test
 * runs.
 */
#include "qem/drivers/hca/hca_results.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/local_time.h"
#include "qem/tests/qem_fixture.h"
#include "shared/alg_res_tr.h"
#include "testing/archive_bytes.h"
#include "testing/declared_errors.h"
#include "testing/fixed_clock.h"
#include "velmar/data/mv_name.h"

namespace {

using testkit::Bytes;
using testkit::WordAt;
using testkit::ArchiveOf;
using testkit::RestoredTo;

// The offset counts bytes, and memcpy lets it point at an unaligned place; at + 4 must stay within
// the block.
void PutWord(Bytes& b, size_t at, ULONG w) { std::memcpy(&b[at], &w, 4); }

// The name arrives with a reference for the caller, so its text is copied before Release.
std::string Folder(HCARes& res) {
  MvName* name = res.OMFolderName_GenRef();
  std::string text = name && name->Text() ? name->Text() : "<none>";
  if (name) name->Release();
  return text;
}

class HcaResTest : public qemtest::QemFixture {
 protected:
  void SetUp() override {
    QemFixture::SetUp();
    platform::SetLocalTimeSource(testkit::FixedTime);
  }
  void TearDown() override {
    platform::SetLocalTimeSource(nullptr);
    QemFixture::TearDown();
  }
  // Scaling 3, distance 1, median linkage, the variables; folder "HCA 2".
  static void Fill(HCARes& res) {
    HCAResTR* r = res.GetAlgResTR();
    r->SetScaling(static_cast<SCALING>(3));
    r->SetDistance(1);
    r->SetClusterMethod(4);
    r->SetSmpVectors(false);
    res.OMFolderName_Share(new MvName("HCA 2", 0));
  }
  // Fields of a record, to see that a refused block left it as it was.
  static std::vector<long> Fields(HCARes& res) {
    HCAResTR* r = res.GetAlgResTR();
    return {long(r->GetScaling()), r->GetDistance(), r->GetClusterMethod(), long(r->GetSmpVectors())};
  }
};

TEST_F(HcaResTest, ArchiveIsItsHeadTheFolderNameAndTheBaseFieldByField) {
  HCARes res;
  ASSERT_NE(res.GetAlgResTR(), nullptr);
  EXPECT_EQ(res.GetType(), DT_AlgResults);
  Fill(res);
  const Bytes a = ArchiveOf(res);
  ULONG baseSize = 0;
  // The base part is archived alone to learn its size, which the expected total of 32 + 6 +
  // baseSize needs.
  unsigned char* base = res.BaseRes::Archive(baseSize);
  ASSERT_NE(base, nullptr);
  res.FreeArchive(base);
  const size_t n = std::strlen("HCA 2") + 1;
  ASSERT_EQ(a.size(), 32 + n + baseSize);
  // Word 0 is the total size; scaling, distance, linkage and the flag sit at bytes 8, 12, 16 and
  // 20.
  const ULONG head[8] = {ULONG(a.size()), 0, 3, 1, 4, 0, 0, 0};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(WordAt(a, 4 * k), head[k]) << "word at " << 4 * k;
  EXPECT_STREQ(reinterpret_cast<const char*>(&a[32]), "HCA 2");
  EXPECT_EQ(WordAt(a, 32 + n), baseSize) << "the BaseRes archive follows the name";

  HCARes back;
  EXPECT_EQ(RestoredTo(back, a), long(a.size()));
  EXPECT_EQ(Fields(back), Fields(res));
  EXPECT_EQ(Folder(back), "HCA 2");
  EXPECT_EQ(ArchiveOf(back).size(), a.size());
}

TEST_F(HcaResTest, OutOfRangeValuesAreStoredAtTheirLimitsAndTheFlagAsOne) {
  HCARes res;
  Fill(res);
  Bytes a = ArchiveOf(res);
  // Distance 5 must come back as 2 and linkage 9 as 7. The flag word 0x100 has a zero low byte, so
  // keeping just that byte would lose it.
  PutWord(a, 12, 5);
  PutWord(a, 16, 9);
  PutWord(a, 20, 0x100);
  HCARes back;
  ASSERT_EQ(RestoredTo(back, a), long(a.size()));
  EXPECT_EQ(back.GetAlgResTR()->GetDistance(), 2);
  EXPECT_EQ(back.GetAlgResTR()->GetClusterMethod(), 7);
  EXPECT_TRUE(back.GetAlgResTR()->GetSmpVectors());
  // Expecting 2 shows that this word counts as a large value and not as -1.
  PutWord(a, 12, 0xFFFFFFFFu);
  ASSERT_EQ(RestoredTo(back, a), long(a.size()));
  EXPECT_EQ(back.GetAlgResTR()->GetDistance(), 2);
}

// A refused block is declared and leaves the record, its folder name and its archive as they were.
TEST_F(HcaResTest, ARefusedBlockLeavesTheRecordAsItWas) {
  HCARes source;
  Fill(source);
  const Bytes good = ArchiveOf(source);
  const size_t n = std::strlen("HCA 2") + 1;
  Bytes unterminated(good.begin(), good.begin() + 32 + 3);
  Bytes badBase = good;
  // Leaves six bytes of the base archive: its size word, which still states the full baseSize, and
  // two more.
  badBase.resize(32 + n + 6);
  const Bytes cases[] = {Bytes(), Bytes(good.begin(), good.begin() + 31), unterminated, badBase};
  for (const Bytes& block : cases) {
    SCOPED_TRACE(block.size());
    HCARes target;
    HCAResTR* r = target.GetAlgResTR();
    // These values differ from those in the source, so a partly applied block would show up in
    // Fields.
    r->SetScaling(static_cast<SCALING>(1));
    r->SetClusterMethod(6);
    r->SetSmpVectors(true);
    target.OMFolderName_Share(new MvName("kept", 0));
    const std::vector<long> before = Fields(target);
    const Bytes archived = ArchiveOf(target);
    EXPECT_EQ(RestoredTo(target, block), -1);
    EXPECT_NE(testkit::TakeError(), 0u) << "declared";
    EXPECT_EQ(target.GetAlgResTR(), r);
    EXPECT_EQ(Fields(target), before);
    EXPECT_EQ(Folder(target), "kept");
    EXPECT_EQ(ArchiveOf(target).size(), archived.size());
  }
}

}  // namespace
