/*
 * Checks the archives of calibration results: CALIBRes, which holds one Y's sub-result, and the
 * set results such as PLSRes and PCRRes. Both write a head of their own followed by a complete
 * BaseRes archive, so a restore can fail in either part, and then the record is dropped. The set's
 * head also carries counts of included X variables and samples. Those come from the workspace
 * table and the subset handle, so the fixture announces a table before each test.
 */
#include "qem/algorithms/calib_res.h"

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
using testkit::At;
using testkit::ArchiveOf;
using testkit::RestoredTo;

// Patches four bytes in place, and the block must already reach at + 4.
void PutWord(Bytes& b, size_t at, ULONG w) { std::memcpy(&b[at], &w, 4); }

// Copies the text, then gives back the reference that the GenRef getter handed out.
std::string Text(MvName* name) {
  std::string text = name && name->Text() ? name->Text() : "<none>";
  if (name) name->Release();
  return text;
}

// Makes a bitmap of n clear bits and sets the listed ones. In the subsets below a set bit leaves
// its item out.
DataBitmap* Bits(ULONG n, std::vector<ULONG> set) {
  DataBitmap* b = new DataBitmap(n, false, 1);
  for (ULONG i : set) b->SetBit(i, true);
  return b;
}

// A table of 6 samples: X 3, class 1, Y 1.
class CalibResTest : public qemtest::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    platform::SetLocalTimeSource(testkit::FixedTime);
    DataInfo* info = new DataInfo(3, 1, 1, 6);
    // The test holds its own reference across the broadcast and gives it back afterwards, so the
    // info lives on only if a receiver kept it.
    info->AddRef();
    ASSERT_EQ(qemCBFBroadcast(BCV_DATA_CREATED, info), 1u);
    info->Release();
  }
  void TearDown() override {
    platform::SetLocalTimeSource(nullptr);
    WorkspaceFixture::TearDown();
  }

  // Fills a set result with values that are mostly different from one another, so a field written
  // at the wrong offset shows up. The caller owns the reference taken here.
  static PLSRes* Filled() {
    auto* res = new PLSRes(true);
    res->AddRef();
    CalibResTR* r = res->GetAlgResTR();
    r->SetNumYs(2);
    r->SetScaling(static_cast<SCALING>(3));
    r->SetValidation(VALIDATING_CROSS);
    r->SetLeaveOut(4);
    r->SetComponents(7);
    r->SetSumOfSquares(12.5);
    r->SetClassVarIndexForYs(1);
    r->SetCalibTransfer(true);
    r->SetProbThreshold(0.9f);
    r->SetOSCComponents(2);
    r->SetOSCTolerance(0.25f);
    res->OMFolderName_Share(new MvName("PLS", 0));
    return res;
  }
};

// Pins the 43-byte head: size at 0, Y index at 4, the setting as a single byte at 8, ten zero
// bytes, class size at 19, scaling at 23, then 16 bytes that end with the Y maximum at 39.
TEST_F(CalibResTest, SubResultArchiveRoundTrip) {
  CALIBRes res(false);
  EXPECT_EQ(res.GetType(), DT_SubAlgResults);
  CalibSubResTR* r = res.GetAlgResTR();
  ASSERT_NE(r, nullptr);
  r->SetYIndex(3);
  r->SetThingySetting(5);
  r->SetClassSize(11);
  r->SetScaling(static_cast<SCALING>(2));
  r->SetYMean(1.5f);
  r->SetYNorm(2.5f);
  r->SetYMin(-1.0f);
  r->SetYMax(4.0f);
  res.YName_Share(new MvName("conc", 0));
  EXPECT_EQ(Text(res.YName_GenRef()), "conc");

  Bytes a = ArchiveOf(res);
  ASSERT_GT(a.size(), 43u);
  EXPECT_EQ(At<ULONG>(a, 0), a.size());
  EXPECT_EQ(At<ULONG>(a, 4), 3u);
  EXPECT_EQ(a[8], 5);
  for (size_t at = 9; at < 19; ++at) EXPECT_EQ(a[at], 0) << at;
  EXPECT_EQ(At<ULONG>(a, 19), 11u);
  EXPECT_EQ(At<ULONG>(a, 23), 2u);
  EXPECT_EQ(At<float>(a, 39), 4.0f);
  // The embedded archive starts with its own size word, which must cover everything from 43 to the
  // end.
  EXPECT_EQ(At<ULONG>(a, 43), a.size() - 43) << "the BaseRes archive follows the head";

  // The identity block packs with a fresh seed at every archive: the head and the size compare.
  CALIBRes back(false);
  EXPECT_EQ(RestoredTo(back, a), long(a.size()));
  Bytes again = ArchiveOf(back);
  EXPECT_EQ(again.size(), a.size());
  EXPECT_EQ(Bytes(again.begin(), again.begin() + 43), Bytes(a.begin(), a.begin() + 43));
  EXPECT_EQ(Text(back.YName_GenRef()), "<none>") << "the Y name is not archived";

  // The cuts are an empty block, a head one byte short, a head with nothing after it, and an
  // archive lacking its last byte.
  for (size_t cut : {size_t(0), size_t(42), size_t(43), a.size() - 1}) {
    CALIBRes target(false);
    EXPECT_EQ(RestoredTo(target, Bytes(a.begin(), a.begin() + cut)), -1) << cut;
    EXPECT_FALSE(target.isValid());
    EXPECT_EQ(ArchiveOf(target).size(), 0u);
  }
}

TEST_F(CalibResTest, SetArchiveRoundTripWithItsSubsetCounts) {
  // The first bitmap covers 3 X + 1 class + 1 Y = 5 columns. Bit 2 leaves out one X, and bit 4
  // lies beyond the X columns, so 2 X remain. The second leaves out one of 6 samples, so 5 remain.
  ULONG h = qemXSMNew("some", Bits(5, {2, 4}), Bits(6, {1}));  // X 2 of 3 in, 5 samples
  ASSERT_NE(h, kNoHandle);
  PLSRes* res = Filled();
  res->SetHXcl(h);
  Bytes a = ArchiveOf(*res);
  ASSERT_GT(a.size(), 72u);
  EXPECT_EQ(At<ULONG>(a, 0), a.size());
  EXPECT_EQ(At<ULONG>(a, 4), 2u);
  EXPECT_EQ(At<ULONG>(a, 8), 3u);
  EXPECT_EQ(At<ULONG>(a, 12), 1u);
  EXPECT_EQ(At<ULONG>(a, 16), 4u);
  EXPECT_EQ(At<ULONG>(a, 20), 7u);
  EXPECT_EQ(At<double>(a, 24), 12.5);
  EXPECT_EQ(At<ULONG>(a, 32), 1u);
  EXPECT_EQ(At<ULONG>(a, 36), 0x1FFFFu);
  EXPECT_EQ(At<ULONG>(a, 40), 5u);
  EXPECT_EQ(At<ULONG>(a, 44), 1u);
  EXPECT_EQ(At<float>(a, 48), 0.9f);
  EXPECT_EQ(At<ULONG>(a, 52), 2u);
  EXPECT_EQ(At<ULONG>(a, 56), 5u);
  EXPECT_EQ(At<ULONG>(a, 60), 2u);
  EXPECT_EQ(At<float>(a, 64), 0.25f);
  // The folder name is stored as text with its terminator. "PLS" takes the four bytes from 68 to
  // 71, which puts the BaseRes archive at 72.
  EXPECT_STREQ(reinterpret_cast<const char*>(&a[68]), "PLS");
  EXPECT_EQ(At<ULONG>(a, 72), a.size() - 72);

  PLSRes back(false);
  EXPECT_EQ(RestoredTo(back, a), long(a.size()));
  EXPECT_EQ(Text(back.OMFolderName_GenRef()), "PLS");
  // The counts at 52 and 56 are worked out from the subset when archiving, so the restored result
  // needs the same handle for the two heads to match.
  back.SetHXcl(h);
  Bytes again = ArchiveOf(back);
  EXPECT_EQ(again.size(), a.size());
  EXPECT_EQ(Bytes(again.begin(), again.begin() + 72), Bytes(a.begin(), a.begin() + 72));
  EXPECT_TRUE(back.GetAlgResTR()->GetCalibTransfer());

  // Once the subset is gone the counts are the whole table's.
  qemXSMRemove(h);
  ASSERT_EQ(qemXSMGet(h), nullptr);
  // The result still carries the handle, but no subset answers to it any more, so the counts go
  // from 2 and 5 to 3 and 6.
  Bytes all = ArchiveOf(*res);
  EXPECT_EQ(At<ULONG>(all, 52), 3u);
  EXPECT_EQ(At<ULONG>(all, 56), 6u);
  res->Release();
}

// Without a name the terminator alone stands at 68, so the BaseRes archive moves up to 69 and its
// marker, four bytes in, to 73.
TEST_F(CalibResTest, NoFolderNameIsOneZeroByte) {
  PCRRes res(false);
  EXPECT_EQ(res.GetAlgResTR()->GetType(), PCRResTR::kType);
  Bytes a = ArchiveOf(res);
  ASSERT_GT(a.size(), 69u);
  EXPECT_EQ(a[68], 0);
  EXPECT_EQ(At<ULONG>(a, 69), a.size() - 69);
  EXPECT_EQ(At<ULONG>(a, 73), 0xFA402D79u);
}

TEST_F(CalibResTest, WrongMarkerVersionOrBlockDropsTheRecord) {
  PLSRes* res = Filled();
  Bytes a = ArchiveOf(*res);
  res->Release();
  // A cut at 71 keeps the letters of "PLS" but loses the terminator, so the end of the name cannot
  // be found.
  Bytes version4 = a, marker = a, noName = Bytes(a.begin(), a.begin() + 71),
        badBase = Bytes(a.begin(), a.begin() + 72 + 60);  // the identity block runs past the end
  PutWord(version4, 40, 4);
  PutWord(marker, 36, 0x2FFFF);
  // The unterminated name has no log message, so that case looks for a declared error instead. The
  // log may still hold earlier cases' messages, but none of the three texts is contained in
  // another.
  const struct {
    const Bytes* bytes;
    const char* message;
  } cases[] = {{&version4, "CALIBSETRes Restore: Wrong version."},
               {&marker, "CALIBSETRes Restore: Wrong version ID marker."},
               {&badBase, "CALIBSETRes BaseRes Restore failure."},
               {&noName, nullptr}};
  for (const auto& c : cases) {
    PLSDARes target(false);
    EXPECT_EQ(RestoredTo(target, *c.bytes), -1);
    if (c.message)
      EXPECT_NE(logText().find(c.message), std::string::npos) << c.message;
    else
      EXPECT_NE(testkit::TakeError(), 0u);
    while (testkit::TakeError()) {
    }
    EXPECT_FALSE(target.isValid());
    EXPECT_EQ(target.GetAlgResTR(), nullptr);
    EXPECT_EQ(ArchiveOf(target).size(), 0u);
  }
  // Tries cuts in steps of seven bytes, which reach the head, the name and the embedded archive
  // without running each length.
  for (size_t cut = 0; cut < a.size(); cut += 7) {
    PLSRes target(false);
    EXPECT_EQ(RestoredTo(target, Bytes(a.begin(), a.begin() + cut)), -1) << cut;
    while (testkit::TakeError()) {
    }
  }
}

}  // namespace
