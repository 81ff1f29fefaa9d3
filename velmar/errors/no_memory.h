#pragma once
// A new-expression on a heap object answers null when memory runs out; this declares that where it
// is found, so the caller passes the failure up in one line.
#include "shared/record_messages.h"
#include "velmar/errors/error_manager.h"

// True, with the out-of-memory error declared for source, when object is null.
template <class T>
inline bool NoMemoryFor(const T* object, const char* source) {
  if (object) return false;
  err_Declare(source, ERR_ERROR, kMsgTagRefMalloc, 0);
  return true;
}
