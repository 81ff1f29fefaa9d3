/*
 * Writes diagnostic text to files. SetAppendProbeFile picks the path that AppendProbe uses, and
 * each traced line opens, appends to and closes that file, so nothing stays open between calls.
 * LocationProbe shares none of this and writes a separate numbered file per call.
 */
#include "ondrel/buffers/probes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/kernel/process.h"
#include "platform/kernel/text_file.h"
#include "shared/report_path.h"

namespace {

char currentPath[ondrel::kMaxProbeText + 1];
char previousPath[ondrel::kMaxProbeText + 1];
unsigned locationCounter = 0;

constexpr int kOpenTries = 20;
constexpr DWORD kRetryPause = 20;

std::FILE* openForAppend(const char* path) {
  // A file that cannot be opened costs the caller 20 pauses of 20 ms, 400 ms in all.
  for (int attempt = 0; attempt < kOpenTries; ++attempt) {
    if (std::FILE* f = platform::OpenFile(path, "at+")) return f;
    Sleep(kRetryPause);
  }
  return nullptr;
}

}  // namespace

extern "C" void SetAppendProbeFile(const char* path) {
  if (!path) {
    // Going back does not truncate, so the earlier trace continues where it stopped; a second null
    // leaves both paths empty.
    std::memcpy(currentPath, previousPath, sizeof currentPath);
    previousPath[0] = '\0';
    return;
  }
  if (std::strlen(path) > ondrel::kMaxProbeText) return;
  std::memcpy(previousPath, currentPath, sizeof previousPath);
  std::strcpy(currentPath, path);
  if (!currentPath[0]) return;
  if (std::FILE* f = platform::OpenFile(currentPath, "wt+")) std::fclose(f);
}

namespace ondrel {

void AppendProbe(const char* format, ...) {
  if (!currentPath[0] || !format) return;
  std::FILE* f = openForAppend(currentPath);
  if (!f) return;
  char line[kMaxProbeText + 1];
  va_list values;
  va_start(values, format);
  std::vsnprintf(line, sizeof line, format, values);
  va_end(values);
  // No line break is added, and fputs keeps a % in the finished text from being read as a format.
  std::fputs(line, f);
  std::fclose(f);
}

void LocationProbe(const char* text) {
  char name[32];
  // The counter starts at 0 in each process, so a later run in the same folder overwrites the same
  // names.
  std::snprintf(name, sizeof name, "Probe%09u.txt", locationCounter++);
  std::FILE* f = platform::OpenFile(ReportFilePath(name).c_str(), "wt+");
  if (!f) return;
  std::fprintf(f, "%s\n", text ? text : "");
  std::fclose(f);
}

void DebugProbe(const char*) {}

const char* GetAppendProbeFile() { return currentPath; }
const char* GetPreviousAppendProbeFile() { return previousPath; }

}  // namespace ondrel
