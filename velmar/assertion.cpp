/*
 * Formats a failed assertion and ends the process through __assert_fail, which does not return. A
 * null file name is printed as empty text.
 */
#include "velmar/assertion.h"

#include <cassert>
#include <cstdio>

namespace {
ULONG sizeTag = 0;
}

void _genassert(const char* file, int line) {
  char text[128];
  std::snprintf(text, sizeof text, "Assertion failed : file %s, line %u\n", file ? file : "",
                static_cast<unsigned>(line));
  __assert_fail(text, file ? file : "", static_cast<unsigned>(line), "_genassert");
}

void SetSizeTag(ULONG tag) { sizeTag = tag; }

void _AppendProbe(const char*, ...) {}

void _AppendBuffer(const void*, ULONG) {}

void _SetAppendProbeFile(const char*) {}
