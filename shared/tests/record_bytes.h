#pragma once
// Records as bytes: one block as its WriteBlock writes it, a whole archive, and back.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "shared/record_streamer.h"
#include "shared/stream_proxy.h"
#include "shared/tag_ref.h"

typedef std::vector<unsigned char> Bytes;

inline Bytes StreamBytes(FILE* f) {
  Bytes out;
  std::fflush(f);
  std::rewind(f);
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
  return out;
}

// One block of a record as its WriteBlock writes it.
inline Bytes BlockBytes(TagRef* r, ULONG block) {
  FILE* f = std::tmpfile();
  {
    StreamProxy proxy(f);
    EXPECT_TRUE(r->WriteBlock(r, block, &proxy));
  }
  Bytes out = StreamBytes(f);
  std::fclose(f);
  return out;
}

// The record with its sub-records, framed by the record streamer.
inline Bytes Archive(TagRef* r) {
  FILE* f = std::tmpfile();
  {
    StreamProxy proxy(f);
    EXPECT_TRUE(RecordStreamWrite(r, &proxy));
  }
  Bytes out = StreamBytes(f);
  std::fclose(f);
  return out;
}

inline TagRef* Restore(const Bytes& bytes) {
  FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  TagRef* r;
  {
    StreamProxy proxy(f);
    r = RecordStreamRead(&proxy);
  }
  std::fclose(f);
  return r;
}

inline void PutWord(Bytes& b, size_t at, ULONG w) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(w >> (8 * i));
}
