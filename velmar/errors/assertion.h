#pragma once
// The assertion routine and the probe hooks kept for callers; the probes write nothing.
#include "platform/kernel/types.h"
#include "velmar/velmar_api.h"

[[noreturn]] VELMAR_API void _genassert(const char* file, int line);
VELMAR_API void SetSizeTag(ULONG tag);
VELMAR_API void _AppendProbe(const char* format, ...);
VELMAR_API void _AppendBuffer(const void* buffer, ULONG size);
VELMAR_API void _SetAppendProbeFile(const char* path);
