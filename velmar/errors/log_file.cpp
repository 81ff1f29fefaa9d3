/*
 * Writes error records to a size-limited log file whose location and limits come from ini files.
 * log_WriteUnwritten collects the records not yet marked as logged and passes them oldest first to
 * writeRecord, which rotates a full log, appends an entry and marks the record. Settings are read
 * on first need and cached until log_ForgetSettings drops them. The public functions take
 * settingsLock, and the helpers touch the shared settings on the understanding that it is held;
 * the mutex is not recursive, so a helper must not call back into them.
 */
#include "velmar/errors/log_file.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/config_folder.h"
#include "platform/kernel/file_search.h"
#include "platform/kernel/ini_file.h"
#include "platform/kernel/local_time.h"
#include "platform/kernel/process.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/error_text.h"

namespace {

constexpr DWORD kPathRoom = 2048;
constexpr const char* kInstallationFile = "Morvenhale.ini";
constexpr const char* kLocations = "Morvenhale Locations";

struct Settings {
  std::string folder;  // as the installation names it, with a trailing separator
  std::string logPath;  // empty until a folder has been read
  std::string tersePath;
  uint64_t limit = 0;  // bytes; 0 until read
  UINT oldLogs = 0;
  std::string nativeFolder;
};

std::mutex settingsLock;
Settings settings;

std::string readLocation(const char* key) {
  char value[kPathRoom] = "";
  GetPrivateProfileString(kLocations, key, "", value, kPathRoom, kInstallationFile);
  return value;
}

bool settingsRead() {
  // A filled logPath is the sign that the settings are loaded. If no folder is configured it stays
  // empty, and the next call tries again.
  if (!settings.logPath.empty()) return true;
  std::string folder = readLocation("LogFile");
  if (folder.empty()) return false;
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  if (settings.limit == 0) {
    std::string ini = folder + "Settings.ini";
    // Widened to 64 bits before multiplying, so a large figure cannot wrap; the default of 128
    // gives 131072 bytes.
    settings.limit = uint64_t{GetPrivateProfileInt("Parameters", "Kilobytes", 128, ini.c_str())} * 1024u;
    settings.oldLogs = GetPrivateProfileInt("Parameters", "OldLogs", 1, ini.c_str());
  }
  settings.folder = folder;
  settings.nativeFolder = platform::NativePath(folder.c_str());
  settings.logPath = folder + "Log.txt";
  settings.tersePath = readLocation("TerseLogFile");
  return true;
}

std::string oldLog(UINT n) {
  char name[32];
  std::snprintf(name, sizeof name, "OldLog%u.txt", n);
  return settings.folder + name;
}

// The size a folder search reports; 0 for a missing file or a path with wildcards.
uint64_t fileSize(const std::string& path) {
  // A search with wildcards would report the size of some other file that happens to match.
  if (path.find_first_of("?*") != std::string::npos) return 0;
  WIN32_FIND_DATA found;
  HANDLE search = FindFirstFile(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
}

bool renameFile(const std::string& from, const std::string& to) {
  return std::rename(platform::NativePath(from.c_str()).c_str(), platform::NativePath(to.c_str()).c_str()) == 0;
}

// Moves Log.txt to OldLog1.txt and each old log one number up; false when the oldest cannot go.
bool rotate() {
  UINT n = settings.oldLogs;
  // Without old logs the full file stays where it is and writeRecord's second size check stops the
  // write. Returning here also keeps n - 1 below from wrapping.
  if (n == 0) return true;
  std::string oldest = oldLog(n);
  if (GetFileAttributes(oldest.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFile(oldest.c_str())) return false;
  // Goes from the highest number down, so no file lands on one still to be moved. With three old
  // logs, 3 is deleted, 2 becomes 3, 1 becomes 2 and Log.txt becomes 1. Rename results are ignored
  // because some of the numbers may not exist yet.
  for (UINT k = n - 1; k >= 1; --k) renameFile(oldLog(k), oldLog(k + 1));
  renameFile(settings.logPath, oldLog(1));
  return true;
}

FILE* openForAppend(const std::string& path) {
  // Binary mode keeps the explicit \r\n of the entries as written.
  return path.empty() ? nullptr : std::fopen(platform::NativePath(path.c_str()).c_str(), "a+b");
}

const char* severityWord(ULONG severity) {
  switch (severity) {
    case ERR_WARNING: return "WARNING";
    case ERR_ERROR: return "ERROR";
    default: return "CRITICAL STOP";
  }
}

void writeParameters(FILE* log, const errstore::ParamNode* p) {
  for (; p; p = p->next) {
    switch (p->kind) {
      case ERR_PARAM_STRING: std::fprintf(log, "  STRING PARAMETER: %s\r\n", static_cast<const char*>(p->value)); break;
      case ERR_PARAM_INT: std::fprintf(log, "  INTEGER PARAMETER: %i\r\n", *static_cast<const int*>(p->value)); break;
      case ERR_PARAM_UNSIGNED:
        std::fprintf(log, "  UNSIGNED INTEGER PARAMETER: %u\r\n", *static_cast<const unsigned*>(p->value));
        break;
      case ERR_PARAM_FLOAT:
        std::fprintf(log, "  FLOAT PARAMETER: %f\r\n", static_cast<double>(*static_cast<const float*>(p->value)));
        break;
      case ERR_PARAM_DOUBLE: std::fprintf(log, "  DOUBLE PARAMETER: %f\r\n", *static_cast<const double*>(p->value)); break;
      case ERR_PARAM_POINTER:
        std::fprintf(log, "  POINTER PARAMETER: %s\r\n", err_PointerText(*static_cast<void* const*>(p->value)).c_str());
        break;
      default: std::fprintf(log, "  UNRECOGNIZED PARAMETER TYPE\r\n");
    }
  }
}

void writeEntry(FILE* log, FILE* terse, const errstore::Record& r) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  std::fprintf(log, "\r\n%02u/%02u/%04u  %02u:%02u:%02u.%03u \r\n", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute,
               t.wSecond, t.wMilliseconds);
  std::fprintf(log, "  PROCESS ID: %u\r\n", GetCurrentProcessId());
  // This is the same address the caller holds as its handle, so a later message about a boosted
  // severity can be matched to the entry.
  std::string address = err_PointerText(&r);
  if (r.severity == ERR_MESSAGE) {
    std::fprintf(log, "  MESSAGE %s: %s\r\n", address.c_str(), r.source);
    if (terse) std::fprintf(terse, "%s\r\n", r.source);
    return;
  }
  std::fprintf(log, "  %s %s [Resource ID = %u, Source = \"%s\"]:\r\n", severityWord(r.severity), address.c_str(),
               r.number & ~errstore::kLoggedBit, r.source);
  std::string text;
  bool formatted = err_MessageText(&r, text);
  std::fprintf(log, "%s\r\n", text.c_str());
  // The raw values are listed when no template took them in, so they are not lost from the log.
  if (!formatted) writeParameters(log, r.first);
}

void writeRecord(errstore::Record& r) {
  if (fileSize(settings.logPath) >= settings.limit && !rotate()) return;
  // Measured again because rotation may have moved nothing. The check comes before the write, so
  // one entry can carry the file past the limit; a limit of 0 is met by any size and nothing is
  // written.
  if (fileSize(settings.logPath) >= settings.limit) return;
  FILE* log = openForAppend(settings.logPath);
  if (!log) return;
  FILE* terse = openForAppend(settings.tersePath);
  writeEntry(log, terse, r);
  // Buffered output may not reach the file until fclose, so its result decides whether the record
  // is marked. An unmarked record still counts as unwritten.
  bool written = std::fclose(log) == 0;
  if (terse) std::fclose(terse);
  if (written) r.number |= errstore::kLoggedBit;
}

}  // namespace

void log_WriteUnwritten(errstore::Record* newest) {
  std::lock_guard<std::mutex> guard(settingsLock);
  if (!newest || (newest->number & errstore::kLoggedBit) || !settingsRead()) return;
  // Gathered first and written from the far end: a long backlog needs no deep call chain.
  std::vector<errstore::Record*> pending;
  // Stops at the first logged record. With C and B unwritten above a logged A, pending holds C, B
  // and the file gets B, then C.
  for (errstore::Record* r = newest; r && !(r->number & errstore::kLoggedBit); r = r->older) pending.push_back(r);
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) writeRecord(**it);
}

const char* log_GetFolder() {
  // Static so that the returned pointer outlives the call; the next call assigns it anew, so
  // callers should copy the text if they keep it.
  static std::string folder;
  std::lock_guard<std::mutex> guard(settingsLock);
  folder = settingsRead() ? settings.nativeFolder : std::string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder.c_str();
}

void log_ForgetSettings() {
  std::lock_guard<std::mutex> guard(settingsLock);
  settings = Settings{};
}
