#pragma once
// The identifier of one object of the project file: class (bits 27-31, 0-6), type (bits 7-22,
// 0-65535) and version (bits 0-3, 0-15) in one word; the other bits are 0. In memory it also
// carries a skip flag, which is never stored.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

// Object classes of the project file.
constexpr ULONG kSlvMainData = 0;
constexpr ULONG kSlvSubset = 1;
constexpr ULONG kSlvRun = 2;
constexpr ULONG kSlvResult = 3;
constexpr ULONG kSlvSubResult = 4;
constexpr ULONG kSlvEndOfRun = 5;
constexpr ULONG kSlvPlot = 6;
constexpr ULONG kSlvMaxClass = 6;
constexpr ULONG kSlvMaxType = 65535;
constexpr ULONG kSlvMaxVersion = 15;
// Main-data types.
constexpr ULONG kSlvMatrix = 0;
constexpr ULONG kSlvVarNames = 3;
constexpr ULONG kSlvSampleNames = 6;

class QEM_API SlvID : public RefClass {
 public:
  explicit SlvID(ULONG whole = 0) : id_(whole), skip_(false) {}
  // Out-of-range parts are left 0, as their setters refuse them.
  SlvID(ULONG cls, ULONG type, ULONG version);
  // The identifier only; the skip flag starts clear.
  SlvID(const SlvID& other) : RefClass(), id_(other.id_), skip_(false) {}
  SlvID& operator=(const SlvID& other) {
    id_ = other.id_;
    return *this;
  }

  ULONG GetWholeID() const { return id_; }
  void SetWholeID(ULONG whole) { id_ = whole; }
  ULONG GetClass() const { return id_ >> 27; }
  bool SetClass(ULONG cls);
  ULONG GetType() const { return (id_ >> 7) & 0xFFFF; }
  bool SetType(ULONG type);
  ULONG GetVersion() const { return id_ & 0xF; }
  bool SetVersion(ULONG version);
  bool ShouldSkip() const { return skip_; }
  void SetSkipFlag() { skip_ = true; }
  void ClearSkipFlag() { skip_ = false; }

 private:
  ULONG id_;
  bool skip_;
};
