/*
 * Checks CRESRes by its bytes: a record with known values is packed by ArchiveOf, read word by
 * word, unpacked into a fresh object and packed again. Cut blocks are then fed to the same
 * restore, which must refuse them and declare an error. The fixture supplies data of 3 X variables
 * and 6 samples, which the archived counts come from, and a fixed local time. A last test covers
 * the default, copying and log text of CRESOptions.
 */
#include "qem/drivers/mcr/cres_results.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/local_time.h"
#include "qem/drivers/mcr/cres_options.h"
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
using testkit::WordAt;
using testkit::ArchiveOf;
using testkit::RestoredTo;

// A set bit leaves its position out: bits 2 and 4 of 5 leave 2 of the 3 X variables, and bit 1 of
// 6 leaves 5 samples.
DataBitmap* Bits(ULONG n, std::vector<ULONG> set) {
  DataBitmap* b = new DataBitmap(n, false, 1);
  for (ULONG i : set) b->SetBit(i, true);
  return b;
}

std::string Folder(CRESRes& res) {
  // The call hands over a reference, so the text is copied out before Release.
  MvName* name = res.OMFolderName_GenRef();
  std::string text = name && name->Text() ? name->Text() : "<none>";
  if (name) name->Release();
  return text;
}

class CresResTest : public qemtest::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    platform::SetLocalTimeSource(testkit::FixedTime);
    DataInfo* info = new DataInfo(3, 1, 1, 6);
    info->AddRef();
    ASSERT_EQ(qemCBFBroadcast(BCV_DATA_CREATED, info), 1u);
    info->Release();
  }
  void TearDown() override {
    platform::SetLocalTimeSource(nullptr);
    WorkspaceFixture::TearDown();
  }
  // Two sources, 21 positions, position 7 chosen; folder "MCR 2".
  static void Fill(CRESRes& res) {
    MCRResTR* r = res.GetAlgResTR();
    r->SetScaling(static_cast<SCALING>(0));
    r->SetComponents(2);
    r->SetOptimalSolution(21);
    r->SetThingySetting(7);
    res.OMFolderName_Share(new MvName("MCR 2", 0));
  }
  static std::vector<ULONG> Fields(CRESRes& res) {
    MCRResTR* r = res.GetAlgResTR();
    return {ULONG(r->GetScaling()), r->GetComponents(), r->GetOptimalSolution(), r->GetThingySetting()};
  }
};

TEST_F(CresResTest, ArchiveIsItsHeadTheFolderNameAndTheBaseFieldByField) {
  const ULONG h = qemXSMNew("some", Bits(5, {2, 4}), Bits(6, {1}));  // X 2 of 3 in, 5 samples
  ASSERT_NE(h, kNoHandle);
  CRESRes res;
  ASSERT_NE(res.GetAlgResTR(), nullptr);
  res.SetXclHandle(h);
  Fill(res);
  const Bytes a = ArchiveOf(res);
  ULONG baseSize = 0;
  // The qualified call packs the base part alone, to learn its size.
  unsigned char* base = res.BaseRes::Archive(baseSize);
  ASSERT_NE(base, nullptr);
  res.FreeArchive(base);
  // Seven 4-byte words make the 28-byte head, and the name takes 5 characters plus its terminator,
  // so the base part starts at 28 + 6 = 34.
  const size_t n = std::strlen("MCR 2") + 1;
  ASSERT_EQ(a.size(), 28 + n + baseSize);
  const ULONG head[7] = {ULONG(a.size()), 2, 5, 0, 2, 21, 7};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(WordAt(a, 4 * k), head[k]) << "word at " << 4 * k;
  EXPECT_STREQ(reinterpret_cast<const char*>(&a[28]), "MCR 2");
  EXPECT_EQ(WordAt(a, 28 + n), baseSize) << "the BaseRes archive follows the name";

  CRESRes back(true);
  EXPECT_EQ(RestoredTo(back, a), long(a.size()));
  EXPECT_EQ(Fields(back), Fields(res));
  EXPECT_EQ(Folder(back), "MCR 2");
  // The counts in the head come from the exclusion set, so without this handle the second archive
  // would hold 3 and 6 in place of 2 and 5.
  back.SetXclHandle(h);
  const Bytes again = ArchiveOf(back);
  ASSERT_EQ(again.size(), a.size());
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 28 + n, again.begin())) << "the same head and folder name";

  // Without its exclusion set the counts are those of the whole data.
  CRESRes loose;
  Fill(loose);
  const Bytes l = ArchiveOf(loose);
  ASSERT_GE(l.size(), 12u);
  EXPECT_EQ(WordAt(l, 4), 3u);
  EXPECT_EQ(WordAt(l, 8), 6u);
}

TEST_F(CresResTest, ARefusedBlockIsDeclaredAndDropsTheRecord) {
  CRESRes source;
  Fill(source);
  const Bytes good = ArchiveOf(source);
  const size_t n = std::strlen("MCR 2") + 1;
  Bytes badBase = good;
  badBase.resize(28 + n + 6);
  // An empty block, one byte less than the head, a head with "MCR" but no terminator, and a base
  // part cut after 6 bytes.
  const Bytes cases[] = {Bytes(), Bytes(good.begin(), good.begin() + 27), Bytes(good.begin(), good.begin() + 31),
                         badBase};
  for (const Bytes& block : cases) {
    SCOPED_TRACE(block.size());
    CRESRes target;
    ASSERT_NE(target.GetAlgResTR(), nullptr);
    EXPECT_EQ(RestoredTo(target, block), -1);
    EXPECT_NE(logText().find("CResRes BaseRes Restore failure."), std::string::npos);
    EXPECT_NE(testkit::TakeError(), 0u) << "a declared refusal";
    // Empties the error queue so the next case sees only its own errors.
    while (testkit::TakeError()) {
    }
    EXPECT_EQ(target.GetAlgResTR(), nullptr) << "the record is dropped";
    EXPECT_EQ(ArchiveOf(target).size(), 0u);
  }
}

TEST(CresOptions, TwoSourcesByDefaultCopiedAndLogged) {
  CRESOptions a;
  EXPECT_EQ(a.GetComponents(), 2u);
  char* text = a.GetLogText();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "2 sources");
  i_free(text);
  CRESOptions b;
  b.SetComponents(3);
  a.Copy(&b);
  EXPECT_EQ(a.GetComponents(), 3u);
  a.Init();
  EXPECT_EQ(a.GetComponents(), 2u);
}

}  // namespace
