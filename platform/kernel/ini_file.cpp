#include "platform/kernel/ini_file.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/config_folder.h"
#include "platform/kernel/last_error.h"

namespace {

std::string resolve(const char* fileName) {
  if (platform::IsBareFileName(fileName)) return platform::ConfigFolder() + "/" + fileName;
  return platform::NativePath(fileName);
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool sameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::vector<std::string> readLines(const std::string& path, bool* exists = nullptr) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  if (exists) *exists = static_cast<bool>(in);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Names and values are handed out as C texts, so a line's text ends at its first NUL; a name
    // holding one could never be asked for or written back.
    size_t nul = line.find('\0');
    if (nul != std::string::npos) line.resize(nul);
    lines.push_back(line);
  }
  return lines;
}

// "[name]" gives name; anything else is not a section line.
bool sectionName(const std::string& line, std::string* name) {
  std::string t = trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = trim(t.substr(1, close - 1));
  return true;
}

bool keyLine(const std::string& line, std::string* key, std::string* value) {
  std::string t = trim(line);
  if (t.empty() || t[0] == ';') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = trim(t.substr(0, eq));
  if (value) *value = trim(t.substr(eq + 1));
  return true;
}

std::string unquote(const std::string& v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// The range [begin, end) of lines after the section's header; begin is npos when missing.
void findSection(const std::vector<std::string>& lines, const char* section, size_t* begin, size_t* end) {
  *begin = *end = std::string::npos;
  std::string name;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!sectionName(lines[i], &name)) continue;
    if (*begin != std::string::npos) {
      *end = i;
      return;
    }
    if (sameName(name, section)) *begin = i + 1;
  }
  if (*begin != std::string::npos) *end = lines.size();
}

bool findValue(const std::vector<std::string>& lines, const char* section, const char* key, std::string* value) {
  size_t b, e;
  findSection(lines, section, &b, &e);
  std::string k;
  for (size_t i = b; b != std::string::npos && i < e; ++i)
    if (keyLine(lines[i], &k, value) && sameName(k, key)) return true;
  return false;
}

// Copies a list of names, each terminated, closed by one more terminator; a list that does
// not fit is cut and still ends in two terminators.
DWORD copyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::string all;
  for (const std::string& n : names) all += n + '\0';
  if (size < 2) return buffer[0] = 0, 0;
  DWORD n = static_cast<DWORD>(all.size());
  if (n + 1 > size) n = size - 2;
  std::memcpy(buffer, all.data(), n);
  buffer[n] = 0;
  if (n + 1 < size) buffer[n + 1] = 0;
  return n;
}

DWORD copyValue(const std::string& v, char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  DWORD n = static_cast<DWORD>(std::min<size_t>(v.size(), size - 1));
  std::memcpy(buffer, v.data(), n);
  buffer[n] = 0;
  return n;
}

bool blankAtAnEnd(const std::string& text) {
  return !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t');
}

// Lines are split at LF alone, and only one CR before it is dropped, so a CR anywhere reads back.
bool breaksLine(const std::string& text) { return text.find('\n') != std::string::npos; }

// A name the reader would give back otherwise (trimmed, cut, or read as another kind of line)
// is refused rather than written.
bool writableSection(const std::string& name) {
  return !name.empty() && !blankAtAnEnd(name) && !breaksLine(name) && name.find(']') == std::string::npos;
}

bool writableKey(const std::string& key) {
  return !key.empty() && !blankAtAnEnd(key) && !breaksLine(key) && key.find('=') == std::string::npos &&
         key[0] != ';';
}

// A value the reader would trim or unquote is written in quotes, so it reads back as given.
std::string quotedIfNeeded(const std::string& v) {
  bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
  return blankAtAnEnd(v) || quoted ? '"' + v + '"' : v;
}

bool writeLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& l : lines) out << l << "\r\n";
  return static_cast<bool>(out);
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buffer, DWORD size, const char* fileName) {
  std::vector<std::string> lines = readLines(resolve(fileName));
  std::vector<std::string> names;
  std::string name, value;
  if (!section) {
    for (const std::string& l : lines)
      if (sectionName(l, &name)) names.push_back(name);
    return copyList(names, buffer, size);
  }
  if (!key) {
    size_t b, e;
    findSection(lines, section, &b, &e);
    for (size_t i = b; b != std::string::npos && i < e; ++i)
      if (keyLine(lines[i], &name, nullptr)) names.push_back(name);
    return copyList(names, buffer, size);
  }
  if (findValue(lines, section, key, &value)) return copyValue(unquote(value), buffer, size);
  return copyValue(trim(defaultValue ? defaultValue : ""), buffer, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, INT defaultValue, const char* fileName) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  std::string value;
  if (!findValue(readLines(resolve(fileName)), section, key, &value)) return static_cast<UINT>(defaultValue);
  return static_cast<UINT>(std::strtol(unquote(value).c_str(), nullptr, 10));
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName) {
  if (!section || !fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string entry = key ? std::string(key) + "=" + quotedIfNeeded(value ? value : "") : std::string();
  std::string other;
  if (!writableSection(section) || (key && (!writableKey(key) || sectionName(entry, &other))) ||
      (value && breaksLine(value))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = resolve(fileName);
  std::vector<std::string> lines = readLines(path);
  size_t b, e;
  findSection(lines, section, &b, &e);
  if (!key) {
    if (b != std::string::npos) lines.erase(lines.begin() + (b - 1), lines.begin() + e);
    return writeLines(path, lines) ? TRUE : FALSE;
  }
  if (b == std::string::npos) {
    if (!value) return TRUE;
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
    return writeLines(path, lines) ? TRUE : FALSE;
  }
  std::string k;
  size_t at = e;
  while (at > b && trim(lines[at - 1]).empty()) --at;  // new keys go before the blank lines
  for (size_t i = b; i < e; ++i) {
    if (keyLine(lines[i], &k, nullptr) && sameName(k, key)) {
      if (value) lines[i] = entry;
      else lines.erase(lines.begin() + i);
      return writeLines(path, lines) ? TRUE : FALSE;
    }
  }
  if (value) lines.insert(lines.begin() + at, entry);
  return writeLines(path, lines) ? TRUE : FALSE;
}
