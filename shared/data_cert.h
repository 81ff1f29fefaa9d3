#pragma once
// The stamp that travels with results and models: who made the data (an authentication source
// and id from the optional user-identity component, and the login id "computer:user") and the
// local date and time it was made. The texts are archived packed (shared/user_ids.h), which hides
// them from a casual look but proves nothing: a stamp can be forged.
#include "shared/tag_ref.h"

class VELMAR_API DataCert : public TagRef {
 public:
  static constexpr ULONG kVersion = 8;
  static constexpr ULONG kNameBuffer = 512;

  char* m_pAuthenticationSource;
  char* m_pAuthenticationID;
  char* m_pLoginID;
  char* m_pDateTime;
  ULONG m_uIdentityBlockSize;
  ULONG m_uDateBlockSize;

  DataCert();

  // Replace a text with a copy; false for null.
  bool AuthenticationSource_Set(const char* text) { return Replace(m_pAuthenticationSource, text); }
  bool AuthenticationID_Set(const char* text) { return Replace(m_pAuthenticationID, text); }
  bool LoginID_Set(const char* text) { return Replace(m_pLoginID, text); }
  bool DateTime_Overwrite(const char* text) { return Replace(m_pDateTime, text); }

  // Copy a text cut to length, always ending buffer with 0 at length - 1; false for no buffer or
  // length 0.
  bool GetAuthenticationSource(char* buffer, ULONG length) const { return Copy(m_pAuthenticationSource, buffer, length); }
  bool GetAuthenticationID(char* buffer, ULONG length) const { return Copy(m_pAuthenticationID, buffer, length); }
  bool GetLoginID(char* buffer, ULONG length) const { return Copy(m_pLoginID, buffer, length); }
  bool GetDateTime(char* buffer, ULONG length) const { return Copy(m_pDateTime, buffer, length); }

  bool DataCertDestructor();
  ULONG DataCertNumBlocks() const { return TagRefNumBlocks() + 3; }
  ULONG DataCertSizeOfBlock(ULONG block) const;
  bool DataCertReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool DataCertWriteBlock(ULONG block, StreamProxy* proxy);

 private:
  static bool Replace(char*& text, const char* with);
  static bool Copy(const char* text, char* buffer, ULONG length);
  static void FreeText(char*& text);
  ULONG IdentitySize() const;
  ULONG DateSize() const;
  bool WritePacked(StreamProxy* proxy, ULONG size, ULONG seed, const char* s1, const char* s2, const char* s3);
  bool ReadIdentity(ULONG storedSize, StreamProxy* proxy);
  bool ReadDate(ULONG storedSize, StreamProxy* proxy);
};

VELMAR_API bool DCDestructor(TagRef* record);
VELMAR_API ULONG DCNumberOfBlocks(TagRef* record);
VELMAR_API ULONG DCSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool DCReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool DCWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
