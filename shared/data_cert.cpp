/*
 * Records who made something and when, as four texts: authentication source, authentication ID,
 * login and local time. The constructor fills them from the running session, and the archive code
 * stores them packed. Block 1 gives the sizes of two packed arrays, block 2 holds the three
 * identity texts and block 3 the time. Block 1 must therefore be read before the others, since its
 * sizes decide how much they read and whether they read at all.
 */
#include "shared/data_cert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interfaces/identity.h"
#include "platform/com/com.h"
#include "platform/kernel/computer_name.h"
#include "platform/kernel/local_time.h"
#include "shared/block_io.h"
#include "shared/type_id_registry.h"
#include "shared/user_ids.h"

namespace {

const char kReadSource[] = "DataCert::DataCertReadBlock";
const char kNotAvailable[] = "n/a";
constexpr ULONG kRandomRange = 2147483647;

// Any of these classes may carry the user-identity component; the first that answers wins.
const char* const kIdentityClasses[] = {
    "{0D3CD144-115D-11D7-9715-0002E315C530}", "{75789FF6-124D-11D7-8413-0002F119C040}",
    "{9DFE379B-214D-B1D7-9A25-0002E1F5C036}", "{AC7C02A2-114E-21D7-B735-0002E21EC137}",
    "{CA90EE2E-714D-41D7-9C45-0002E3D5C380}", "{D6568A8E-234D-51D7-D755-0002E41AC590}",
    "{E1BCC8DE-119D-31D7-9E65-0002E595C73A}", "{E8277D18-1151-71D7-F775-0002E917953B}",
    "{F060B986-8A4D-81D7-9185-0002EA65CB01}", "{FD8E58FC-414F-91D7-2715-0002EC45D5C0}",
};

IUserIdentity* findIdentity() {
  for (const char* text : kIdentityClasses) {
    CLSID clsid;
    if (!platform::GuidFromString(text, &clsid)) continue;
    IUnknown* unknown = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown))) ||
        !unknown)
      continue;
    IUserIdentity* identity = nullptr;
    HRESULT hr = unknown->QueryInterface(IID_IUserIdentity, reinterpret_cast<void**>(&identity));
    // QueryInterface took a reference of its own, so the first one is given back whether or not
    // the interface was found.
    unknown->Release();
    if (SUCCEEDED(hr) && identity) return identity;
  }
  return nullptr;
}

// Asked once per process: the component (or its absence) is kept for the process's life.
IUserIdentity* identity() {
  // The interface is never released, so callers may use the pointer without counting references.
  static IUserIdentity* kept = findIdentity();
  return kept;
}

std::string loginId() {
  char computer[DataCert::kNameBuffer] = "";
  char user[DataCert::kNameBuffer] = "";
  DWORD size = sizeof computer;
  // A name that cannot be had becomes empty but the colon stays, so if both lookups fail the text
  // is a lone colon.
  if (!GetComputerName(computer, &size)) computer[0] = '\0';
  size = sizeof user;
  if (!GetUserName(user, &size)) user[0] = '\0';
  return std::string(computer) + ":" + user;
}

std::string dateTime() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char text[64];
  // Month first in 24-hour local time, padded with zeros to 23 characters, well inside the buffer.
  std::snprintf(text, sizeof text, "%02u/%02u/%04u %02u:%02u:%02u.%03u", t.wMonth, t.wDay, t.wYear, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

// The text starts out empty, so it can be read as a string even if nothing is written to it later.
char* newText(ULONG bytes) {
  char* text = static_cast<char*>(TagRef::TagRefMalloc(bytes));
  if (text) text[0] = '\0';
  return text;
}

// Three short texts pack into a few hundred bytes; a size from a file past this is refused before
// anything is allocated for it.
constexpr ULONG kMaxPackedBytes = 1u << 20;

// The packed array of a block, its size word agreeing with the size block 1 gave; null (declared)
// for an array that cannot be one.
ULONG* readPacked(ULONG size, ULONG storedSize, StreamProxy* proxy) {
  // The array is read as whole 4-byte words, so a size of 40 means 10 words while 42 is refused.
  // It also may not ask for more than the stored block holds.
  if (size < 12 || size % 4 || size > storedSize || size > kMaxPackedBytes) {
    RefuseBlock(kReadSource);
    return nullptr;
  }
  ULONG* words = static_cast<ULONG*>(TagRef::TagRefMalloc(size));
  if (!words) return nullptr;
  bool read = ReadItems(proxy, words, 4, size / 4);
  // The first word repeats the array's size in bytes. On a match the caller owns the array and
  // must free it with TagRefFree.
  if (read && words[0] == size) return words;
  if (read) RefuseBlock(kReadSource);
  TagRef::TagRefFree(words);
  return nullptr;
}

// Built in at load so a restore can make the record from its type id.
const bool registered = RegisterTagRefType(kTypeDataCert, [] { return static_cast<TagRef*>(new DataCert); });

}  // namespace

DataCert::DataCert()
    : m_pAuthenticationSource(nullptr),
      m_pAuthenticationID(nullptr),
      m_pLoginID(nullptr),
      m_pDateTime(nullptr),
      m_uIdentityBlockSize(0),
      m_uDateBlockSize(0) {
  m_uType = kTypeDataCert;
  m_uVersion = kVersion;
  Destructor = DCDestructor;
  NumberOfBlocks = DCNumberOfBlocks;
  SizeOfBlock = DCSizeOfBlock;
  ReadBlock = DCReadBlock;
  WriteBlock = DCWriteBlock;
  // A restore also makes its record through this constructor, so the record holds the present
  // session's texts until ReadIdentity and ReadDate replace them. If the component answers null
  // for a text, that text is not set.
  if (IUserIdentity* id = identity()) {
    if (const char* source = id->GetAuthenticationSource()) AuthenticationSource_Set(source);
    if (const char* text = id->GetAuthenticationID()) AuthenticationID_Set(text);
  } else {
    AuthenticationSource_Set(kNotAvailable);
    AuthenticationID_Set(kNotAvailable);
  }
  LoginID_Set(loginId().c_str());
  DateTime_Overwrite(dateTime().c_str());
  (void)registered;
}

bool DataCert::Replace(char*& text, const char* with) {
  if (!with) return false;
  ULONG length = static_cast<ULONG>(std::strlen(with));
  // The copy is made before the old text is freed, so a failed allocation keeps the old text and
  // the new one may even point into the old.
  char* copy = newText(length + 1);
  if (!copy) return false;
  std::memcpy(copy, with, length + 1);
  TagRefFree(text);
  text = copy;
  return true;
}

bool DataCert::Copy(const char* text, char* buffer, ULONG length) {
  if (!buffer || length == 0) return false;
  // A null text is copied as an empty string and still counts as success.
  std::strncpy(buffer, text ? text : "", length);
  // strncpy writes no terminator when the text fills the buffer. With length 4, "abcdef" is cut to
  // "abc" by this line.
  buffer[length - 1] = '\0';
  return true;
}

void DataCert::FreeText(char*& text) {
  TagRefFree(text);
  text = nullptr;
}

bool DataCert::DataCertDestructor() {
  FreeText(m_pAuthenticationSource);
  FreeText(m_pAuthenticationID);
  FreeText(m_pLoginID);
  FreeText(m_pDateTime);
  return TagRefDestructor();
}

ULONG DataCert::IdentitySize() const {
  return UserIDsPackedSize(m_pAuthenticationSource, m_pAuthenticationID, m_pLoginID);
}

// The packer takes three texts, so the time is accompanied by two fillers. DataCertWriteBlock must
// pack the same fillers, or the size given here would not match.
ULONG DataCert::DateSize() const { return UserIDsPackedSize(m_pDateTime, kNotAvailable, kNotAvailable); }

ULONG DataCert::DataCertSizeOfBlock(ULONG block) const {
  switch (block) {
    case 1: return 8;
    case 2: return IdentitySize();
    case 3: return DateSize();
    default: return TagRefSizeOfBlock(block);
  }
}

bool DataCert::WritePacked(StreamProxy* proxy, ULONG size, ULONG seed, const char* s1, const char* s2,
                           const char* s3) {
  // The size must be the packed size of these same three texts, because it sets both the
  // allocation and the number of words written.
  ULONG* words = static_cast<ULONG*>(TagRefMalloc(size));
  bool done = words && UserIDsPack(words, seed, s1, s2, s3) && WriteItems(proxy, words, 4, size / 4);
  TagRefFree(words);
  return done;
}

bool DataCert::DataCertWriteBlock(ULONG block, StreamProxy* proxy) {
  switch (block) {
    case 1:
      // Blocks 2 and 3 work out their sizes again when they are written, so the texts must not
      // change between block 1 and those blocks, or the sizes stored here would no longer agree.
      m_uIdentityBlockSize = IdentitySize();
      m_uDateBlockSize = DateSize();
      return WriteWord(proxy, m_uIdentityBlockSize) && WriteWord(proxy, m_uDateBlockSize);
    case 2: {
      randomize();
      ULONG seed = RandomBelow(kRandomRange) + RandomBelow(kRandomRange);
      return WritePacked(proxy, IdentitySize(), seed, m_pAuthenticationSource, m_pAuthenticationID, m_pLoginID);
    }
    case 3: {
      randomize();
      // The sum is unsigned, so it wraps round if it passes 32 bits, and any resulting value is
      // accepted as a seed.
      ULONG seed = RandomBelow(kRandomRange) + RandomBelow(kRandomRange) + static_cast<ULONG>(std::rand());
      return WritePacked(proxy, DateSize(), seed, m_pDateTime, kNotAvailable, kNotAvailable);
    }
    default:
      return TagRefWriteBlock(block, proxy);
  }
}

bool DataCert::ReadIdentity(ULONG storedSize, StreamProxy* proxy) {
  // The old texts go first, so after a size of 0 or a refused array the identity is absent rather
  // than left over from the constructor.
  FreeText(m_pAuthenticationSource);
  FreeText(m_pAuthenticationID);
  FreeText(m_pLoginID);
  if (m_uIdentityBlockSize == 0) return true;
  ULONG* words = readPacked(m_uIdentityBlockSize, storedSize, proxy);
  if (!words) return false;
  // One length is given for the whole array, so each of the three buffers gets that much room.
  ULONG length = UserIDsUnpackedLength(words);
  m_pAuthenticationSource = newText(length);
  m_pAuthenticationID = newText(length);
  m_pLoginID = newText(length);
  // A failed allocation ends in the same refusal as an array that does not unpack. Buffers already
  // made stay with the record and are freed by its destructor.
  bool done = m_pAuthenticationSource && m_pAuthenticationID && m_pLoginID &&
              UserIDsUnpack(words, m_pAuthenticationSource, m_pAuthenticationID, m_pLoginID) != 0;
  TagRefFree(words);
  return done || RefuseBlock(kReadSource);
}

bool DataCert::ReadDate(ULONG storedSize, StreamProxy* proxy) {
  FreeText(m_pDateTime);
  if (m_uDateBlockSize == 0) return true;
  ULONG* words = readPacked(m_uDateBlockSize, storedSize, proxy);
  if (!words) return false;
  ULONG length = UserIDsUnpackedLength(words);
  m_pDateTime = newText(length);
  // The two fillers packed after the time have to be unpacked somewhere; they land here and are
  // thrown away.
  char* scratch1 = newText(length);
  char* scratch2 = newText(length);
  bool done = m_pDateTime && scratch1 && scratch2 && UserIDsUnpack(words, m_pDateTime, scratch1, scratch2) != 0;
  TagRefFree(scratch1);
  TagRefFree(scratch2);
  TagRefFree(words);
  return done || RefuseBlock(kReadSource);
}

bool DataCert::DataCertReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  switch (block) {
    case 1:
      // The two size words need 8 bytes, and a record with a version below 7 is refused here.
      if (m_uVersion < 7 || storedSize < 8) return RefuseBlock(kReadSource);
      return ReadWord(proxy, m_uIdentityBlockSize) && ReadWord(proxy, m_uDateBlockSize);
    case 2:
      return ReadIdentity(storedSize, proxy);
    case 3:
      return ReadDate(storedSize, proxy);
    default:
      return TagRefReadBlock(block, storedSize, proxy);
  }
}

// The functions below are the ones the constructor stores in the record, so they receive the base
// type and cast it back.
static DataCert* asDC(TagRef* r) { return static_cast<DataCert*>(r); }

bool DCDestructor(TagRef* r) { return asDC(r)->DataCertDestructor(); }
ULONG DCNumberOfBlocks(TagRef* r) { return asDC(r)->DataCertNumBlocks(); }
ULONG DCSizeOfBlock(TagRef* r, ULONG b) { return asDC(r)->DataCertSizeOfBlock(b); }
bool DCReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) { return asDC(r)->DataCertReadBlock(b, size, p); }
bool DCWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return asDC(r)->DataCertWriteBlock(b, p); }
