/*
 * Checks the byte layout and the restoring of the CLS run record and of the record kept per Y, and
 * the defaults, copying and log text of the CLS options. The archive tests fill a record, turn it
 * into bytes, compare values at fixed offsets and restore the bytes into a fresh record. The size
 * of the shared base block is measured and not written down, so the expectations cover the CLS
 * part alone. The fixture announces a small data table before a test makes its exclusion set, and
 * fixes the local time while a test runs. Truncated blocks must fail, post an error and leave no
 * record.
 */
#include "qem/drivers/cls/cls_results.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/local_time.h"
#include "qem/drivers/cls/cls_options.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "testing/archive_bytes.h"
#include "testing/declared_errors.h"
#include "testing/fixed_clock.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/memory/heap_manager.h"

namespace {

using testkit::Bytes;
using testkit::At;
using testkit::ArchiveOf;
using testkit::RestoredTo;

ULONG BaseSize(BaseRes& res) {
  // The qualified call bypasses the override of the derived record and so archives the base part
  // alone; the same record frees the block.
  ULONG size = 0;
  unsigned char* base = res.BaseRes::Archive(size);
  res.FreeArchive(base);
  return size;
}

DataBitmap* Bits(ULONG n, std::vector<ULONG> set) {
  // A set bit excludes its entry, counted from 1: {2} leaves 3 of the 4 X variables in, and {3, 5,
  // 7} leaves 6 of 9 samples.
  DataBitmap* b = new DataBitmap(n, false, 1);
  for (ULONG i : set) b->SetBit(i, true);
  return b;
}

std::string TextOf(MvName* name) {
  std::string text = name && name->Text() ? name->Text() : "<none>";
  if (name) name->Release();
  return text;
}

class ClsResultsTest : public qemtest::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    platform::SetLocalTimeSource(testkit::FixedTime);
    // These counts set the sizes of the bitmaps used below: 4 + 1 + 3 = 8 variables and 9 samples.
    DataInfo* info = new DataInfo(4, 1, 3, 9);
    info->AddRef();
    ASSERT_EQ(qemCBFBroadcast(BCV_DATA_CREATED, info), 1u);
    info->Release();
  }
  void TearDown() override {
    // The time source is shared by the whole process, so the fixed one would otherwise stay in
    // force for later tests.
    platform::SetLocalTimeSource(nullptr);
    WorkspaceFixture::TearDown();
  }
  // Three pures, cross validation leaving out 2, probability 0.9, "Quadratic" chosen (stored as
  // 3), adjustment samples kept; folder "CLS 1".
  static void Fill(CLSSETRes& res) {
    CLSResTR* r = res.GetResTR();
    r->SetComponents(3);
    r->SetValidation(VALIDATING_CROSS);
    r->SetLeaveOut(2);
    r->SetProbThreshold(0.9f);
    r->SetThingySetting(3);
    r->SetCalibTransfer(true);
    res.OMFolderName_Share(new MvName("CLS 1", 0));
  }
  // Puts the fields in one list for a single comparison. Widening a float to double is exact, so
  // equality of the lists means equality of the fields.
  static std::vector<double> Fields(CLSSETRes& res) {
    CLSResTR* r = res.GetResTR();
    return {double(r->GetComponents()), double(r->GetValidation()), double(r->GetLeaveOut()),
            double(r->GetProbThreshold()), double(r->GetThingySetting()), double(r->GetCalibTransfer())};
  }
};

TEST_F(ClsResultsTest, SetArchiveHoldsItsHeadTheFolderAndTheBase) {
  const ULONG h = qemXSMNew("cal", Bits(8, {2}), Bits(9, {3, 5, 7}));  // 3 of 4 X in, 6 of 9 samples
  ASSERT_NE(h, kNoHandle);
  CLSSETRes res;
  ASSERT_NE(res.GetResTR(), nullptr);
  res.SetXclHandle(h);
  Fill(res);
  const Bytes a = ArchiveOf(res);
  const size_t n = std::strlen("CLS 1") + 1;
  // The text takes its terminating zero along, so n is 6 and the base block starts at 44 + 6 = 50.
  ASSERT_EQ(a.size(), 44 + n + BaseSize(res));
  EXPECT_EQ(At<ULONG>(a, 0), a.size());
  // The included X variables (4 - 1 = 3) and samples (9 - 3 = 6) come from the exclusion set and
  // not from the record. Validation and leave-out are 16 bits each and share the four bytes at 16,
  // and the chosen setting is written as a float.
  EXPECT_EQ(At<ULONG>(a, 4), 3u);
  EXPECT_EQ(At<ULONG>(a, 8), 6u);
  EXPECT_EQ(At<ULONG>(a, 12), 3u);
  EXPECT_EQ(At<uint16_t>(a, 16), 1u);
  EXPECT_EQ(At<uint16_t>(a, 18), 2u);
  EXPECT_FLOAT_EQ(At<float>(a, 20), 0.9f);
  EXPECT_EQ(At<float>(a, 24), 3.0f);
  EXPECT_EQ(At<ULONG>(a, 28), 0u);
  EXPECT_EQ(At<ULONG>(a, 32), 0x1FFFFu);
  EXPECT_EQ(At<ULONG>(a, 36), 2u);
  EXPECT_EQ(At<ULONG>(a, 40), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&a[44]), "CLS 1");

  CLSSETRes back(true);
  EXPECT_EQ(RestoredTo(back, a), long(a.size()));
  EXPECT_EQ(Fields(back), Fields(res));
  EXPECT_EQ(TextOf(back.OMFolderName_GenRef()), "CLS 1");
  // The counts at 4 and 8 need the set, so the restored record is given the handle before it is
  // archived again.
  back.SetXclHandle(h);
  const Bytes again = ArchiveOf(back);
  ASSERT_EQ(again.size(), a.size());
  // Compares the 50 bytes of head and folder text; the base block is held to its size alone.
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 44 + n, again.begin()));
}

TEST_F(ClsResultsTest, YResultArchiveIsBasePlusTwelveAndKeepsItsName) {
  CLSRes y;
  ASSERT_NE(y.GetResTR(), nullptr);
  EXPECT_EQ(y.GetType(), DT_SubAlgResults);
  y.GetResTR()->SetIndex(2);
  MvNames* names = new MvNames(0, 1);
  names->AddRef();
  names->Add("Ethanol");
  names->Add("Water");
  MvName* second = new MvName(names, 1, false);  // the store's second entry
  y.SetYVarName(second);
  // Index 1 of a store based at 0 is the second name. The name refers to the store, which must
  // therefore survive the test's own release below.
  EXPECT_EQ(TextOf(y.GenYVarName()), "Water") << "the entry of the shared store";
  names->Release();
  EXPECT_EQ(TextOf(y.GenYVarName()), "Water") << "the record keeps the store";

  const Bytes a = ArchiveOf(y);
  ASSERT_EQ(a.size(), 12 + BaseSize(y));
  EXPECT_EQ(At<ULONG>(a, 0), a.size());
  EXPECT_EQ(At<ULONG>(a, 4), 2u);
  EXPECT_EQ(At<ULONG>(a, 8), 0u);
  CLSRes back;
  EXPECT_EQ(RestoredTo(back, a), long(a.size()));
  EXPECT_EQ(back.GetResTR()->GetIndex(), 2u);
  EXPECT_EQ(back.GenYVarName(), nullptr) << "the name is a member record, not part of this block";
}

TEST_F(ClsResultsTest, ARefusedBlockPostsTheFailureAndDropsTheRecord) {
  CLSSETRes set;
  Fill(set);
  const Bytes good = ArchiveOf(set);
  const size_t n = std::strlen("CLS 1") + 1;
  // The four blocks break at different places: no bytes, 43 bytes of the 44-byte head, 49 bytes
  // that stop before the text's terminating zero, and 56 bytes that reach 6 bytes into the base.
  Bytes badBase(good.begin(), good.begin() + 44 + n + 6);
  Bytes noZero(good.begin(), good.begin() + 44 + n - 1);
  for (const Bytes& block : {Bytes(), Bytes(good.begin(), good.begin() + 43), noZero, badBase}) {
    SCOPED_TRACE(block.size());
    CLSSETRes target;
    EXPECT_EQ(RestoredTo(target, block), -1);
    EXPECT_NE(logText().find("CLSRes BaseRes Restore failure."), std::string::npos);
    EXPECT_NE(testkit::TakeError(), 0u);
    // Empties the error store, so the next case has to post a failure of its own to pass.
    while (testkit::TakeError()) {
    }
    EXPECT_EQ(target.GetResTR(), nullptr);
    EXPECT_TRUE(ArchiveOf(target).empty()) << "none is given";
  }
  CLSRes y;
  const Bytes yGood = ArchiveOf(y);
  // The head of this record is 12 bytes: 11 cut it short, and 18 end 6 bytes into the base.
  for (const Bytes& block : {Bytes(yGood.begin(), yGood.begin() + 11), Bytes(yGood.begin(), yGood.begin() + 18)}) {
    SCOPED_TRACE(block.size());
    CLSRes target;
    EXPECT_EQ(RestoredTo(target, block), -1);
    EXPECT_NE(logText().find("CLSRes BaseRes Restore failure."), std::string::npos);
    while (testkit::TakeError()) {
    }
    EXPECT_EQ(target.GetResTR(), nullptr);
  }
}

TEST(ClsOptions, DefaultsCopyAndLogText) {
  CLSOptions a;
  EXPECT_EQ(a.GetValidation(), VALIDATING_NONE);
  EXPECT_EQ(a.GetLeaveOut(), 1u);
  EXPECT_FLOAT_EQ(a.GetModPro(), 0.95f);
  EXPECT_EQ(a.GetCalibTransfer(), 0);
  EXPECT_FLOAT_EQ(a.GetPredProbLimit(), 0.95f);
  EXPECT_EQ(a.GetAdjustType(), 0);
  EXPECT_EQ(a.GetAdjustWindow(), 0);
  ASSERT_NE(a.GetAdjustMaskName(), nullptr);
  EXPECT_STREQ(a.GetAdjustMaskName()->Text(), "Mask");
  char* text = a.GetLogText();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Mod prob:0.950000, Val:0, LeaveOut:1, TOC:0");
  // The log text is handed to the caller, who frees it with i_free.
  i_free(text);

  // These values all differ from the defaults, so a field left out by Copy shows up.
  a.SetValidation(VALIDATING_STEP);
  a.SetLeaveOut(4);
  a.SetModPro(0.99f);
  a.SetCalibTransfer(1);
  a.SetPredProbLimit(0.8f);
  a.SetAdjustType(2);
  a.SetAdjustWindow(5);
  a.SetAdjustMaskName(new MvName("Transfer", 0));
  CLSOptions b;
  b.Copy(&a);
  EXPECT_EQ(b.GetValidation(), VALIDATING_STEP);
  EXPECT_EQ(b.GetLeaveOut(), 4u);
  EXPECT_FLOAT_EQ(b.GetModPro(), 0.99f);
  EXPECT_EQ(b.GetCalibTransfer(), 1);
  EXPECT_FLOAT_EQ(b.GetPredProbLimit(), 0.8f);
  EXPECT_EQ(b.GetAdjustType(), 2);
  EXPECT_EQ(b.GetAdjustWindow(), 5);
  EXPECT_EQ(b.GetAdjustMaskName(), a.GetAdjustMaskName()) << "the mask name is shared";
  b.SetAdjustMaskName(nullptr);
  EXPECT_STREQ(b.GetAdjustMaskName()->Text(), "Mask") << "made again when none is held";
}

}  // namespace
