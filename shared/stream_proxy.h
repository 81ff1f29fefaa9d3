#pragma once
// A stream and its read and write callbacks as a plain record, so a record archives itself
// through whatever stream its driver hands over. A driver may put its own callbacks (and a
// derived record's own fields) in place of the stdio ones; records only call pread and pwrite.
#include <cstdio>

#include "platform/kernel/types.h"
#include "velmar/velmar_api.h"

class StreamProxy;

typedef bool (*SPDestructorProc)(StreamProxy* proxy);
typedef ULONG (*SPTransferProc)(StreamProxy* proxy, void* buffer, ULONG itemSize, ULONG count);

class VELMAR_API StreamProxy {
 public:
  FILE* m_pStream;
  SPDestructorProc Destructor;
  SPTransferProc Read;
  SPTransferProc Write;

  // A null stream is a critical fault of the caller: declared, and the proxy stays unusable.
  explicit StreamProxy(FILE* stream);
  // A driver's own proxy: its callbacks as given (stream may be null when they need none).
  StreamProxy(FILE* stream, SPDestructorProc destructor, SPTransferProc read, SPTransferProc write)
      : m_pStream(stream), Destructor(destructor), Read(read), Write(write) {}
  ~StreamProxy();
  StreamProxy(const StreamProxy&) = delete;
  StreamProxy& operator=(const StreamProxy&) = delete;

  // Items transferred; 0 from a proxy whose callbacks were never set.
  ULONG pread(void* buffer, ULONG itemSize, ULONG count);
  ULONG pwrite(const void* buffer, ULONG itemSize, ULONG count);

  bool StreamProxyDestructor();
  ULONG StreamProxyFRead(void* buffer, ULONG itemSize, ULONG count);
  ULONG StreamProxyFWrite(void* buffer, ULONG itemSize, ULONG count);
};

VELMAR_API bool SPDestructor(StreamProxy* proxy);
VELMAR_API ULONG SPFRead(StreamProxy* proxy, void* buffer, ULONG itemSize, ULONG count);
VELMAR_API ULONG SPFWrite(StreamProxy* proxy, void* buffer, ULONG itemSize, ULONG count);
