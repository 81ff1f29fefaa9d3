/*
 * Pins the archived byte layout of the algorithm result records, together with their defaults,
 * setters and member rules. A table gives each record's block size, member count and one field
 * offset, and a shared test feeds a patterned block through reading, writing and a full archive
 * round trip. Further tests cover old and short blocks, clamped values, name members and creation
 * by type id. Records made here start untagged, so a test ends by calling ShakeTag, which deletes
 * them unless something still holds a tag.
 */
#include "shared/alg_res_tr.h"

#include <cstring>
#include <functional>

#include "platform/kernel/local_time.h"
#include "shared/n_string.h"
#include "shared/tests/record_bytes.h"
#include "shared/tests/record_probe.h"
#include "shared/user_ids.h"
#include "testing/archive_bytes.h"
#include "testing/declared_error_test.h"
#include "testing/fixed_clock.h"

namespace {

using testkit::Bytes;
using testkit::WordAt;

ULONG fixedSeed() { return 7; }

// Certificates pack their texts with a seed; a fixed seed and clock make archives repeatable.
class AlgResTRTest : public testkit::DeclaredErrorTest {
 protected:
  void SetUp() override {
    // The base is set up first and torn down last, and TearDown removes the two sources in reverse
    // order so that later tests do not run with the fixed seed and clock.
    DeclaredErrorTest::SetUp();
    platform::SetLocalTimeSource(testkit::FixedTime);
    SetRandomSeedSource(fixedSeed);
  }
  void TearDown() override {
    SetRandomSeedSource(nullptr);
    platform::SetLocalTimeSource(nullptr);
    DeclaredErrorTest::TearDown();
  }
};

// Hands bytes to a record's ReadBlock as a block of the given stored size.
bool ReadBlockFrom(TagRef* r, const Bytes& bytes, ULONG storedSize) {
  FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  // C requires a reposition between writing and reading the same stream, and the read must start
  // at the first byte.
  std::rewind(f);
  bool read;
  {
    // The inner scope ends the proxy before the file is closed. The proxy does not close the
    // stream itself, so fclose below is still needed.
    StreamProxy proxy(f);
    read = r->ReadBlock(r, 0, storedSize, &proxy);
  }
  std::fclose(f);
  return read;
}

template <class T>
ULONG Bits(T value) {
  // The word starts at zero and at most four bytes are copied, so on a little-endian host a
  // one-byte 2 compares as 2, and a float gives its bit pattern: 0.95f becomes 0x3F733333.
  ULONG w = 0;
  std::memcpy(&w, &value, sizeof value < 4 ? sizeof value : 4);
  return w;
}

NStringChar* Names(const char* first) {
  // The store comes back untagged. Once a record shares it, the record's tag keeps it alive, and
  // giving back the last tag deletes it.
  auto* names = new NStringChar(1, 1);
  names->Set(first, 0);
  return names;
}

TEST_F(AlgResTRTest, FreshPCARecordWritesItsDefaultsThroughTheStreamer) {
  for (bool prediction : {false, true}) {
    PCAResTR* r = new PCAResTR(prediction);
    Bytes framed = Archive(r);
    // typeId, one block of 38 bytes, then the block itself.
    ASSERT_GE(framed.size(), 12u + 38u);
    EXPECT_EQ(WordAt(framed, 0), 1030u);
    EXPECT_EQ(WordAt(framed, 4), 1u);
    EXPECT_EQ(WordAt(framed, 8), 38u);
    Bytes block(framed.begin() + 12, framed.begin() + 50);
    EXPECT_NE(WordAt(block, 6), 0u) << "the certificate is present";
    // The word's exact value is not part of this check, only that it is nonzero, so it is cleared
    // before the whole block is compared.
    PutWord(block, 6, 0);
    // The version is at 0, the prediction flag at byte 5 and the probability threshold at 10,
    // where 33 33 73 3F is 0.95 as a little-endian float.
    const Bytes expected = {8, 0, 0, 0, 0, BYTE(prediction), 0, 0, 0, 0, 0x33, 0x33, 0x73, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0,
                            1, 0, 0, 0, 0, 0, 0, 0, 1,                   0, 0, 0, 0, 2, 0, 0};
    EXPECT_EQ(block, expected);
    EXPECT_EQ(WordAt(framed, 50), 2u) << "two member records";
    r->ShakeTag();
  }
}

// One row of the table: how to make a record, and what its single block must look like.
struct Layout {
  const char* name;
  std::function<TagRef*()> make;
  ULONG size;
  ULONG members;
  std::vector<size_t> presenceAt;  // beyond the two common ones
  size_t probeAt;                  // a field whose getter pins its offset
  std::function<ULONG(TagRef*)> probe;
};

template <class R>
R* As(TagRef* r) {
  // The cast is unchecked, so a row's probe must name the same class as its make function.
  return static_cast<R*>(r);
}

std::vector<Layout> Layouts() {
  // PCR, PLS and PLSDA share the size 63 and the presence word at 59, but their probes read
  // offsets 51, 46 and 55. A new record type needs a row here to be covered by the round trip.
  return {
      {"ALS", [] { return new ALSResTR; }, 54, 2, {}, 38, [](TagRef* r) { return As<ALSResTR>(r)->GetMaxIterations(); }},
      {"CLS", [] { return new CLSResTR; }, 35, 2, {}, 30, [](TagRef* r) { return As<CLSResTR>(r)->GetLeaveOut(); }},
      {"MCR", [] { return new MCRResTR; }, 30, 2, {}, 26, [](TagRef* r) { return As<MCRResTR>(r)->GetOptimalSolution(); }},
      {"HCA", [] { return new HCAResTR; }, 31, 2, {}, 26, [](TagRef* r) { return Bits(As<HCAResTR>(r)->GetClusterMethod()); }},
      {"KNN", [] { return new KNNResTR; }, 35, 2, {}, 31, [](TagRef* r) { return As<KNNResTR>(r)->GetClassVarIndex(); }},
      {"LWR", [] { return new LWRResTR; }, 30, 2, {}, 26, [](TagRef* r) { return As<LWRResTR>(r)->GetAlgoID(); }},
      {"PCA", [] { return new PCAResTR; }, 38, 2, {}, 31, [](TagRef* r) { return Bits(As<PCAResTR>(r)->GetRotationType()); }},
      {"PCR", [] { return new PCRResTR; }, 63, 3, {59}, 51, [](TagRef* r) { return As<PCRResTR>(r)->GetOSCComponents(); }},
      {"PLS", [] { return new PLSResTR; }, 63, 3, {59}, 46, [](TagRef* r) { return As<PLSResTR>(r)->GetClassVarIndexForYs(); }},
      {"PLSDA", [] { return new PLSDAResTR; }, 63, 3, {59}, 55, [](TagRef* r) { return Bits(As<PLSDAResTR>(r)->GetOSCTolerance()); }},
      {"SIM", [] { return new SIMResTR; }, 47, 2, {43}, 39, [](TagRef* r) { return As<SIMResTR>(r)->GetClassVarIndex(); }},
      {"Xfm", [] { return new XfmResTR; }, 22, 2, {}, 18, [](TagRef* r) { return Bits(As<XfmResTR>(r)->GetScaling()); }},
      {"CLSSub", [] { return new CLSSubResTR; }, 35, 3, {26, 30}, 22, [](TagRef* r) { return As<CLSSubResTR>(r)->GetIndex(); }},
      {"SIMSub", [] { return new SIMSubResTR; }, 42, 2, {}, 30, [](TagRef* r) { return As<SIMSubResTR>(r)->GetClassSize(); }},
      {"CalibSub", [] { return new CalibSubResTR; }, 50, 3, {46}, 42, [](TagRef* r) { return Bits(As<CalibSubResTR>(r)->GetYMax()); }},
  };
}

// Every byte of the block carries its own value, so a field read from or written to the wrong
// place shows; the presence words carry what a record without folder or name member writes.
Bytes PatternBlock(const Layout& l) {
  Bytes b(l.size);
  // Since 37 is odd, the values repeat only after 256 bytes, and the largest block here has 63.
  // The first bytes are 11, 48 and 85.
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<BYTE>(i * 37 + 11);
  // These words cannot carry the pattern: 0 must hold a version the reader accepts, 6 says that
  // the certificate is there, and 14 says that there is no folder name.
  PutWord(b, 0, 8);
  PutWord(b, 6, 1);
  PutWord(b, 14, 0);
  for (size_t at : l.presenceAt) PutWord(b, at, 0);
  return b;
}

TEST_F(AlgResTRTest, EveryRecordHasItsBlockSizeAndReadsBackWhatItWrites) {
  for (const Layout& l : Layouts()) {
    SCOPED_TRACE(l.name);
    TagRef* r = l.make();
    EXPECT_EQ(r->SizeOfBlock(r, 0), l.size);
    // The records have one block, so index 1 has no size.
    EXPECT_EQ(r->SizeOfBlock(r, 1), 0u);
    EXPECT_EQ(BlockBytes(r, 0).size(), l.size);
    EXPECT_EQ(r->NumberOfSubTagRefs(r), l.members);
    EXPECT_NE(r->GetSubTagRef(r, 0), nullptr);
    // Valid indexes end at members - 1, so the count itself must give null.
    EXPECT_EQ(r->GetSubTagRef(r, l.members), nullptr);

    Bytes pattern = PatternBlock(l);
    ASSERT_TRUE(ReadBlockFrom(r, pattern, l.size));
    // The probe is needed besides the comparison below: if reading and writing both misplaced a
    // field in the same way, the bytes would still match, but the getter would show the wrong
    // value.
    EXPECT_EQ(l.probe(r), WordAt(pattern, l.probeAt));
    EXPECT_EQ(BlockBytes(r, 0), pattern);

    // The same content now goes through the streamer, which makes a new record from the type id;
    // equal archives show that the members came back as well as the block.
    TagRef* back = Restore(Archive(r));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetType(), r->GetType());
    EXPECT_EQ(Archive(back), Archive(r));
    EXPECT_EQ(BlockBytes(back, 0), pattern);
    back->ShakeTag();
    r->ShakeTag();
  }
}

TEST_F(AlgResTRTest, ShortOldAndVersionSevenBlocks) {
  KNNResTR* knn = new KNNResTR;
  Bytes block = BlockBytes(knn, 0);
  ASSERT_EQ(block.size(), 35u);
  // The saved block holds 0 classes, so 9 acts as a marker: it survives the refused 34-byte read
  // and turns to 0 when the full 35 bytes are accepted.
  knn->SetNumClasses(9);
  EXPECT_FALSE(ReadBlockFrom(knn, Bytes(block.begin(), block.end() - 1), 34));
  EXPECT_EQ(knn->GetNumClasses(), 9u) << "a refused block changes nothing";
  EXPECT_TRUE(ReadBlockFrom(knn, block, 35));
  EXPECT_EQ(knn->GetNumClasses(), 0u);
  Bytes longer = block;
  // One byte beyond the known layout does not make the block unreadable.
  longer.push_back(0xEE);
  EXPECT_TRUE(ReadBlockFrom(knn, longer, 36));
  knn->ShakeTag();

  // Version 7: no scaling word, the extension at 18.
  CLSResTR* cls = new CLSResTR;
  // Set before the read, so the check below can tell a scaling that was left alone from one reset
  // to 0.
  cls->SetScaling(static_cast<SCALING>(3));
  // 31 bytes against 35 for version 8, the difference being the four-byte scaling word. Components
  // are at 18, validation at 22, leave-out at 26 and the transfer flag at 30; in version 8
  // leave-out is at 30.
  Bytes v7 = {7, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0,
              5, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 1};
  ASSERT_EQ(v7.size(), 31u);
  ASSERT_TRUE(ReadBlockFrom(cls, v7, 31));
  EXPECT_EQ(cls->m_uVersion, 7u);
  EXPECT_EQ(cls->GetScaling(), 3u) << "a version-7 block leaves the scaling as it was";
  EXPECT_EQ(cls->GetThingySetting(), 4u);
  EXPECT_TRUE(cls->IsPrediction());
  EXPECT_FLOAT_EQ(cls->GetProbThreshold(), 1.0f);
  EXPECT_EQ(cls->GetComponents(), 5u);
  EXPECT_EQ(cls->GetValidation(), VALIDATING_CROSS);
  EXPECT_EQ(cls->GetLeaveOut(), 3u);
  EXPECT_TRUE(cls->GetCalibTransfer());
  // The size follows the version that was read, so the record writes itself back in the old
  // layout.
  EXPECT_EQ(cls->SizeOfBlock(cls, 0), 31u);
  Bytes written = BlockBytes(cls, 0);
  // The record writes its own certificate word here, while the sample block has 0, so the word is
  // cleared before comparing.
  PutWord(written, 6, 0);
  EXPECT_EQ(written, v7);
  cls->ShakeTag();

  CLSResTR* fresh = new CLSResTR;
  EXPECT_EQ(fresh->GetScaling(), 0u);
  Bytes v6 = v7;
  // Only the version byte differs from the block accepted above, so the refusal is due to the
  // version. The next two cases are one byte short for version 7 and too short to hold a version
  // word.
  v6[0] = 6;
  EXPECT_FALSE(ReadBlockFrom(fresh, v6, 31));
  EXPECT_FALSE(ReadBlockFrom(fresh, Bytes(v7.begin(), v7.begin() + 30), 30));
  EXPECT_FALSE(ReadBlockFrom(fresh, Bytes{8, 0, 0}, 3));
  // Refused blocks of versions 6 and 7 must not leave their version behind, because the block size
  // depends on it.
  EXPECT_EQ(fresh->m_uVersion, 8u);
  fresh->ShakeTag();
}

TEST_F(AlgResTRTest, SettersClampOrStoreWhatTheFilesKeep) {
  HCAResTR* hca = new HCAResTR;
  const struct {
    // The upper limits are 2 for the distance and 7 for the method, so 8 becomes 2 and 7. Nothing
    // is raised from below: -1 is stored as given.
    LONG given, distance, method;
  } cases[] = {{5, 2, 5}, {2, 2, 2}, {1, 1, 1}, {-1, -1, -1}, {8, 2, 7}, {7, 2, 7}};
  for (const auto& c : cases) {
    hca->SetDistance(c.given);
    hca->SetClusterMethod(c.given);
    EXPECT_EQ(hca->GetDistance(), c.distance) << c.given;
    EXPECT_EQ(hca->GetClusterMethod(), c.method) << c.given;
  }
  hca->ShakeTag();

  ALSResTR* als = new ALSResTR;
  als->SetUnimodalityOfAmounts(7);
  // The raw byte is kept, not reduced to 1, and the getter still reports it as true.
  EXPECT_EQ(als->m_bUnimodalityOfAmounts, 7) << "the byte given is stored";
  EXPECT_TRUE(als->GetUnimodalityOfAmounts());
  als->ShakeTag();
  SIMResTR* sim = new SIMResTR;
  sim->SetCalibTransfer(3);
  EXPECT_EQ(sim->m_bCalibTransfer, 3);
  sim->ShakeTag();
}

TEST_F(AlgResTRTest, ClsSubKeepsTheLowByteOfItsEntryNumber) {
  CLSSubResTR* r = new CLSSubResTR;
  r->SetIndex(3);
  NStringChar* names = Names("Y one");
  // 260 is 0x104, so the single byte at offset 34 keeps 4, and the restored record reports entry
  // 4.
  ASSERT_TRUE(r->Name_Share(names, 260));
  Bytes block = BlockBytes(r, 0);
  ASSERT_EQ(block.size(), 35u);
  EXPECT_EQ(WordAt(block, 22), 3u);
  EXPECT_NE(WordAt(block, 26), 0u);
  // The word at 30 is the tag the record holds on the name store, next to the presence word at 26.
  EXPECT_EQ(WordAt(block, 30), r->m_Name.m_uTag);
  EXPECT_EQ(block[34], 0x04);

  TagRef* back = Restore(Archive(r));
  ASSERT_NE(back, nullptr);
  ULONG entry = 0;
  // NameRef also returns the entry number through its argument, which starts at 0 here so that 4
  // can only come from the record.
  NStringChar* backNames = static_cast<CLSSubResTR*>(back)->NameRef(entry);
  EXPECT_EQ(entry, 4u);
  ASSERT_NE(backNames, nullptr);
  EXPECT_STREQ(backNames->Ref(0), "Y one");
  back->ShakeTag();
  r->ShakeTag();
}

TEST_F(AlgResTRTest, SimcaNameStaysOutOfTheMemberRecords) {
  SIMResTR* r = new SIMResTR(true);
  r->SetNumClasses(4);
  r->SetScope(SCOPE_GLOBAL);
  r->SetValidation(VALIDATING_STEP);
  r->SetComponents(6);
  r->SetClassVarIndex(2);
  r->SetCalibTransfer(1);
  ASSERT_TRUE(r->Name_Share(Names("classes")));
  ASSERT_TRUE(r->OMFolderName_Share(Names("SIMCA")));
  // The count stays at 2 although a name is shared, so the archive does not carry the name: it is
  // null after the restore, while the folder name returns.
  EXPECT_EQ(r->NumberOfSubTagRefs(r), 2u);

  auto* back = static_cast<SIMResTR*>(Restore(Archive(r)));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetNumClasses(), 4u);
  EXPECT_EQ(back->GetScope(), SCOPE_GLOBAL);
  EXPECT_EQ(back->GetValidation(), VALIDATING_STEP);
  EXPECT_EQ(back->GetComponents(), 6u);
  EXPECT_EQ(back->GetClassVarIndex(), 2u);
  EXPECT_TRUE(back->GetCalibTransfer());
  EXPECT_TRUE(back->IsPrediction());
  EXPECT_EQ(back->NameRef(), nullptr);
  ASSERT_NE(back->OMFolderNameRef(), nullptr);
  EXPECT_STREQ(back->OMFolderNameRef()->Ref(0), "SIMCA");
  back->ShakeTag();
  r->ShakeTag();
}

TEST_F(AlgResTRTest, MembersAreTakenByIndexAndType) {
  CalibSubResTR* r = new CalibSubResTR;
  DataCert* own = r->UserIDRef();
  ASSERT_NE(own, nullptr);
  NStringChar* folder = Names("PLS");
  EXPECT_TRUE(r->SetSubTagRef(r, 0, folder)) << "a string store at index 0 is the folder name";
  EXPECT_EQ(r->OMFolderNameRef(), folder);
  // Taking the string store at index 0 must not disturb the certificate, which belongs to the same
  // index.
  EXPECT_EQ(r->UserIDRef(), own);

  DataCert* cert = new DataCert;
  // Refused in turn: a certificate at the Y name's index, one at the folder's index, an index past
  // the last member, and a null child.
  EXPECT_FALSE(r->SetSubTagRef(r, 2, cert));
  EXPECT_FALSE(r->SetSubTagRef(r, 1, cert));
  EXPECT_FALSE(r->SetSubTagRef(r, 3, folder));
  EXPECT_FALSE(r->SetSubTagRef(r, 0, nullptr));
  EXPECT_TRUE(r->SetSubTagRef(r, 0, cert));
  EXPECT_EQ(r->UserIDRef(), cert);
  // A single tag shows that the refused attempts above left none behind on the certificate.
  EXPECT_EQ(LiveTags(cert), 1u);

  NStringChar* yName = Names("conc");
  EXPECT_TRUE(r->SetSubTagRef(r, 2, yName));
  EXPECT_EQ(r->YNameRef(), yName);
  EXPECT_EQ(r->GetSubTagRef(r, 2), yName);
  PCAResTR* pca = new PCAResTR;
  // The PCA record has two members, so index 2 is refused whatever the child's type; the store
  // stays with the first record.
  EXPECT_FALSE(pca->SetSubTagRef(pca, 2, yName)) << "no member 2";
  pca->ShakeTag();

  // Deleting the record gives back its tags; what nobody else holds goes with it.
  ULONG keep = folder->Tag();
  r->ShakeTag();
  EXPECT_EQ(LiveTags(folder), 1u);
  // Giving back the last tag deletes the store.
  folder->UnTag(keep);
}

TEST_F(AlgResTRTest, EveryTypeIsMadeFromItsIdWithTheDefaults) {
  // The fifteen ids match the fifteen rows of the layout table. 1028 is left out because no record
  // has that id.
  const ULONG types[] = {1023, 1024, 1025, 1026, 1027, 1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038};
  for (ULONG type : types) {
    TagRef* r = CreateTagRefByType(type);
    ASSERT_NE(r, nullptr) << type;
    EXPECT_EQ(r->GetType(), type);
    EXPECT_EQ(r->m_uVersion, 8u);
    EXPECT_TRUE(IsAlgResTRType(type));
    auto* res = static_cast<AlgResTR*>(r);
    EXPECT_FALSE(res->IsPrediction());
    // Comparing bit patterns demands exactly 0.95f, with no rounding tolerance.
    EXPECT_EQ(Bits(res->GetProbThreshold()), 0x3F733333u);
    EXPECT_NE(res->UserIDRef(), nullptr);
    EXPECT_EQ(res->OMFolderNameRef(), nullptr);
    r->ShakeTag();
  }
  EXPECT_EQ(CreateTagRefByType(1028), nullptr);
  // 1028 lies inside the range of ids, so a plain test between 1023 and 1038 would fail here.
  EXPECT_FALSE(IsAlgResTRType(1028));
}

}  // namespace
