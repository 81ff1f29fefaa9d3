/*
 * Exercises a certificate record that stamps identity, login and time when it is made and packs
 * these texts into word arrays when it is archived. The fixture fixes the clock and the random
 * seed, so times and archive bytes can be compared exactly. The last test damages a good archive
 * in one respect at a time and expects no record back.
 */
#include "shared/data_cert.h"

#include <cstring>

#include "platform/kernel/computer_name.h"
#include "platform/kernel/local_time.h"
#include "shared/record_messages.h"
#include "shared/tests/record_bytes.h"
#include "shared/type_id_registry.h"
#include "shared/user_ids.h"
#include "testing/declared_error_test.h"
#include "testing/fixed_clock.h"

namespace {

ULONG fixedSeed() { return 99; }

// Offsets in the streamer's framing of a certificate.
constexpr size_t kVersionAt = 12, kSizesAt = 20, kIdentityAt = 32;

class DataCertTest : public testkit::DeclaredErrorTest {
 protected:
  void SetUp() override {
    testkit::DeclaredErrorTest::SetUp();
    platform::SetLocalTimeSource(testkit::FixedTime);
    SetRandomSeedSource(fixedSeed);
  }
  void TearDown() override {
    // Both sources are process-wide, so the test's functions must not stay installed for the tests
    // that follow.
    SetRandomSeedSource(nullptr);
    platform::SetLocalTimeSource(nullptr);
    testkit::DeclaredErrorTest::TearDown();
  }

  static std::string Login() {
    char computer[512], user[512];
    // Each call gets a size variable of its own, because the system writes the resulting length
    // back into it.
    DWORD a = sizeof computer, b = sizeof user;
    GetComputerName(computer, &a);
    GetUserName(user, &b);
    return std::string(computer) + ":" + user;
  }
};

// Takes the getter as a member pointer, so one helper reads every text and checks that the call
// succeeded.
std::string text(bool (DataCert::*get)(char*, ULONG) const, const DataCert& cert) {
  char buffer[600];
  EXPECT_TRUE((cert.*get)(buffer, sizeof buffer));
  return buffer;
}

// Without the user-identity component (none is registered here) the identity texts are "n/a".
TEST_F(DataCertTest, NewCertificateStampsWhoWhereAndWhen) {
  DataCert* cert = new DataCert;
  EXPECT_EQ(cert->GetType(), kTypeDataCert);
  EXPECT_EQ(cert->m_uVersion, 8u);
  EXPECT_EQ(text(&DataCert::GetAuthenticationSource, *cert), "n/a");
  EXPECT_EQ(text(&DataCert::GetAuthenticationID, *cert), "n/a");
  EXPECT_EQ(text(&DataCert::GetLoginID, *cert), Login());
  EXPECT_EQ(text(&DataCert::GetDateTime, *cert), "03/07/2024 09:05:04.321");
  // Zero until the texts are packed, which happens on archiving; the next test finds 24 here
  // afterwards.
  EXPECT_EQ(cert->m_uIdentityBlockSize, 0u);
  EXPECT_EQ(cert->NumberOfBlocks(cert), 4u);

  EXPECT_TRUE(cert->LoginID_Set("pc:mary"));
  char small[4] = "zzz";
  // A text too long for the buffer is cut to fit and still succeeds: four bytes hold "pc:" and the
  // NUL.
  EXPECT_TRUE(cert->GetLoginID(small, 4));
  EXPECT_STREQ(small, "pc:");
  EXPECT_FALSE(cert->GetLoginID(nullptr, 4));
  EXPECT_FALSE(cert->GetLoginID(small, 0));
  // A null text is refused and the earlier one stays.
  EXPECT_FALSE(cert->AuthenticationID_Set(nullptr));
  EXPECT_EQ(text(&DataCert::GetAuthenticationID, *cert), "n/a");
  cert->ShakeTag();
}

TEST_F(DataCertTest, ArchiveCarriesPackedTextsAndRoundTrips) {
  DataCert* cert = new DataCert;
  cert->AuthenticationSource_Set("ab");
  cert->AuthenticationID_Set("");
  cert->LoginID_Set("xyz");
  Bytes bytes = Archive(cert);
  EXPECT_EQ(Archive(cert), bytes);  // the seed comes from the source the test fixed
  EXPECT_EQ(cert->m_uIdentityBlockSize, 24u);
  // The date text has 23 characters, so 4 * 23 + 12 = 104 bytes. The 24 above equals 4 * 3 + 12,
  // with 3 the length of the longest identity text.
  EXPECT_EQ(cert->m_uDateBlockSize, 4u * 23 + 12);
  Bytes block1 = BlockBytes(cert, 1);
  // Block 1 is the two sizes, 24 and 104, each as a word with its low byte first.
  EXPECT_EQ(block1, (Bytes{24, 0, 0, 0, 104, 0, 0, 0}));

  std::vector<ULONG> words(6);
  std::memcpy(words.data(), bytes.data() + kIdentityAt, 24);
  char s1[6], s2[6], s3[6];
  EXPECT_EQ(UserIDsUnpack(words.data(), s1, s2, s3), 24u);
  EXPECT_STREQ(s1, "ab");
  EXPECT_STREQ(s3, "xyz");
  // The login must not be readable as plain text in the archive.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("xyz"), std::string::npos);

  DataCert* back = static_cast<DataCert*>(Restore(bytes));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(text(&DataCert::GetAuthenticationSource, *back), "ab");
  EXPECT_EQ(text(&DataCert::GetAuthenticationID, *back), "");
  EXPECT_EQ(text(&DataCert::GetLoginID, *back), "xyz");
  EXPECT_EQ(text(&DataCert::GetDateTime, *back), "03/07/2024 09:05:04.321");
  back->ShakeTag();
  cert->ShakeTag();
}

TEST_F(DataCertTest, BlocksThatDoNotCheckOutAreRefused) {
  DataCert* cert = new DataCert;
  cert->LoginID_Set("xyz");
  Bytes good = Archive(cert);
  cert->ShakeTag();

  Bytes tampered = good;
  tampered[kIdentityAt + 8] ^= 1;  // the first character word
  Bytes oldVersion = good;
  PutWord(oldVersion, kVersionAt, 6);
  Bytes sizeWord = good;
  // Block 1 is left alone, so the two statements of the same size contradict each other.
  PutWord(sizeWord, kIdentityAt, 16);  // the array claims less than block 1 says
  Bytes oddSize = good;
  // Not a multiple of the four-byte word.
  PutWord(oddSize, kSizesAt, 13);
  Bytes pastBlock = good;
  PutWord(pastBlock, kSizesAt, 1000);
  Bytes huge = good;  // a block that claims 700 MB of identity and holds a few bytes
  PutWord(huge, kSizesAt, 0x2C000000);
  // The word before the identity array is that block's own stored size. Raising both makes the
  // claims agree, so only the data that is really there can disprove them.
  PutWord(huge, kIdentityAt - 4, 0x2C000000);
  for (const Bytes* bad : {&tampered, &oldVersion, &sizeWord, &oddSize, &pastBlock, &huge}) {
    EXPECT_EQ(Restore(*bad), nullptr);
    EXPECT_EQ(testkit::NewestError(), kMsgBadRecordBlock);
  }
}

}  // namespace
