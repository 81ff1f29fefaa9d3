#pragma once
// The audit stamp of who made something: a value over a data certificate, shared by tag, whose
// archive block is the packed array of its authentication source, authentication id and login
// id (shared/user_ids.h), with no header of its own.
#include "platform/kernel/types.h"
#include "shared/data_cert.h"
#include "velmar/data/data_type.h"
#include "velmar/velmar_api.h"

class MvName;

class VELMAR_API UserID : public DataType {
 public:
  // Texts are read from the certificate into buffers of this many bytes.
  static constexpr ULONG kTextBuffer = 1024;

  // Over a new certificate of the current identity.
  UserID();
  explicit UserID(DataCert* certificate);
  // The instantiator's form: a new certificate given the texts of the entry's archive block.
  UserID(const unsigned char* typeField, BoundedReader& block);
  ~UserID() override;
  UserID(const UserID&) = delete;
  UserID& operator=(const UserID&) = delete;

  bool AuthenticationSource(char* buffer, ULONG length) const;
  bool AuthenticationID(char* buffer, ULONG length) const;
  bool LoginID(char* buffer, ULONG length) const;

  // New names (count 0) of the certificate's texts; null without a certificate.
  MvName* Source_Gen() const;
  MvName* ID_Gen() const;
  MvName* Login_Gen() const;
  MvName* DateTime_Gen() const;

  ULONG GetRestoreSize() const { return restoreSize_; }
  DataCert* GetCertificate() const { return certificate_; }

  // From i_malloc; null when out of memory.
  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  // Refuses (declared error, false, certificate and reader unchanged) a block shorter than its
  // size word says or one that does not unpack.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
  bool Validate() override { return true; }
  bool Invalidate() override { return true; }
  bool isValid() const override { return true; }

 private:
  void Hold(DataCert* certificate);
  MvName* Gen(bool (DataCert::*get)(char*, ULONG) const) const;

  DataCert* certificate_;
  ULONG tag_;
  ULONG restoreSize_;
};
