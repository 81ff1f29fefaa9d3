/*
 * Checks how an LWR result is archived and restored, and how the LWR options copy and describe
 * themselves. The archive tests fill a result, turn it into bytes and compare words at fixed
 * offsets, then feed whole or shortened bytes to a fresh result. The fixture must announce a table
 * of 6 X variables, 1 Y and 10 samples first, because the archive takes its counts from the
 * workspace. The options test needs no workspace.
 */
#include "qem/drivers/lwr/lwr_results.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/local_time.h"
#include "qem/drivers/lwr/lwr_options.h"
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

// Positions count from 1, with the Y columns after the X ones: in a table of 6 X, bit 7 is the Y.
DataBitmap* Bits(ULONG n, std::vector<ULONG> set) {
  DataBitmap* b = new DataBitmap(n, false, 1);
  for (ULONG i : set) b->SetBit(i, true);
  return b;
}

std::string LogOf(LWROptions& o) {
  char* text = o.GetLogText();
  std::string s = text ? text : "<none>";
  i_free(text);
  return s;
}

class LwrResTest : public qemtest::WorkspaceFixture {
 protected:
  // The base fixture comes first, since the broadcast needs its workspace. The extra reference
  // keeps the info alive through the broadcast and is given back afterwards.
  void SetUp() override {
    WorkspaceFixture::SetUp();
    platform::SetLocalTimeSource(testkit::FixedTime);
    DataInfo* info = new DataInfo(6, 0, 1, 10);
    info->AddRef();
    ASSERT_EQ(qemCBFBroadcast(BCV_DATA_CREATED, info), 1u);
    info->Release();
  }
  void TearDown() override {
    platform::SetLocalTimeSource(nullptr);
    WorkspaceFixture::TearDown();
  }
  // Autoscaled, 4 factors, 12 neighbours, local PCR; folder "LWR 3".
  static void Fill(LWRRes& res) {
    LWRResTR* r = res.GetResTR();
    r->SetScaling(SCALING_AUTOSCALE);
    r->SetBestNumFactors(4);
    r->SetNeighbors(12);
    r->SetAlgoID(6);
    res.OMFolderName_Share(new MvName("LWR 3", 0));
  }
  // Gathers the four settings as plain numbers so that two results compare in one expectation.
  static std::vector<ULONG> Fields(LWRRes& res) {
    LWRResTR* r = res.GetResTR();
    return {ULONG(r->GetScaling()), r->GetBestNumFactors(), r->GetNeighbors(), r->GetAlgoID()};
  }
};

TEST_F(LwrResTest, ArchiveWordsFolderAndBaseRoundTrip) {
  const ULONG h = qemXSMNew("cal", Bits(7, {1, 7}), Bits(10, {2, 3}));  // X 1 and the Y out: 5 of 6 X; 8 of 10 samples
  ASSERT_NE(h, kNoHandle);
  LWRRes res;
  res.SetXclHandle(h);
  Fill(res);
  res.SetYVarName(new MvName("Protein", 0));
  const Bytes a = ArchiveOf(res);
  ULONG baseSize = 0;
  // The qualified call bypasses the LWR override and measures the base block alone. The whole must
  // then be 32 head bytes, 6 for "LWR 3" with its zero, and that size.
  unsigned char* base = res.BaseRes::Archive(baseSize);
  res.FreeArchive(base);
  const size_t n = std::strlen("LWR 3") + 1;
  ASSERT_EQ(a.size(), 32 + n + baseSize);
  const ULONG head[8] = {ULONG(a.size()), 5, 8, ULONG(SCALING_AUTOSCALE), 4, 12, 6, 0};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(WordAt(a, 4 * k), head[k]) << "word at " << 4 * k;
  EXPECT_STREQ(reinterpret_cast<const char*>(&a[32]), "LWR 3");
  EXPECT_EQ(WordAt(a, 32 + n), baseSize) << "the BaseRes archive follows the name";

  LWRRes back(true);
  EXPECT_EQ(RestoredTo(back, a), long(a.size()));
  EXPECT_EQ(Fields(back), Fields(res));
  EXPECT_EQ(back.GetYVarName(), nullptr) << "the Y name is set again on reload, not archived";
  MvName* folder = back.OMFolderName_GenRef();
  ASSERT_NE(folder, nullptr);
  EXPECT_STREQ(folder->Text(), "LWR 3");
  folder->Release();
}

TEST_F(LwrResTest, ARefusedBlockPostsTheFailureAndDropsTheRecord) {
  LWRRes source;
  Fill(source);
  const Bytes good = ArchiveOf(source);
  const size_t n = std::strlen("LWR 3") + 1;
  // The cuts are 0, 31, 37 and 44 bytes: no head, a head one byte short, a name without its zero,
  // and only 6 bytes left for the base archive.
  for (const Bytes& block : {Bytes(), Bytes(good.begin(), good.begin() + 31), Bytes(good.begin(), good.begin() + 32 + n - 1),
                             Bytes(good.begin(), good.begin() + 32 + n + 6)}) {
    SCOPED_TRACE(block.size());
    LWRRes target;
    EXPECT_EQ(RestoredTo(target, block), -1);
    EXPECT_NE(logText().find("LWRRes BaseRes Restore failure."), std::string::npos);
    EXPECT_NE(testkit::TakeError(), 0u);
    // Drains what is left, so that the next block's error check sees only its own errors.
    while (testkit::TakeError()) {
    }
    EXPECT_EQ(target.GetResTR(), nullptr);
    EXPECT_TRUE(ArchiveOf(target).empty());
  }
}

TEST(LwrOptions, DefaultsCopyAndLogText) {
  LWROptions a;
  EXPECT_EQ(a.GetScaling(), SCALING_MEAN_CENTER);
  EXPECT_EQ(a.GetComponents(), 5u);
  EXPECT_EQ(a.GetNeighbors(), 15u);
  EXPECT_EQ(a.GetAlgoID(), 5u);
  EXPECT_FLOAT_EQ(a.GetPredProbLimit(), 0.95f);
  EXPECT_EQ(LogOf(a), "5 factors, Scaling:2, Neighbors:15, AlgoID:5");
  a.SetScaling(SCALING_AUTOSCALE);
  a.SetComponents(3);
  a.SetNeighbors(40);
  a.SetAlgoID(6);
  a.SetPredProbLimit(0.9f);
  LWROptions b;
  b.Copy(&a);
  // The log text leaves this limit out, so its copy is checked separately.
  EXPECT_FLOAT_EQ(b.GetPredProbLimit(), 0.9f);
  EXPECT_EQ(LogOf(b), "3 factors, Scaling:1, Neighbors:40, AlgoID:6");
}

}  // namespace
