#pragma once
// Diagnostic traces: lines appended to a settable trace file, and numbered one-shot files
// ("Probe000000000.txt", ...) in the report folder. The state is process-wide and unguarded.
// The trace paths form a two-level stack: setting one remembers the previous, null returns to it.
#include "ondrel/ondrel_api.h"

// An empty path silences the trace and is still remembered; a path of 512 characters or more is
// refused and changes nothing. A non-empty path starts its file empty.
extern "C" ONDREL_API void SetAppendProbeFile(const char* path);

namespace ondrel {

constexpr unsigned kMaxProbeText = 511;

// One formatted line (cut at 511 characters) appended to the trace file; nothing while the path
// is empty, or when the file stays busy for 20 tries 20 ms apart.
ONDREL_API void AppendProbe(const char* format, ...) __attribute__((format(printf, 1, 2)));
ONDREL_API void LocationProbe(const char* text);
ONDREL_API void DebugProbe(const char* text);

// The current and previous trace paths, for callers that report where traces go.
ONDREL_API const char* GetAppendProbeFile();
ONDREL_API const char* GetPreviousAppendProbeFile();

}  // namespace ondrel
