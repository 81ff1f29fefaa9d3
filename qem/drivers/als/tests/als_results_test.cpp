/*
 * Pins down the byte layout of an archived ALS result and how a restore behaves when the block is
 * damaged. An archive is a 64-byte head, the folder name with its closing zero, and then the base
 * class archive. Fill gives a record known values, ArchiveOf turns it into bytes and RestoredTo
 * reads them into another record, which Fields and Folder make comparable. A cut in the head or
 * the name must leave the target as it was, while a failure in the base part, which is read last,
 * costs the target its record.
 */
#include "qem/drivers/als/als_results.h"

#include <algorithm>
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
using testkit::FloatAt;
using testkit::ArchiveOf;
using testkit::RestoredTo;

std::string Folder(ALSRes& res) {
  MvName* name = res.OMFolderName_GenRef();
  std::string text = name && name->Text() ? name->Text() : "<none>";
  if (name) name->Release();
  return text;
}

class AlsResTest : public qemtest::QemFixture {
 protected:
  void SetUp() override {
    QemFixture::SetUp();
    // Local time is fixed before a test creates its records, so values taken from the clock cannot
    // vary between runs.
    platform::SetLocalTimeSource(testkit::FixedTime);
  }
  void TearDown() override {
    platform::SetLocalTimeSource(nullptr);
    QemFixture::TearDown();
  }
  // Range scaling, 5 sources with 3 chosen, unimodal profiles, non-negative amounts, closed
  // profiles, "from Columns", 60 of at most 200 iterations; folder "ALS 4".
  static void Fill(ALSRes& res) {
    ALSResTR* r = res.GetAlgResTR();
    r->SetScaling(static_cast<SCALING>(3));
    r->SetComponents(5);
    r->SetThingySetting(3);
    r->SetUnimodalityOfAmounts(0);
    r->SetUnimodalityOfProfiles(1);
    r->SetNonNegativityOfAmounts(1);
    r->SetNonNegativityOfProfiles(0);
    r->SetClosureChoice(CLOSURE_PROFILES);
    r->SetInitialEstimatesSource(INIT_ESTIMATES_FROM_COLUMNS);
    r->SetMaxIterations(200);
    r->SetIterations(60);
    r->SetTolerance(0.25f);
    r->SetConvergence(1.5e-4f);
    res.OMFolderName_Share(new MvName("ALS 4", 0));
  }
  // Widening to double is exact for these enums, counts and floats, so one vector comparison
  // covers every field that Fill sets in the record.
  static std::vector<double> Fields(ALSRes& res) {
    ALSResTR* r = res.GetAlgResTR();
    return {double(r->GetScaling()), double(r->GetComponents()), double(r->GetThingySetting()),
            double(r->GetUnimodalityOfAmounts()), double(r->GetUnimodalityOfProfiles()),
            double(r->GetNonNegativityOfAmounts()), double(r->GetNonNegativityOfProfiles()),
            double(r->GetClosureChoice()), double(r->GetInitialEstimatesSource()), double(r->GetMaxIterations()),
            double(r->GetIterations()), double(r->GetTolerance()), double(r->GetConvergence())};
  }
};

TEST_F(AlsResTest, ArchiveIsItsHeadTheFolderNameAndTheBaseFieldByField) {
  ALSRes res;
  ASSERT_NE(res.GetAlgResTR(), nullptr);
  Fill(res);
  const Bytes a = ArchiveOf(res);
  ULONG baseSize = 0;
  // The qualified call bypasses the ALSRes override. Only the size of the base part is wanted, so
  // the block is freed at once.
  unsigned char* base = res.BaseRes::Archive(baseSize);
  ASSERT_NE(base, nullptr);
  res.FreeArchive(base);
  // The closing zero is stored too: 5 characters and 1 make 6, so the base part begins at byte 70.
  const size_t n = std::strlen("ALS 4") + 1;
  ASSERT_EQ(a.size(), 64 + n + baseSize);
  // No exclusion set: the counts are the whole (empty) table's.
  const ULONG head[14] = {ULONG(a.size()), 0, 0, 3, 5, 3, 0, 1, 1, 0, 2, 1, 200, 60};
  // Fourteen words fill bytes 0 to 55 and the two floats below complete the 64. The first word is
  // the size of the whole archive.
  for (int k = 0; k < 14; ++k) EXPECT_EQ(WordAt(a, 4 * k), head[k]) << "word at " << 4 * k;
  EXPECT_EQ(FloatAt(a, 56), 0.25f);
  EXPECT_EQ(FloatAt(a, 60), 1.5e-4f);
  EXPECT_STREQ(reinterpret_cast<const char*>(&a[64]), "ALS 4");
  EXPECT_EQ(WordAt(a, 64 + n), baseSize) << "the BaseRes archive follows the name";

  ALSRes back;
  // A successful restore answers the number of bytes it consumed, here the whole block.
  EXPECT_EQ(RestoredTo(back, a), long(a.size()));
  EXPECT_EQ(Fields(back), Fields(res));
  EXPECT_EQ(Folder(back), "ALS 4");
  // Only the head and the name are compared byte by byte; the base part is checked by its size
  // alone.
  const Bytes again = ArchiveOf(back);
  ASSERT_EQ(again.size(), a.size());
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 64 + long(n), again.begin())) << "the head and the name come back";
}

TEST_F(AlsResTest, ATruncatedHeadOrNameIsRefusedAndLeavesTheRecordAsItWas) {
  ALSRes source;
  Fill(source);
  const Bytes good = ArchiveOf(source);
  // The cuts are an empty block, a head one byte short, and a whole head with 3 name bytes and no
  // closing zero.
  const Bytes cases[] = {Bytes(), Bytes(good.begin(), good.begin() + 63), Bytes(good.begin(), good.begin() + 64 + 3)};
  for (const Bytes& block : cases) {
    SCOPED_TRACE(block.size());
    ALSRes target;
    // The target gets values of its own, so a restore that wrote before checking the block would
    // be noticed.
    target.GetAlgResTR()->SetComponents(2);
    target.OMFolderName_Share(new MvName("kept", 0));
    const std::vector<double> before = Fields(target);
    EXPECT_EQ(RestoredTo(target, block), -1);
    EXPECT_NE(testkit::TakeError(), 0u) << "declared";
    ASSERT_NE(target.GetAlgResTR(), nullptr);
    EXPECT_EQ(Fields(target), before);
    EXPECT_EQ(Folder(target), "kept");
  }
}

TEST_F(AlsResTest, ABaseThatCannotBeRestoredWithdrawsTheRecord) {
  ALSRes source;
  Fill(source);
  Bytes bad = ArchiveOf(source);
  // Keeps 6 bytes of the base part, its length word and 2 more, so the head and the name read well
  // and the failure comes from the base.
  bad.resize(64 + std::strlen("ALS 4") + 1 + 6);
  ALSRes target;
  EXPECT_EQ(RestoredTo(target, bad), -1);
  EXPECT_EQ(target.GetAlgResTR(), nullptr);
  EXPECT_FALSE(target.isValid());
  EXPECT_NE(logText().find("ALSRes BaseRes Restore failure."), std::string::npos);
  testkit::TakeError();
}

}  // namespace
