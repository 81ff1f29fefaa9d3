/*
 * Lists folders, reads attributes, and deletes, creates and renames entries under Win32 names on
 * top of POSIX calls, reporting failures as last-error codes. FindFirstFile splits its argument at
 * the last slash, collects the folder's matching names in one pass and registers the resulting
 * Search as a File handle. FindNextFile steps through that snapshot, and FindClose must end it,
 * because the handle owns the Search.
 */
#include "platform/kernel/file_search.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/config_folder.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"

namespace {

constexpr uint32_t kSearchTag = 0x46494E44;  // tells a search from other objects behind a handle

// tag stays the first member because searchOf reads it through a pointer that may belong to
// another kind of File object.
struct Search {
  uint32_t tag = kSearchTag;
  std::string folder;
  std::vector<std::string> names;
  size_t next = 0;
};

// Matches the whole name by recursion. A '*' tries each remaining suffix, the empty one included:
// "*.txt" against "a.TXT" fails at "a.TXT", then succeeds at ".TXT". A '?' takes exactly one
// character.
bool matches(const char* pattern, const char* name) {
  if (!*pattern) return !*name;
  if (*pattern == '*') {
    for (const char* n = name;; ++n) {
      if (matches(pattern + 1, n)) return true;
      if (!*n) return false;
    }
  }
  if (!*name) return false;
  if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) != std::tolower(static_cast<unsigned char>(*name)))
    return false;
  return matches(pattern + 1, name + 1);
}

// Must run before another library call can change errno.
void setErrorFromErrno() {
  switch (errno) {
    case ENOENT: SetLastError(ERROR_FILE_NOT_FOUND); break;
    case ENOTDIR: SetLastError(ERROR_PATH_NOT_FOUND); break;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST: SetLastError(ERROR_ACCESS_DENIED); break;
    default: SetLastError(ERROR_INVALID_PARAMETER);
  }
}

// Counts 100-ns steps from 1601 and splits them into two halves: tv_sec 0 gives
// 116444736000000000, so high is 0x019DB1DE and low is 0xD53E8000.
FILETIME toFileTime(const timespec& t) {
  constexpr uint64_t kEpochGap = 11644473600ull;  // seconds from 1601 to 1970
  uint64_t v = (static_cast<uint64_t>(t.tv_sec) + kEpochGap) * 10000000ull + static_cast<uint64_t>(t.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

DWORD attributesOf(const struct stat& st, const char* name) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  if (name[0] == '.' && std::strcmp(name, ".") && std::strcmp(name, "..")) a |= FILE_ATTRIBUTE_HIDDEN;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

bool fill(const Search& s, const std::string& name, WIN32_FIND_DATA* data) {
  struct stat st{};
  // stat follows links, so a dangling link fails here and is left out of the listing; data is
  // still untouched then.
  if (stat((s.folder + "/" + name).c_str(), &st) != 0) return false;
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = attributesOf(st, name.c_str());
  data->ftCreationTime = toFileTime(st.st_ctim);
  data->ftLastAccessTime = toFileTime(st.st_atim);
  data->ftLastWriteTime = toFileTime(st.st_mtim);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  std::snprintf(data->cFileName, sizeof data->cFileName, "%s", name.c_str());
  return true;
}

bool advance(Search& s, WIN32_FIND_DATA* data) {
  // next moves on even when fill fails, so a file deleted since the folder was read is skipped.
  while (s.next < s.names.size())
    if (fill(s, s.names[s.next++], data)) return true;
  SetLastError(ERROR_NO_MORE_ITEMS);
  return false;
}

Search* searchOf(HANDLE h) {
  auto* s = static_cast<Search*>(platform::HandleLookup(h, platform::HandleKind::File));
  return s && s->tag == kSearchTag ? s : nullptr;
}

}  // namespace

HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATA* data) {
  if (!pattern || !*pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = platform::NativePath(pattern);
  size_t slash = path.rfind('/');
  auto* s = new Search;
  s->folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string namePattern = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = opendir(s->folder.c_str());
  if (!dir) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    delete s;
    return INVALID_HANDLE_VALUE;
  }
  while (dirent* e = readdir(dir))
    if (matches(namePattern.c_str(), e->d_name)) s->names.push_back(e->d_name);
  closedir(dir);
  HANDLE h = 0;
  if (advance(*s, data)) h = platform::HandleRegister(platform::HandleKind::File, s);
  // h is 0 both when no name could be reported and when the handle table is full; nothing else
  // owns the search yet, so it is deleted here.
  if (!h) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    delete s;
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

BOOL FindNextFile(HANDLE search, WIN32_FIND_DATA* data) {
  Search* s = searchOf(search);
  if (!s || !data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return advance(*s, data) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE search) {
  Search* s = searchOf(search);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The id goes stale before the memory is freed, so a later lookup cannot reach the deleted
  // search.
  platform::HandleRelease(search, platform::HandleKind::File);
  delete s;
  return TRUE;
}

DWORD GetFileAttributes(const char* path) {
  struct stat st{};
  std::string p = platform::NativePath(path);
  if (p.empty() || stat(p.c_str(), &st) != 0) {
    setErrorFromErrno();
    return INVALID_FILE_ATTRIBUTES;
  }
  size_t slash = p.rfind('/');
  return attributesOf(st, slash == std::string::npos ? p.c_str() : p.c_str() + slash + 1);
}

BOOL DeleteFile(const char* path) {
  std::string p = platform::NativePath(path);
  struct stat st{};
  // lstat judges a link itself, not its target, just as unlink removes only the link.
  if (p.empty() || lstat(p.c_str(), &st) != 0) {
    setErrorFromErrno();
    return FALSE;
  }
  // A read-only file refuses deletion there, though a Linux folder would allow it.
  if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR) || unlink(p.c_str()) != 0) {
    // These refusals come without a failing system call, so errno has to be set by hand.
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) errno = EACCES;
    setErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectory(const char* path, void*) {
  std::string p = platform::NativePath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (mkdir(p.c_str(), 0777) == 0) return TRUE;
  // Handled here because setErrorFromErrno would turn EEXIST into ERROR_ACCESS_DENIED.
  if (errno == EEXIST) SetLastError(ERROR_ALREADY_EXISTS);
  else if (errno == ENOENT || errno == ENOTDIR) SetLastError(ERROR_PATH_NOT_FOUND);
  else setErrorFromErrno();
  return FALSE;
}

namespace platform {

DWORD CheckDeleteFile(const char* path) {
  std::string p = NativePath(path);
  struct stat st{};
  if (p.empty() || lstat(p.c_str(), &st) != 0) {
    setErrorFromErrno();
    return GetLastError();
  }
  if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;
  size_t slash = p.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  // Removing an entry needs write and search permission on the folder, not on the file.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    setErrorFromErrno();
    return GetLastError();
  }
  return ERROR_SUCCESS;
}

}  // namespace platform

BOOL MoveFile(const char* from, const char* to) {
  std::string a = platform::NativePath(from), b = platform::NativePath(to);
  struct stat st{};
  // rename would silently replace an existing target file, so the name is checked first; with
  // lstat even a dangling link counts as taken.
  if (!b.empty() && lstat(b.c_str(), &st) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (a.empty() || b.empty() || std::rename(a.c_str(), b.c_str()) != 0) {
    setErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}
