/*
 * Checks how a BaseRes archives its result record to bytes and restores it, and how it answers for
 * the record's kind, names and identity. Most tests archive a known PCA result, change or cut the
 * bytes and restore them into a fresh BaseRes. A good restore answers the number of bytes read,
 * and a refused one answers -1 and leaves the target without a usable record. The fixture fixes
 * the local time source, so the stamp text and the archive size are the same in each run.
 */
#include "qem/algorithms/base_res.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/local_time.h"
#include "qem/algorithms/archive_buffer.h"
#include "qem/tests/qem_fixture.h"
#include "shared/alg_res_tr.h"
#include "shared/user_ids.h"
#include "testing/archive_bytes.h"
#include "testing/declared_errors.h"
#include "testing/fixed_clock.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/user_id.h"
#include "velmar/memory/heap_manager.h"

namespace {

using testkit::Bytes;
using testkit::WordAt;
using testkit::ArchiveOf;
using testkit::RestoredTo;


// Overwrites four bytes in place through memcpy, so the offset needs no alignment. The block must
// already reach at + 4.
void PutWord(Bytes& b, size_t at, ULONG w) { std::memcpy(&b[at], &w, 4); }
// Appends the text with its terminator, so "abcd" adds five bytes.
void PutText(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text) + 1); }

// The address Restore answers, as an offset from the start; -1 for none.

std::string Text(MvName* name) {
  std::string text = name && name->Text() ? name->Text() : "<none>";
  if (name) name->Release();
  return text;
}

class BaseResTest : public qemtest::QemFixture {
 protected:
  // The fixed clock must be in place before a test makes a record, because the stamp is expected
  // to equal kFixedStamp.
  void SetUp() override {
    QemFixture::SetUp();
    platform::SetLocalTimeSource(testkit::FixedTime);
  }
  void TearDown() override {
    // The time source outlives the fixture, so it is reset here to keep the fixed clock out of
    // later tests.
    platform::SetLocalTimeSource(nullptr);
    QemFixture::TearDown();
  }
  // A PCA result whose identity block packs to 200 bytes: the login id is the longest text, 47
  // characters, and 4 x 47 + 12 = 200.
  static BaseRes* Result() {
    auto* record = new PCAResTR;
    record->UserIDRef()->LoginID_Set(std::string(47, 'w').c_str());
    auto* res = new BaseRes(record);
    // The reference taken here is the caller's, who ends the result with Release.
    res->AddRef();
    return res;
  }
};

// Pins the byte layout: total size at 0, marker at 4, version at 8, identity block from 12 to 211,
// run kind at 212, a zero word at 216 and the stamp from 220. The stamp takes 23 characters and a
// terminator, so 220 + 24 = 244.
TEST_F(BaseResTest, VersionTwoArchiveHoldsIdentityKindAndTimeStamp) {
  BaseRes* res = Result();
  Bytes a = ArchiveOf(*res);
  ASSERT_EQ(a.size(), 244u);
  EXPECT_EQ(WordAt(a, 0), 244u);
  EXPECT_EQ(WordAt(a, 4), 0xFA402D79u);
  EXPECT_EQ(WordAt(a, 8), 2u);
  EXPECT_EQ(WordAt(a, 12), 200u) << "the identity block's own size word";
  EXPECT_EQ(WordAt(a, 212), 2u) << "PCA run";
  EXPECT_EQ(WordAt(a, 216), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&a[220])), testkit::kFixedStamp);
  EXPECT_EQ(a.back(), 0);

  // The target starts with another stamp and without the 47-character login, so matching texts
  // afterwards can only have come from the archive.
  auto* other = new PCAResTR;
  other->UserIDRef()->DateTime_Overwrite("01/01/2000 00:00:00.000");
  BaseRes back(other);
  EXPECT_EQ(RestoredTo(back, a), 244);
  EXPECT_EQ(Text(back.TimeStamp_GenRef()), testkit::kFixedStamp);
  EXPECT_EQ(Text(back.UserLogin_GenRef()), std::string(47, 'w'));
  EXPECT_EQ(Text(back.UserIDSource_GenRef()), "n/a");
  EXPECT_EQ(ArchiveOf(back).size(), 244u);
  res->Release();
}

TEST_F(BaseResTest, OlderAndNewerVersionsAreRead) {
  // The oldest form has no marker at offset 4. Its stamp starts at 12, and 12 + 5 bytes of "abcd"
  // gives the 17 that Restore answers.
  Bytes v1(12);
  PutWord(v1, 0, 17);
  PutWord(v1, 4, 9);
  PutText(v1, "abcd");
  BaseRes a(new PCAResTR);
  EXPECT_EQ(RestoredTo(a, v1), 17);
  EXPECT_EQ(Text(a.TimeStamp_GenRef()), "abcd");

  // With the marker and version 1 the head is 20 bytes and has no identity block, so the archive
  // ends at 20 + 5 = 25. The size word at 0 stays zero here, which shows that the answer is
  // counted from what was read.
  Bytes marked(20);
  PutWord(marked, 4, 0xFA402D79u);
  PutWord(marked, 8, 1);
  PutWord(marked, 12, 9);
  PutText(marked, "efgh");
  BaseRes b(new PCAResTR);
  EXPECT_EQ(RestoredTo(b, marked), 25);
  EXPECT_EQ(Text(b.TimeStamp_GenRef()), "efgh");

  // A version above 2 is read by the version 2 layout. The answer stays 244 although the block is
  // now 245 bytes long.
  BaseRes* res = Result();
  Bytes v3 = ArchiveOf(*res);
  PutWord(v3, 8, 3);
  v3.push_back(0x55);  // what follows is not read
  BaseRes c(new PCAResTR);
  EXPECT_EQ(RestoredTo(c, v3), 244);
  EXPECT_EQ(Text(c.UserLogin_GenRef()), std::string(47, 'w'));
  EXPECT_EQ(testkit::TakeError(), 0u);
  res->Release();
}

// Every shorter block, a stamp without terminator and an identity block running past the end are
// refused; the copy handed over is exactly as long, so a read past it would show.
TEST_F(BaseResTest, DamagedArchivesAreRefusedAndTheRecordIsDropped) {
  BaseRes* res = Result();
  Bytes a = ArchiveOf(*res);
  Bytes unterminated = a;
  unterminated.back() = 'x';
  Bytes longIdentity = a;
  // The block starts at 12, so a size word of 400 would put its end at 412, far beyond the 244
  // bytes there are.
  PutWord(longIdentity, 12, 400);
  std::vector<Bytes> bad = {unterminated, longIdentity};
  // Adds the cuts of length 0 to 243, so the empty block is tried too and the complete archive is
  // not.
  for (size_t cut = 0; cut < a.size(); ++cut) bad.emplace_back(a.begin(), a.begin() + cut);
  for (const Bytes& b : bad) {
    SCOPED_TRACE(b.size());
    BaseRes target(new PCAResTR);
    EXPECT_EQ(RestoredTo(target, b), -1);
    std::string source;
    EXPECT_EQ(testkit::TakeError(&source), kBaseResRestoreError);
    EXPECT_EQ(source, "BaseRes::Restore");
    // Empties what is left of the error list, so that the next pass takes its own error first.
    while (testkit::TakeError()) {
    }
    EXPECT_FALSE(target.isValid());
    EXPECT_EQ(ArchiveOf(target).size(), 0u);
  }
  // Even an undamaged archive is refused when the result has no record to restore into.
  BaseRes none;
  EXPECT_EQ(RestoredTo(none, a), -1);
  res->Release();
}

// The kind depends on the record type and, for PCA, on the prediction flag: 2 for a model run and
// 3 for a prediction. HCA answers 1 either way, and a result without a record answers 0.
TEST_F(BaseResTest, KindsChosenSettingAndRecordTypes) {
  const struct {
    AlgResTR* record;
    bool prediction;
    ULONG kind;
  } kinds[] = {{new PCAResTR(false), false, 2}, {new PCAResTR(true), true, 3},    {new HCAResTR, false, 1},
               {new HCAResTR, true, 1},         {new CalibSubResTR, false, 0},  {new PLSDAResTR(true), true, 26},
               {new CLSSubResTR(true), true, 18}, {new LWRResTR(false), false, 27}};
  for (const auto& k : kinds) {
    // HCAResTR is made without a flag argument, so the field is set directly to try it with both
    // values.
    k.record->m_bPrediction = k.prediction ? 1 : 0;
    BaseRes res(k.record);
    EXPECT_EQ(res.ID_Translate(), k.kind) << k.record->GetType() << "/" << k.prediction;
    EXPECT_EQ(res.isPredictionResult(), k.prediction);
  }
  BaseRes none;
  EXPECT_EQ(none.ID_Translate(), 0u);
  EXPECT_FALSE(none.isValid());
  EXPECT_EQ(none.GetHXcl(), kNoXclHandle);
  EXPECT_EQ(none.GetType(), DT_AlgResults);

  BaseRes res(new PCAResTR);
  const struct {
    ULONG given;
    BYTE stored;
  } settings[] = {{256, 0}, {255, 255}, {3, 3}, {0xFFFFFFFFu, 0}};
  for (const auto& s : settings) {
    res.ThingySetting_Set(s.given);
    EXPECT_EQ(res.GetAlgResTR()->GetThingySetting(), s.stored) << s.given;
  }

  auto* wrong = new PCAResTR;
  // A type number that BaseRes does not accept is logged, and the result is left without a record.
  wrong->m_uType = 1301;
  BaseRes refused(wrong);
  EXPECT_NE(logText().find("PROGRAMMING MISTAKE: Invalid AlgResTR type."), std::string::npos);
  EXPECT_EQ(refused.GetAlgResTR(), nullptr);
}

TEST_F(BaseResTest, FolderNameAndIdentityTexts) {
  auto* record = new PCAResTR;
  // The test's own tag keeps the record alive beyond the inner block, so that it can still be
  // examined after the result has gone.
  ULONG keep = record->Tag();
  {
    BaseRes res(record);
    EXPECT_EQ(res.OMFolderName_GenRef(), nullptr);
    res.OMFolderName_Share(new MvName("PCA run", 0));
    EXPECT_EQ(Text(res.OMFolderName_GenRef()), "PCA run");
    ASSERT_NE(record->OMFolderNameRef(), nullptr);
    EXPECT_STREQ(record->OMFolderNameRef()->Ref(0), "PCA run");
    // Sharing a null name clears the folder name in the record as well.
    res.OMFolderName_Share(nullptr);
    EXPECT_EQ(record->OMFolderNameRef(), nullptr);
    EXPECT_EQ(Text(res.UserID_GenRef()), "n/a");
    EXPECT_EQ(Text(res.TimeStamp_GenRef()), testkit::kFixedStamp);
    UserID* id = res.UserIDGenRef();
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->GetCertificate(), record->UserIDRef());
    id->Release();
  }
  EXPECT_TRUE(record->IsReferenced()) << "the result gave back only its own tag";
  record->UnTag(keep);

  BaseRes none;
  // Without a record there is nowhere to keep the name, so the getter still answers null.
  none.OMFolderName_Share(new MvName("dropped", 0));
  EXPECT_EQ(none.OMFolderName_GenRef(), nullptr);
  EXPECT_EQ(none.UserIDGenRef(), nullptr);

  // The block is handed to the buffer and is not freed here; the test releases the buffer alone.
  auto* block = static_cast<unsigned char*>(i_malloc(8, 0));
  ArchiveBuffer* buffer = new ArchiveBuffer(8, block);
  buffer->AddRef();
  EXPECT_EQ(buffer->GetSize(), 8u);
  EXPECT_EQ(buffer->GetBlock(), block);
  buffer->Release();
}

}  // namespace
