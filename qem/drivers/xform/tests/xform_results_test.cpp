/*
 * Packs transform results into archive bytes, checks the bytes at fixed offsets and restores them
 * into new objects. An archive starts with its total size, the count of included X variables and
 * the count of included samples, followed by the folder name and the base result's own archive.
 * Damaged and shortened copies must be refused, and a refusal must leave the target without a
 * record. The counts come from the subset and the table in the workspace, so the fixture creates a
 * table before each test.
 */
#include "qem/drivers/xform/xform_results.h"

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

// A table of 6 samples: X 3, class 1, Y 1.
class XFormAlgResTest : public qemtest::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    // The clock is fixed before anything is created, and TearDown sets the source back so that
    // later tests are not affected.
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
};

TEST_F(XFormAlgResTest, ArchiveOfFolderXformAndBack) {
  // Set bits exclude. The first map covers all 5 columns: bit 2 removes an X variable, while bit 4
  // is the class column and does not change the X count. Bit 1 of the second map removes one of 6
  // samples.
  ULONG h = qemXSMNew("some", Bits(5, {2, 4}), Bits(6, {1}));  // X 2 of 3 in, 5 samples
  ASSERT_NE(h, kNoHandle);
  XFormAlgRes res;
  ASSERT_NE(res.GetAlgResTR(), nullptr);
  EXPECT_EQ(res.GetAlgResTR()->GetType(), XfmResTR::kType);
  EXPECT_EQ(res.GetType(), DT_AlgResults);
  res.SetHXcl(h);
  res.OMFolderName_Share(new MvName("XFORM", 0));
  Bytes a = ArchiveOf(res);
  ASSERT_GT(a.size(), 18u + 20u);
  EXPECT_EQ(WordAt(a, 0), a.size());
  EXPECT_EQ(WordAt(a, 4), 2u);
  EXPECT_EQ(WordAt(a, 8), 5u);
  EXPECT_EQ(Bytes(a.begin() + 12, a.begin() + 18), Bytes({'X', 'F', 'O', 'R', 'M', 0}));
  // Three 4-byte words and the 6 bytes of "XFORM" with its closing zero make 18, where the inner
  // archive starts with its own size.
  EXPECT_EQ(WordAt(a, 18), a.size() - 18) << "the BaseRes archive follows the name";
  EXPECT_EQ(WordAt(a, 22), 0xFA402D79u);

  XFormAlgRes back;
  EXPECT_EQ(RestoredTo(back, a), long(a.size()));
  EXPECT_EQ(Text(back.OMFolderName_GenRef()), "XFORM");
  back.SetHXcl(h);
  Bytes again = ArchiveOf(back);
  ASSERT_EQ(again.size(), a.size()) << "the identity block packs with a fresh seed: the head and the size compare";
  EXPECT_EQ(Bytes(again.begin(), again.begin() + 22), Bytes(a.begin(), a.begin() + 22));
  XFormAlgRes whole;
  EXPECT_EQ(WordAt(ArchiveOf(whole), 4), 3u) << "without a subset the whole table's counts";
}

TEST_F(XFormAlgResTest, AnEmptyFolderNameTakesNoBytesAndRestores) {
  XFormAlgRes res;
  Bytes a = ArchiveOf(res);
  ASSERT_GT(a.size(), 20u);
  // Without a name not even a closing zero is written, so the inner archive follows the three
  // words directly at 12.
  EXPECT_EQ(WordAt(a, 12), a.size() - 12);
  EXPECT_EQ(WordAt(a, 16), 0xFA402D79u);
  XFormAlgRes back;
  EXPECT_EQ(RestoredTo(back, a), long(a.size()));
  EXPECT_EQ(Text(back.OMFolderName_GenRef()), "<none>");
}

TEST_F(XFormAlgResTest, ATruncatedOrDamagedBlockIsRefusedAndTheRecordDropped) {
  XFormAlgRes res;
  res.OMFolderName_Share(new MvName("XFORM", 0));
  Bytes a = ArchiveOf(res);
  Bytes badBase = a;
  std::memcpy(&badBase[22 + 8], "\xff\xff\xff\x7f", 4);  // the identity block claims far more than there is
  Bytes noEnd = a;
  // Overwriting everything from the name onwards leaves no zero byte to end it, while the size in
  // the head still matches.
  std::memset(&noEnd[12], 'x', a.size() - 12);
  std::memcpy(&noEnd[0], &a[0], 4);
  {
    XFormAlgRes target;
    EXPECT_EQ(RestoredTo(target, badBase), -1);
    EXPECT_NE(logText().find("XFormAlgRes BaseRes Restore failure."), std::string::npos);
    EXPECT_EQ(target.GetAlgResTR(), nullptr);
    while (testkit::TakeError()) {
    }
  }
  {
    XFormAlgRes target;
    EXPECT_EQ(RestoredTo(target, noEnd), -1);
    EXPECT_NE(testkit::TakeError(), 0u) << "an unterminated name is a declared refusal";
    EXPECT_FALSE(target.isValid());
  }
  // Tries each proper prefix, from no bytes at all to one byte short. Errors are drained in each
  // pass so that they do not pile up.
  for (size_t cut = 0; cut < a.size(); ++cut) {
    XFormAlgRes target;
    EXPECT_EQ(RestoredTo(target, Bytes(a.begin(), a.begin() + cut)), -1) << cut;
    EXPECT_FALSE(target.isValid()) << cut;
    EXPECT_EQ(ArchiveOf(target).size(), 0u);
    while (testkit::TakeError()) {
    }
  }
}

}  // namespace
