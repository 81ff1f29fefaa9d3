#pragma once
// What an object-tree node stands for: an exclusion set or a data node, the kind of manager that
// holds it, and its handle.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

enum SetManType : BYTE {
  SMT_NONE = 0,
  SMT_CHART = 2,
  SMT_RESULT = 4,
  SMT_XCLSET = 9,
  SMT_PLOT = 20,
};

class QEM_API ObjectIdent {
 public:
  ObjectIdent(bool xclFlag = false, BYTE setManType = SMT_NONE, ULONG handle = 0xFFFFFFFFu)
      : xclFlag_(xclFlag ? 1 : 0), setManType_(setManType), handle_(handle) {}
  bool XclFlag() const { return xclFlag_ != 0; }
  BYTE GetSetManType() const { return setManType_; }
  void SetDataHandle(ULONG handle) { handle_ = handle; }
  ULONG GetDataHandle() const { return handle_; }

 private:
  BYTE xclFlag_;
  BYTE setManType_;
  ULONG handle_;
};
