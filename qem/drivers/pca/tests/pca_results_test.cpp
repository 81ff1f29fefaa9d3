/*
 * Checks how a PCA result is written to bytes and read back. The fixture announces a small table
 * and makes an exclusion set, fillIn loads a result, and ArchiveOf and RestoredTo carry it to
 * bytes and into a fresh PCARes. One test pins the layout by offset; two others damage an archive
 * and expect -1 and a dropped record. The last test checks the ids of new results. Later tests
 * rely on the first one's layout: 55 fixed bytes, the folder name with its terminator, then the
 * identity block.
 */
#include "qem/drivers/pca/pca_results.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/local_time.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "testing/archive_bytes.h"
#include "testing/declared_errors.h"
#include "testing/fixed_clock.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/memory/heap_manager.h"

namespace {

using testkit::Bytes;
using testkit::ArchiveOf;
using testkit::RestoredTo;

// Writes the lowest byte first whatever the host's order, so 0x3F7D70A4 becomes A4 70 7D 3F. The
// caller must leave four bytes from at.
void putWord(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

std::string Text(MvName* name) {
  std::string text = name && name->Text() ? name->Text() : "<none>";
  if (name) name->Release();
  return text;
}

DataBitmap* Bits(ULONG n, std::vector<ULONG> set) {
  DataBitmap* b = new DataBitmap(n, false, 1);
  for (ULONG i : set) b->SetBit(i, true);
  return b;
}

// A table of 6 samples: X 3, class 1, Y 1; a result over a subset of 2 X variables and 5 samples.
class PCAResTest : public qemtest::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    platform::SetLocalTimeSource(testkit::FixedTime);
    DataInfo* info = new DataInfo(3, 1, 1, 6);
    // The fixture's own reference keeps info alive through the broadcast, whatever its receivers
    // do with theirs.
    info->AddRef();
    ASSERT_EQ(qemCBFBroadcast(BCV_DATA_CREATED, info), 1u);
    info->Release();
    // Set bits mark what is left out: one of the 3 X variables and one of the 6 samples, hence the
    // 2 and 5 expected in the archive.
    set_ = qemXSMNew("some", Bits(5, {2, 4}), Bits(6, {1}));
    ASSERT_NE(set_, kNoHandle);
  }
  void TearDown() override {
    platform::SetLocalTimeSource(nullptr);
    WorkspaceFixture::TearDown();
  }
  // A result with a value in every field, in folder "PCA".
  void fillIn(PCARes& res) {
    PCAResTR* r = res.GetPCAResTR();
    ASSERT_NE(r, nullptr);
    r->SetScaling(static_cast<SCALING>(5));
    r->SetRotationType(ROTATING_WEIGHTED);
    r->SetComponents(7);
    r->SetRotateNum(4);
    r->SetValidation(VALIDATING_STEP);
    r->SetLeaveOut(3);
    r->SetQthreshFlag(true);
    r->SetThingySetting(5);
    r->SetProbThreshold(0.99f);
    res.SetAdjustInfoFlag(true);
    res.SetHXcl(set_);
    res.OMFolderName_Share(new MvName("PCA", 0));
  }
  ULONG set_ = 0;
};

TEST_F(PCAResTest, ArchiveOfFolderPcaByteForByteAndBack) {
  PCARes res;
  fillIn(res);
  Bytes a = ArchiveOf(res);
  ULONG baseSize = 0;
  // The qualified call packs only the base part, whose size is needed for the total length. The
  // buffer is freed with i_free below.
  unsigned char* base = res.BaseRes::Archive(baseSize);
  ASSERT_NE(base, nullptr);
  // Offsets 30 to 33 are not written below, so they are expected to be zero.
  Bytes expected(55, 0);
  // The length counts its own word, the fixed part, the 4 bytes of "PCA" with its terminator and
  // the identity block.
  putWord(expected, 0, uint32_t(55 + 4 + baseSize));
  putWord(expected, 4, 2);  // included X variables
  putWord(expected, 8, 5);  // included samples
  putWord(expected, 12, 5);
  putWord(expected, 16, 3);
  putWord(expected, 20, 7);
  expected[24] = 4;
  putWord(expected, 25, 2);
  expected[29] = 3;
  putWord(expected, 34, 1);
  expected[38] = 5;
  putWord(expected, 39, 0x1FFFF);
  putWord(expected, 43, 3);
  putWord(expected, 47, 1);
  putWord(expected, 51, 0x3F7D70A4);  // 0.99f
  expected.insert(expected.end(), {'P', 'C', 'A', 0});
  ASSERT_EQ(a.size(), expected.size() + baseSize);
  EXPECT_EQ(Bytes(a.begin(), a.begin() + 59), expected);
  // The identity block packs with a fresh seed each time: its size and marker compare.
  EXPECT_EQ(Bytes(a.begin() + 59, a.begin() + 67), Bytes(base, base + 8));
  i_free(base);

  PCARes back;
  EXPECT_EQ(RestoredTo(back, a), long(a.size()));
  PCAResTR* r = back.GetPCAResTR();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetScaling(), static_cast<SCALING>(5));
  EXPECT_EQ(r->GetRotationType(), ROTATING_WEIGHTED);
  EXPECT_EQ(r->GetComponents(), 7u);
  EXPECT_EQ(r->GetRotateNum(), 4);
  EXPECT_EQ(r->GetValidation(), VALIDATING_STEP);
  EXPECT_EQ(r->GetLeaveOut(), 3);
  EXPECT_TRUE(r->GetQthreshFlag());
  EXPECT_EQ(r->GetThingySetting(), 5);
  // fillIn does not set this flag, so true here does not come from a value the test chose.
  EXPECT_TRUE(r->GetCalibTransfer());
  EXPECT_FLOAT_EQ(r->GetProbThreshold(), 0.99f);
  EXPECT_EQ(Text(back.OMFolderName_GenRef()), "PCA");
  // The set is given again before the second archive, because the included counts at offsets 4 and
  // 8 belong to it and are compared.
  back.SetHXcl(set_);
  Bytes again = ArchiveOf(back);
  ASSERT_EQ(again.size(), a.size());
  EXPECT_EQ(Bytes(again.begin(), again.begin() + 59), Bytes(a.begin(), a.begin() + 59));
}

TEST_F(PCAResTest, OlderLayoutsAreRefusedWithTheirTextsAndTheRecordDropped) {
  PCARes res;
  fillIn(res);
  const Bytes a = ArchiveOf(res);
  struct Case {
    size_t at;
    uint32_t word;
    const char* text;
  } cases[] = {{43, 2, "Obsolete (versioned) PCA results."}, {39, 0, "Obsolete (unversioned) PCA resutls."}};
  // Each case changes one word of a good archive, so the refusal and its text can be put down to
  // that word alone.
  for (const Case& c : cases) {
    Bytes old = a;
    putWord(old, c.at, c.word);
    configureLog();
    PCARes target;
    EXPECT_EQ(RestoredTo(target, old), -1) << c.text;
    EXPECT_NE(logText().find(c.text), std::string::npos) << logText();
    EXPECT_EQ(target.GetPCAResTR(), nullptr);
    EXPECT_EQ(ArchiveOf(target).size(), 0u);
  }
  // The fixed part and folder name stay intact, so reading gets as far as the identity block
  // before it fails.
  Bytes badBase = a;
  std::memcpy(&badBase[59 + 12], "\xff\xff\xff\x7f", 4);  // the identity block claims far more than there is
  PCARes target;
  EXPECT_EQ(RestoredTo(target, badBase), -1);
  EXPECT_NE(logText().find("PCARes BaseRes Restore failure."), std::string::npos);
  EXPECT_FALSE(target.isValid());
  // Drains the errors declared by the refusal so that none is left pending.
  while (testkit::TakeError()) {
  }
}

TEST_F(PCAResTest, ATruncatedOrUnterminatedBlockIsRefused) {
  PCARes res;
  fillIn(res);
  const Bytes a = ArchiveOf(res);
  // Tries each proper prefix, from no bytes up to one byte short. Cuts at 55 to 58 end inside the
  // folder name.
  for (size_t cut = 0; cut < a.size(); ++cut) {
    PCARes target;
    EXPECT_EQ(RestoredTo(target, Bytes(a.begin(), a.begin() + cut)), -1) << cut;
    EXPECT_FALSE(target.isValid()) << cut;
    while (testkit::TakeError()) {
    }
  }
  Bytes noEnd = a;
  // From the name's first byte to the end no zero is left, while the size still agrees with the
  // length word, so only the missing terminator and the ruined block can give it away.
  std::memset(&noEnd[55], 'x', a.size() - 55);
  PCARes target;
  EXPECT_EQ(RestoredTo(target, noEnd), -1);
  EXPECT_FALSE(target.isValid());
  while (testkit::TakeError()) {
  }
}

TEST_F(PCAResTest, ANewResultIsOfItsKind) {
  PCARes run;
  // The constructor's flag decides the kind: 2 for a run, 3 for a prediction.
  PCARes prediction(true);
  EXPECT_EQ(run.ID_Translate(), 2u);
  EXPECT_EQ(prediction.ID_Translate(), 3u);
  EXPECT_EQ(run.GetType(), DT_AlgResults);
}

}  // namespace
