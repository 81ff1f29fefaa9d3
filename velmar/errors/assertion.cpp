#include "velmar/errors/assertion.h"

#include <cstdio>
#include <cstdlib>

namespace {
ULONG sizeTag = 0;
}

void _genassert(const char* file, int line) {
  // Aborts in every build: callers rely on it never returning, with or without NDEBUG.
  std::fprintf(stderr, "Assertion failed : file %s, line %u\n", file ? file : "",
               static_cast<unsigned>(line));
  std::fflush(stderr);
  std::abort();
}

void SetSizeTag(ULONG tag) { sizeTag = tag; }

void _AppendProbe(const char*, ...) {}

void _AppendBuffer(const void*, ULONG) {}

void _SetAppendProbeFile(const char*) {}
