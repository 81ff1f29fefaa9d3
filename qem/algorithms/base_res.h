#pragma once
// The base of every result set and sub-result: a data object around one result record, with the
// exclusion set it was computed on, whether it is registered in a result set (its save flag), its
// identity and time stamp, its folder name in the object tree, and the result kind that tells
// algorithm and run from prediction. Its archive ends every result archive:
//   0 total size, 4 marker 0xFA402D79, 8 version 2, 12 the identity block (u bytes),
//   12+u result kind, 16+u 0, 20+u the time stamp with its terminating zero.
// Version 1 has neither marker nor identity block: total size, kind, 0, time stamp.
#include <functional>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/data_type.h"

class AlgResTR;
struct HeldRecord;
class MvName;
class NStringChar;
class UserID;

constexpr ULONG kBaseResMarker = 0xFA402D79u;
constexpr ULONG kBaseResVersion = 2;
// An archive whose identity block, kind words or time stamp cannot be read.
constexpr ULONG kBaseResRestoreError = 10183;
constexpr ULONG kNoXclHandle = 0xFFFFFFFFu;

class QEM_API BaseRes : public DataType {
 public:
  // Tags the record; a record of a type outside 1023..1300 is refused (posted) and not kept.
  explicit BaseRes(AlgResTR* record = nullptr);
  ~BaseRes() override;
  BaseRes(const BaseRes&) = delete;
  BaseRes& operator=(const BaseRes&) = delete;

  // The result kind of the record's type and prediction flag; 0 outside the table.
  ULONG ID_Translate() const;
  bool isPredictionResult() const;
  // Stores n as the record's chosen setting; above 255 it is stored as 0.
  void ThingySetting_Set(ULONG n);
  AlgResTR* GetAlgResTR() const { return record_; }

  ULONG GetHXcl() const { return hXcl_; }
  void SetHXcl(ULONG handle) { hXcl_ = handle; }
  void MarkRegistered() { registered_ = 1; }
  ULONG GetSaveFlag() const { return registered_; }
  void SetSaveFlag(ULONG flag) { registered_ = flag; }
  ULONG GetXclHandle() const { return hXcl_; }
  void SetXclHandle(ULONG handle) { hXcl_ = handle; }

  // A new identity over the record's certificate with one reference for the caller; null
  // without a record.
  UserID* UserIDGenRef() const;
  // Each GenRef answers a new name with one reference for the caller, null when the text is empty
  // or there is no record.
  MvName* TimeStamp_GenRef() const;
  MvName* UserID_GenRef() const;
  MvName* UserIDSource_GenRef() const;
  MvName* UserLogin_GenRef() const;
  MvName* OMFolderName_GenRef() const;
  // The record keeps the string store behind the name (none clears it); a name nobody holds is
  // released. Nothing happens without a record.
  void OMFolderName_Share(MvName* name);

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  ULONG GetArchiveSize() override { return 0; }
  // Refuses, with a declared error, a block that does not hold what it says; the object then
  // keeps no record.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
  void FreeArchive(unsigned char* block) override;
  bool Validate() override { return true; }
  bool Invalidate() override { return true; }
  bool isValid() const override { return record_ != nullptr; }

 protected:
  // Takes the record in place of none; the type check of the constructor.
  void HoldRecord(AlgResTR* record);
  // Gives back the tag on the record and keeps none.
  void DropRecord();
  // A declared refusal of an archive: the record is dropped.
  bool RefuseArchive(const char* source, const char* why);
  // The archive of a result class: a head of headBytes (word 0 the total size, set here; fill
  // writes the rest of it), the folder name with its terminating zero, then the base archive.
  // Null without a base archive or memory.
  unsigned char* ArchiveWithFolder(ULONG headBytes, ULONG& size, const std::function<void(unsigned char*)>& fill);
  // What follows a head of headBytes at in: the folder name with its zero and the base archive.
  // A refusal posts failure, is declared from source and drops the record.
  bool RestoreFolderAndBase(BoundedReader& in, ULONG headBytes, const char* source, const char* failure);
  // A head refused: failure posted, why declared from source, the record dropped.
  bool RefuseRestore(const char* source, const char* failure, const char* why);
  // Included X variables and samples of the result's exclusion set, or of the whole data when it
  // is gone (zero when whole is false).
  void SubsetCounts(bool whole, ULONG& vars, ULONG& samples) const;
  // A new name of a string store's first entry with one reference for the caller; null for none.
  static MvName* GenNameOfStore(NStringChar* names);
  // The member takes the string store behind the name (none clears it); a name nobody holds is
  // released afterwards.
  static void ShareName(MvName* name, HeldRecord* member);

 private:
  MvName* certificateText(MvName* (UserID::*gen)() const) const;

  ULONG hXcl_;
  ULONG registered_;
  AlgResTR* record_;
  ULONG tag_;
};
