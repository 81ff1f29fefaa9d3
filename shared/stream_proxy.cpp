/*
 * Carries a record's block reads and writes to a stdio stream: pread and pwrite call whatever
 * callbacks the proxy holds, and the stock callbacks lead back into the proxy's own methods, which
 * call fread and fwrite.
 */
#include "shared/stream_proxy.h"

#include "shared/record_messages.h"
#include "velmar/errors/error_manager.h"

StreamProxy::StreamProxy(FILE* stream) : m_pStream(stream), Destructor(nullptr), Read(nullptr), Write(nullptr) {
  if (!stream) {
    err_Declare("Stream Proxy constructor", ERR_CRITICAL, kMsgBadCall, 0);
    return;
  }
  Destructor = SPDestructor;
  Read = SPFRead;
  Write = SPFWrite;
}

StreamProxy::~StreamProxy() {
  if (Destructor) Destructor(this);
}

ULONG StreamProxy::pread(void* buffer, ULONG itemSize, ULONG count) {
  return Read ? Read(this, buffer, itemSize, count) : 0;
}

ULONG StreamProxy::pwrite(const void* buffer, ULONG itemSize, ULONG count) {
  // Read and Write share one callback type with a writable buffer, hence the cast; a write
  // callback must leave the bytes unchanged.
  return Write ? Write(this, const_cast<void*>(buffer), itemSize, count) : 0;
}

bool StreamProxy::StreamProxyDestructor() {
  // Only the pointer is dropped: the stream stays open, and whoever opened it closes it.
  m_pStream = nullptr;
  return true;
}

ULONG StreamProxy::StreamProxyFRead(void* buffer, ULONG itemSize, ULONG count) {
  if (!m_pStream) return 0;
  return static_cast<ULONG>(std::fread(buffer, itemSize, count, m_pStream));
}

ULONG StreamProxy::StreamProxyFWrite(void* buffer, ULONG itemSize, ULONG count) {
  if (!m_pStream) return 0;
  return static_cast<ULONG>(std::fwrite(buffer, itemSize, count, m_pStream));
}

bool SPDestructor(StreamProxy* p) { return p->StreamProxyDestructor(); }
ULONG SPFRead(StreamProxy* p, void* b, ULONG size, ULONG n) { return p->StreamProxyFRead(b, size, n); }
ULONG SPFWrite(StreamProxy* p, void* b, ULONG size, ULONG n) { return p->StreamProxyFWrite(b, size, n); }
