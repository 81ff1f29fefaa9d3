/*
 * Offers path splitting, folder changes, file attributes and packed DOS dates in the Windows
 * manner on top of POSIX calls. Paths may carry either separator and pass through NativePath
 * before chdir, stat or chmod, while the existence checks use a directory search. The current
 * folder is remembered as text and read again after a change. The Gen functions return new arrays
 * that the caller must free with delete[]; the others that produce text mostly write into a buffer
 * the caller has made large enough.
 */
#include "velmar/system/file_services.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/kernel/config_folder.h"
#include "platform/kernel/file_search.h"
#include "platform/kernel/local_time.h"

namespace {

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

char* copyOf(const std::string& s) {
  char* out = new char[s.size() + 1];
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

size_t lastSeparator(const std::string& p) { return p.find_last_of("\\/"); }

std::string filePart(const char* path) {
  std::string p = path;
  size_t s = lastSeparator(p);
  return s == std::string::npos ? p : p.substr(s + 1);
}

// Each thread remembers the folder by itself, while chdir acts on the whole process, so a change
// made by another thread shows once GetCurDir(0) has run.
thread_local std::string rememberedFolder;
thread_local std::string folderText;

bool hasDrive(const char* path) {
  return path && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':';
}

// A directory search for path, true when it finds an entry of the wanted kind whose name is
// the path's file part (so a wildcard pattern never counts).
bool findEntry(const char* path, DWORD wanted, bool directory) {
  if (!path || !*path) return false;
  WIN32_FIND_DATA data;
  HANDLE search = FindFirstFile(path, &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  std::string name = filePart(path);
  bool found = false;
  do {
    bool isDirectory = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    // A wanted of 0 accepts whatever attributes the entry has; otherwise one common bit is enough.
    found = strcasecmp(data.cFileName, name.c_str()) == 0 && isDirectory == directory &&
            (wanted == 0 || (data.dwFileAttributes & wanted));
  } while (!found && FindNextFile(search, &data));
  FindClose(search);
  return found;
}

// Windows folders name drives; the only root here is "/", so no drive can be changed to.
bool changeDrive(const char*) { return false; }

}  // namespace

// The dot is part of the result, so b.tar.gz gives .gz. Only the file part is searched, so a dot
// in a folder name does not count.
char* GenGetPathExtension(const char* path) {
  if (!path) return nullptr;
  std::string name = filePart(path);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? nullptr : copyOf(name.substr(dot));
}

char* GenGetPathFileName(const char* path) {
  if (!path) return nullptr;
  std::string name = filePart(path);
  size_t dot = name.find_last_of('.');
  return copyOf(dot == std::string::npos ? name : name.substr(0, dot));
}

// The closing separator or colon is kept: C:\a\b.txt gives C:\a\, C:b.txt gives C:, and a bare
// b.txt gives null.
char* GenGetPathPath(const char* path) {
  if (!path) return nullptr;
  std::string p = path;
  size_t s = lastSeparator(p);
  if (s != std::string::npos) return copyOf(p.substr(0, s + 1));
  size_t colon = p.find(':');
  return colon == std::string::npos ? nullptr : copyOf(p.substr(0, colon + 1));
}

void CapPath(char* path) {
  if (!path) return;
  size_t n = std::strlen(path);
  if (n && isSeparator(path[n - 1])) return;
  // A slash is added only if the path has slashes and no backslash; otherwise, even for an empty
  // path, it is a backslash. The buffer needs room for one more character.
  path[n] = std::strchr(path, '/') && !std::strchr(path, '\\') ? '/' : '\\';
  path[n + 1] = '\0';
}

void MakePath(char* out, const char* folder, const char* name) {
  // The result is built apart from out, so out may be the folder's own buffer.
  std::string p = folder ? folder : "";
  if (!p.empty() && !isSeparator(p.back())) p += p.find('/') != std::string::npos && p.find('\\') == std::string::npos ? '/' : '\\';
  p += name ? name : "";
  std::memcpy(out, p.c_str(), p.size() + 1);
}

bool ChgCurDir(const char* path, int skipIfCurrent) {
  if (!path) return false;
  if (skipIfCurrent && !rememberedFolder.empty()) {
    // The text is compared with and without its drive, ignoring case, so C:/data matches a
    // remembered /data and returns before changeDrive can refuse it.
    const char* undriven = hasDrive(path) ? path + 2 : path;
    if (strcasecmp(path, rememberedFolder.c_str()) == 0 || strcasecmp(undriven, rememberedFolder.c_str()) == 0)
      return true;
  }
  if (hasDrive(path)) {
    if (!changeDrive(path)) return false;
    if (path[2] == '\0') return true;
  }
  bool ok = chdir(platform::NativePath(path).c_str()) == 0;
  // Read again even when chdir failed, so the remembered text follows the real folder.
  ResetCurDir();
  return ok;
}

const char* GetCurDir(int useRemembered) {
  if (!useRemembered || rememberedFolder.empty()) {
    char buffer[4096];
    // A failed getcwd leaves the text empty, which makes the next call ask the system again.
    rememberedFolder = getcwd(buffer, sizeof buffer) ? buffer : "";
  }
  // The caller gets a pointer into this thread's folderText, which the next GetCurDir or
  // ResetCurDir overwrites.
  folderText = rememberedFolder;
  return folderText.c_str();
}

const char* ResetCurDir() { return GetCurDir(0); }

bool SetDrive(const char* drive) { return drive && changeDrive(drive); }

bool SetWorkingFolder(const char* path, char* previous) {
  if (!path) return false;
  // Kept as a copy, because ResetCurDir below overwrites the text that GetCurDir points to.
  std::string before = GetCurDir(0);
  if (hasDrive(path) && !changeDrive(path)) return false;
  if (chdir(platform::NativePath(hasDrive(path) ? path + 2 : path).c_str()) != 0) return false;
  ResetCurDir();
  if (previous) {
    // strncpy pads with zeros, so previous needs 4096 bytes even for a short folder. It is written
    // only after the change succeeded.
    std::strncpy(previous, before.c_str(), 4095);
    previous[4095] = '\0';
  }
  return true;
}

bool FileExists(const char* path) { return findEntry(path, 0, false); }

bool DirExists(const char* path) { return findEntry(path, 0, true); }

// Locked means carrying the read-only attribute, not being held open by a process.
bool IsFileLocked(const char* path) { return findEntry(path, FILE_ATTRIBUTE_READONLY, false); }

// 0 stands for a missing file and for something other than a regular file, as well as for an empty
// one. Sizes past 32 bits are capped at 0xFFFFFFFF.
ULONG FileSize(const char* name, const char* folder) {
  if (!name) return 0;
  std::string path = folder && *folder ? std::string(folder) + "\\" + name : name;
  struct stat st;
  if (stat(platform::NativePath(path.c_str()).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<ULONG>(st.st_size);
}

bool LockFile(const char* path) {
  struct stat st;
  // NativePath runs before the null test in the return, so a null path is replaced by an empty one
  // here.
  std::string p = platform::NativePath(path ? path : "");
  return path && stat(p.c_str(), &st) == 0 && chmod(p.c_str(), st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool UnlockFile(const char* path) {
  struct stat st;
  std::string p = platform::NativePath(path ? path : "");
  // Only the owner regains access, so a mode of 0664 that was locked to 0444 comes back as 0644.
  return path && stat(p.c_str(), &st) == 0 && chmod(p.c_str(), st.st_mode | S_IRUSR | S_IWUSR) == 0;
}

char* CurrentDate(char* out) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  // The remainders keep the fields at fixed widths, so the text is 11 characters and a terminator,
  // and out + 7 points at the year.
  std::snprintf(out, 12, "%02u-%.3s-%04u", static_cast<unsigned>(t.wDay % 100), kMonths[(t.wMonth + 11) % 12],
                static_cast<unsigned>(t.wYear % 10000));
  return out + 7;
}

// Packs seven bits of years since 1980, four of month and five of day: 5 March 2000 is 20 * 512 +
// 3 * 32 + 5 = 10341.
WORD DosDate(int year, int month, int day) {
  return static_cast<WORD>(((year - 1980) & 0x7F) << 9 | (month & 0xF) << 5 | (day & 0x1F));
}

// Seconds are stored in steps of two, so 31 is kept as 15 and read back as 30.
WORD DosTime(int hour, int minute, int second) {
  return static_cast<WORD>((hour & 0x1F) << 11 | (minute & 0x3F) << 5 | ((second / 2) & 0x1F));
}

void CvDosDate(WORD date, int form, char* out) {
  unsigned day = date & 0x1F, month = (date >> 5) & 0xF, year = 1980 + (date >> 9);
  // Adding 11 maps months 1 to 12 onto 0 to 11 and keeps the index within the table for the other
  // four-bit values; 0 gives December.
  const char* name = kMonths[(month + 11) % 12];
  switch (form) {
    case 1:
      std::sprintf(out, "%u/%u/%02u", month, day, year % 100);
      break;
    case 2: {
      // Clearing bit 0x20 turns an ASCII letter into its capital.
      char upper[4] = {static_cast<char>(name[0] & ~0x20), static_cast<char>(name[1] & ~0x20),
                       static_cast<char>(name[2] & ~0x20), '\0'};
      std::sprintf(out, "%u-%s-%02u", day, upper, year % 100);
      break;
    }
    case 3:
      std::sprintf(out, "%s %u, %04u", name, day, year);
      break;
    // An unknown form leaves out untouched.
    default:
      break;
  }
}

void CvDosTime(WORD time, int form, char* out) {
  unsigned hour = time >> 11, minute = (time >> 5) & 0x3F, second = (time & 0x1F) * 2;
  // Odd forms use the 12-hour clock without a morning or afternoon mark, and forms from 3 up drop
  // the seconds: 13:45:30 gives 01:45:30, 13:45:30, 01:45 and 13:45 for forms 1 to 4.
  if ((form & 1) && hour > 12) hour -= 12;
  if (form < 3)
    std::sprintf(out, "%02u:%02u:%02u", hour, minute, second);
  else
    std::sprintf(out, "%02u:%02u", hour, minute);
}

void GetFileDate(const char* path, char* out, int form) {
  // Cleared first, so a file that cannot be read or an unknown form yields an empty text.
  out[0] = '\0';
  struct stat st;
  if (!path || stat(platform::NativePath(path).c_str(), &st) != 0) return;
  std::tm local;
  time_t when = st.st_mtime;
  localtime_r(&when, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
  CvDosDate(DosDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), form, out);
}
