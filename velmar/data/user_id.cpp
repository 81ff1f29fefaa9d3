/*
 * Moves the three identity texts of a shared certificate into and out of one packed block of
 * 32-bit words. Archive reads the texts through the certificate's getters, sizes the block and
 * packs it with a seed. Restore goes the other way, from an aligned copy to the certificate's
 * setters, so other holders of that certificate see the new texts too. The certificate is tagged
 * once when taken, and the destructor gives that tag back.
 */
#include "velmar/data/user_id.h"

#include <cstdlib>
#include <ctime>
#include <vector>

#include "shared/user_ids.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/data/mv_name.h"

namespace {

constexpr ULONG kPackedHeaderBytes = 12;

bool refuse(const char* why) {
  err_Declare("UserID::Restore", ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, why);
  return false;
}

}  // namespace

UserID::UserID() : DataType(DT_UserID), certificate_(nullptr), tag_(0), restoreSize_(0) { Hold(new DataCert); }

UserID::UserID(DataCert* certificate) : DataType(DT_UserID), certificate_(nullptr), tag_(0), restoreSize_(0) {
  Hold(certificate);
}

// The result of Restore is dropped here; GetRestoreSize stays 0 when the block was not taken.
UserID::UserID(const unsigned char*, BoundedReader& block) : UserID() { Restore(block); }

UserID::~UserID() {
  if (certificate_) certificate_->UnTag(tag_);
}

void UserID::Hold(DataCert* certificate) {
  certificate_ = certificate;
  if (certificate_) tag_ = certificate_->Tag();
}

bool UserID::AuthenticationSource(char* buffer, ULONG length) const {
  return certificate_ && certificate_->GetAuthenticationSource(buffer, length);
}

bool UserID::AuthenticationID(char* buffer, ULONG length) const {
  return certificate_ && certificate_->GetAuthenticationID(buffer, length);
}

bool UserID::LoginID(char* buffer, ULONG length) const { return certificate_ && certificate_->GetLoginID(buffer, length); }

// The member pointer picks which text is read. A getter that fails gives null too, and the caller
// owns the new name.
MvName* UserID::Gen(bool (DataCert::*get)(char*, ULONG) const) const {
  char text[kTextBuffer];
  if (!certificate_ || !(certificate_->*get)(text, sizeof text)) return nullptr;
  return new MvName(text, 0);
}

MvName* UserID::Source_Gen() const { return Gen(&DataCert::GetAuthenticationSource); }
MvName* UserID::ID_Gen() const { return Gen(&DataCert::GetAuthenticationID); }
MvName* UserID::Login_Gen() const { return Gen(&DataCert::GetLoginID); }
MvName* UserID::DateTime_Gen() const { return Gen(&DataCert::GetDateTime); }

unsigned char* UserID::Archive(ULONG& size) {
  size = 0;
  char source[kTextBuffer], id[kTextBuffer], login[kTextBuffer];
  // A text that cannot be read also ends in null, with size still 0.
  if (!AuthenticationSource(source, kTextBuffer) || !AuthenticationID(id, kTextBuffer) || !LoginID(login, kTextBuffer))
    return nullptr;
  ULONG bytes = UserIDsPackedSize(source, id, login);
  auto* block = static_cast<ULONG*>(i_malloc(bytes, 0));
  if (!block) return nullptr;
  // The seed changes with the clock and rand, so two blocks of one identity need not match byte
  // for byte.
  ULONG seed = static_cast<ULONG>(std::time(nullptr)) + static_cast<ULONG>(std::rand());
  if (!UserIDsPack(block, seed, source, id, login)) {
    i_free(block);
    return nullptr;
  }
  size = bytes;
  return reinterpret_cast<unsigned char*>(block);
}

unsigned char* UserID::Archive() {
  ULONG size;
  return Archive(size);
}

bool UserID::Restore(BoundedReader& in) {
  restoreSize_ = 0;
  BoundedReader peek = in;
  ULONG size = 0;
  // The size word counts itself, so it is compared with what is left before it: 16 with 12 bytes
  // left is refused, and so is 14, not a whole number of words. Reading through a copy leaves the
  // caller's reader in place.
  if (!peek.ReadU32(size) || size < kPackedHeaderBytes || size % 4 || size > in.Left())
    return refuse("The identity block is shorter than its size word.");
  // The block may sit at any offset of a packed tree; the words are unpacked from an aligned copy.
  std::vector<ULONG> words(size / 4);
  BoundedReader(in.pos, size).Read(words.data(), size);
  ULONG length = UserIDsUnpackedLength(words.data());
  std::vector<char> source(length), id(length), login(length);
  if (!UserIDsUnpack(words.data(), source.data(), id.data(), login.data()))
    return refuse("The identity block does not unpack.");
  if (!certificate_ || !certificate_->AuthenticationSource_Set(source.data()) ||
      !certificate_->AuthenticationID_Set(id.data()) || !certificate_->LoginID_Set(login.data()))
    return false;
  restoreSize_ = size;
  in.pos += size;
  return true;
}
