#pragma once
// The base of every result set: what the workspace reads of one (its save flag, its exclusion set,
// its folder name in the object tree, when and by whom it was made).
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/data_type.h"

class MvName;

class QEM_API BaseRes : public DataType {
 public:
  explicit BaseRes(ULONG xclHandle = 0xFFFFFFFFu);
  ~BaseRes() override;
  BaseRes(const BaseRes&) = delete;
  BaseRes& operator=(const BaseRes&) = delete;

  ULONG GetSaveFlag() const { return saveFlag_; }
  void SetSaveFlag(ULONG flag) { saveFlag_ = flag; }
  ULONG GetXclHandle() const { return xclHandle_; }
  void SetXclHandle(ULONG handle) { xclHandle_ = handle; }
  // Each GenRef answers a new name with one reference for the caller, null when none is set.
  MvName* OMFolderName_GenRef() const { return genRef(folderName_); }
  // Shares the given name (a reference is taken) in place of the old one.
  void OMFolderName_Share(MvName* name) { share(folderName_, name); }
  MvName* TimeStamp_GenRef() const { return genRef(timeStamp_); }
  MvName* UserID_GenRef() const { return genRef(userID_); }
  MvName* UserIDSource_GenRef() const { return genRef(userIDSource_); }
  MvName* UserLogin_GenRef() const { return genRef(userLogin_); }
  void SetTimeStamp(MvName* text) { share(timeStamp_, text); }
  void SetUserID(MvName* text) { share(userID_, text); }
  void SetUserIDSource(MvName* text) { share(userIDSource_, text); }
  void SetUserLogin(MvName* text) { share(userLogin_, text); }

 private:
  static MvName* genRef(MvName* name);
  static void share(MvName*& slot, MvName* name);
  ULONG saveFlag_;
  ULONG xclHandle_;
  MvName* folderName_;
  MvName* timeStamp_;
  MvName* userID_;
  MvName* userIDSource_;
  MvName* userLogin_;
};
