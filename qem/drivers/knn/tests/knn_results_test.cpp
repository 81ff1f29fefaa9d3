/*
 * Checks the archive of a KNN result byte by byte and the refusal of damaged blocks. A filled
 * result is archived, compared with a head worked out by hand and restored into a fresh object;
 * then shortened blocks are restored to see the error declared and the record dropped. The fixture
 * supplies a small data set and a fixed clock, so the counts in the head are known.
 */
#include "qem/drivers/knn/knn_results.h"

#include <algorithm>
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

namespace {

using testkit::Bytes;
using testkit::WordAt;
using testkit::ArchiveOf;
using testkit::RestoredTo;

// Bits count from 1, and a set bit leaves out its variable or sample.
DataBitmap* Bits(ULONG n, std::vector<ULONG> set) {
  DataBitmap* b = new DataBitmap(n, false, 1);
  for (ULONG i : set) b->SetBit(i, true);
  return b;
}

// The name comes with a reference of its own, which is released once the text is copied.
std::string Folder(KNNRes& res) {
  MvName* name = res.OMFolderName_GenRef();
  std::string text = name && name->Text() ? name->Text() : "<none>";
  if (name) name->Release();
  return text;
}

class KnnResTest : public qemtest::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    platform::SetLocalTimeSource(testkit::FixedTime);
    DataInfo* info = new DataInfo(3, 1, 1, 6);
    info->AddRef();
    // The data set must be announced before a test makes an exclusion set for it.
    ASSERT_EQ(qemCBFBroadcast(BCV_DATA_CREATED, info), 1u);
    info->Release();
  }
  void TearDown() override {
    platform::SetLocalTimeSource(nullptr);
    WorkspaceFixture::TearDown();
  }
  // 3 classes, 10 neighbours, 5 chosen, transfer on, Pareto, class variable 2; folder "KNN 4".
  static void Fill(KNNRes& res) {
    KNNResTR* r = res.GetAlgResTR();
    r->SetNumClasses(3);
    r->SetComponents(10);
    r->SetThingySetting(5);
    r->SetCalibTransfer(true);
    r->SetScaling(static_cast<SCALING>(5));
    r->SetClassVarIndex(2);
    res.OMFolderName_Share(new MvName("KNN 4", 0));
  }
  static std::vector<ULONG> Fields(KNNRes& res) {
    KNNResTR* r = res.GetAlgResTR();
    return {r->GetNumClasses(), r->GetComponents(), r->GetThingySetting(), ULONG(r->GetCalibTransfer()),
            ULONG(r->GetScaling()), r->GetClassVarIndex()};
  }
};

TEST_F(KnnResTest, ArchiveIsItsHeadTheFolderNameAndTheBaseFieldByField) {
  // Bit 2 takes out one of the three X variables, while bit 4 lies beyond them and does not change
  // the count. Leaving out sample 1 keeps 5 of 6.
  const ULONG h = qemXSMNew("some", Bits(5, {2, 4}), Bits(6, {1}));  // X 2 of 3 in, 5 samples
  ASSERT_NE(h, kNoHandle);
  KNNRes res;
  ASSERT_NE(res.GetAlgResTR(), nullptr);
  res.SetXclHandle(h);
  Fill(res);
  res.SetPdtCVarName(new MvName("Cultivar", 0));
  const Bytes a = ArchiveOf(res);
  ULONG baseSize = 0;
  unsigned char* base = res.BaseRes::Archive(baseSize);
  ASSERT_NE(base, nullptr);
  res.FreeArchive(base);
  // Five characters and the terminating zero make 6 bytes, so the base archive starts at byte 46.
  const size_t n = std::strlen("KNN 4") + 1;
  ASSERT_EQ(a.size(), 40 + n + baseSize);
  const ULONG head[10] = {ULONG(a.size()), 2, 5, 3, 10, 5, 1, 5, 2, 0};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(WordAt(a, 4 * k), head[k]) << "word at " << 4 * k;
  EXPECT_STREQ(reinterpret_cast<const char*>(&a[40]), "KNN 4");
  EXPECT_EQ(WordAt(a, 40 + n), baseSize) << "the BaseRes archive follows the name";

  KNNRes back;
  EXPECT_EQ(RestoredTo(back, a), long(a.size()));
  EXPECT_EQ(Fields(back), Fields(res));
  EXPECT_EQ(Folder(back), "KNN 4");
  EXPECT_EQ(back.GetPdtCVarName(), nullptr) << "the predicted class-variable name is not archived";
  // The counts in the head come from the exclusion set at the time of archiving, so the same set
  // is needed to get the same head.
  back.SetXclHandle(h);
  const Bytes again = ArchiveOf(back);
  ASSERT_EQ(again.size(), a.size());
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 40 + n, again.begin())) << "the same head and folder name";
}

TEST_F(KnnResTest, ARefusedBlockIsDeclaredAndDropsTheRecord) {
  KNNRes source;
  Fill(source);
  const Bytes good = ArchiveOf(source);
  const size_t n = std::strlen("KNN 4") + 1;
  Bytes badBase = good;
  badBase.resize(40 + n + 6);
  // The blocks are empty, one byte short of the head, cut three bytes into the folder name, and
  // cut six bytes into the base archive.
  const Bytes cases[] = {Bytes(), Bytes(good.begin(), good.begin() + 39), Bytes(good.begin(), good.begin() + 43),
                         badBase};
  for (const Bytes& block : cases) {
    SCOPED_TRACE(block.size());
    KNNRes target;
    ASSERT_NE(target.GetAlgResTR(), nullptr);
    EXPECT_EQ(RestoredTo(target, block), -1);
    EXPECT_NE(logText().find("KNNRes BaseRes Restore failure."), std::string::npos);
    EXPECT_NE(testkit::TakeError(), 0u) << "a declared refusal";
    // Takes any further errors, so that the next case starts with none.
    while (testkit::TakeError()) {
    }
    EXPECT_EQ(target.GetAlgResTR(), nullptr) << "the record is dropped";
    EXPECT_EQ(ArchiveOf(target).size(), 0u);
  }
}

}  // namespace
