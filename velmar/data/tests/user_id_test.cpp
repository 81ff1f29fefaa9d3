/*
 * Exercises UserID on top of DataCert objects that carry three identity texts. One test archives a
 * certificate and restores the block into another, one spoils such a block in several ways and
 * expects each to be refused without effect, and one follows a certificate shared by two stamps.
 * The fixture builds the certificates and joins the texts with bars, so a whole identity compares
 * as one string.
 */
#include "velmar/data/user_id.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "shared/user_ids.h"
#include "testing/declared_error_test.h"
#include "velmar/data/mv_name.h"

namespace {

class UserIDTest : public testkit::DeclaredErrorTest {
 protected:
  // Returned without an owner: the UserID built on it tags the certificate, and the last tag to go
  // deletes it, so no test deletes one itself.
  static DataCert* certificate(const char* source, const char* id, const char* login) {
    DataCert* cert = new DataCert;
    cert->AuthenticationSource_Set(source);
    cert->AuthenticationID_Set(id);
    cert->LoginID_Set(login);
    return cert;
  }
  static std::string texts(const UserID& u) {
    char a[64], b[64], c[64];
    EXPECT_TRUE(u.AuthenticationSource(a, sizeof a));
    EXPECT_TRUE(u.AuthenticationID(b, sizeof b));
    EXPECT_TRUE(u.LoginID(c, sizeof c));
    return std::string(a) + "|" + b + "|" + c;
  }
};

TEST_F(UserIDTest, ArchiveCarriesTheThreeTextsToAnotherCertificate) {
  UserID from(certificate("lab", "u42", "pc:mary"));
  ULONG size = 0;
  unsigned char* block = from.Archive(size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, UserIDsPackedSize("lab", "u42", "pc:mary"));
  EXPECT_EQ(from.GetType(), DT_UserID);

  UserID into(certificate("x", "y", "z"));
  EXPECT_EQ(into.GetRestoreSize(), 0u);
  // Off by one byte and followed by more: the block need not be aligned nor last.
  std::vector<unsigned char> stream(size + 2, 0x55);
  // The stream is one stray byte, the block, then one more stray byte. The reader starts at the
  // block and spans size + 1 bytes, so a correct restore leaves exactly 1.
  std::memcpy(stream.data() + 1, block, size);
  BoundedReader in(stream.data() + 1, size + 1);
  ASSERT_TRUE(into.Restore(in));
  EXPECT_EQ(in.Left(), 1u);
  EXPECT_EQ(into.GetRestoreSize(), size);
  EXPECT_EQ(texts(into), "lab|u42|pc:mary");

  BoundedReader again(block, size);
  UserID made(nullptr, again);
  EXPECT_EQ(texts(made), "lab|u42|pc:mary");
  from.FreeArchive(block);
}

TEST_F(UserIDTest, BadBlocksAreRefusedAndLeaveTheTextsAlone) {
  UserID from(certificate("lab", "u42", "pc:mary"));
  ULONG size = 0;
  unsigned char* block = from.Archive(size);
  ASSERT_NE(block, nullptr);
  struct Case {
    const char* what;
    ULONG size;
    std::function<void(unsigned char*)> spoil;
  } cases[] = {
      {"shorter than its size word", size - 4, [](unsigned char*) {}},
      {"no size word", 3, [](unsigned char*) {}},
      {"size word below the header", size, [](unsigned char* b) { b[0] = 8; }},
      {"size word not whole words", size, [](unsigned char* b) { b[0] += 1; }},
      {"a tampered word", size, [](unsigned char* b) { b[9] ^= 0x40; }},
  };
  for (const Case& c : cases) {
    // Spoiling a fresh copy keeps one case's damage out of the next.
    std::vector<unsigned char> bytes(block, block + size);
    c.spoil(bytes.data());
    UserID into(certificate("x", "y", "z"));
    BoundedReader in(bytes.data(), c.size);
    EXPECT_FALSE(into.Restore(in)) << c.what;
    EXPECT_EQ(testkit::TakeError(), kDataTypeErrPacked) << c.what;
    // The reader must be back at the start after a refusal, even when some words had already been
    // read.
    EXPECT_EQ(in.pos, bytes.data()) << c.what;
    EXPECT_EQ(into.GetRestoreSize(), 0u) << c.what;
    EXPECT_EQ(texts(into), "x|y|z") << c.what;
  }
  from.FreeArchive(block);
}

TEST_F(UserIDTest, StampsShareOneCertificateUntilTheLastGoes) {
  DataCert* cert = certificate("lab", "u42", "pc:mary");
  cert->DateTime_Overwrite("01/02/2024 03:04:05.006");
  auto* first = new UserID(cert);
  {
    UserID second(cert);
    EXPECT_EQ(second.GetCertificate(), cert);
  }
  // Reads the certificate after the second stamp has gone, so this holds because the first stamp's
  // tag still keeps it alive.
  EXPECT_TRUE(cert->IsReferenced());
  for (auto gen : {&UserID::Source_Gen, &UserID::ID_Gen, &UserID::Login_Gen, &UserID::DateTime_Gen}) {
    MvName* name = (first->*gen)();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetRefCount(), 0);
    name->Shake();
  }
  MvName* date = first->DateTime_Gen();
  EXPECT_STREQ(date->Text(), "01/02/2024 03:04:05.006");
  date->Shake();
  delete first;  // the certificate goes with its last tag

  UserID own;
  char source[16];
  ASSERT_TRUE(own.AuthenticationSource(source, sizeof source));
  EXPECT_STREQ(source, "n/a");  // no user-identity component is registered
}

}  // namespace
