/*
 * Holds one server's description in memory and moves it to and from the registry. The constructor
 * copies the description and keeps the application key open until the destructor. SetServerInfo
 * writes the copy under its category and name, while GetServerInfo picks an entry by position and
 * has LoadRegInfo replace the copy. Category and entry keys are opened for a single call and
 * closed before it returns.
 */
#include "ondrel/app/mv_registration.h"

#include <cstring>

#include "ondrel/app/sys_registry.h"

namespace ondrel {

namespace {

// Keeps null apart from an empty text: both store an empty string, but only null clears the flag,
// and the getters then return null again.
void copy(const char* from, bool* present, std::string* to) {
  *present = from != nullptr;
  *to = from ? from : "";
}

// The caller closes the key; 0 means it could be neither opened nor made.
HKEY createdKey(HKEY root, const char* path) {
  HKEY key = 0;
  DWORD disposition = 0;
  if (RegCreateKeyEx(root, path ? path : "", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                     &disposition) != ERROR_SUCCESS)
    return 0;
  return key;
}

// The stored size counts the terminator, so "abc" takes 4 bytes. A null text is written as an
// empty one and therefore reads back as present.
bool setText(HKEY key, const char* name, const char* text) {
  const char* t = text ? text : "";
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(t),
                       static_cast<DWORD>(std::strlen(t) + 1)) == ERROR_SUCCESS;
}

bool setNumber(HKEY key, const char* name, uint32_t value) {
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) == ERROR_SUCCESS;
}

// The text value when it exists, in a buffer of its size plus one so it always ends.
bool readText(HKEY key, const char* name, std::string* out) {
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  // Text saved as "abc" with its terminator gives size 4 and a zero-filled buffer of 5; the cut at
  // the first zero then leaves length 3. The extra byte ends data stored without a terminator.
  std::string buffer(size + 1, '\0');
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
    return false;
  buffer.resize(std::strlen(buffer.c_str()));
  *out = buffer;
  return true;
}

// Leaves the value as it was when the entry is missing, is not REG_DWORD or exceeds four bytes, so
// the caller's default stands.
void readNumber(HKEY key, const char* name, uint32_t* value) {
  DWORD type = 0, number = 0, size = sizeof number;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) == ERROR_SUCCESS &&
      type == REG_DWORD)
    *value = number;
}

}  // namespace

MvRegistration::MvRegistration(const char* appKeyName, const RegInfo* description) {
  if (description) {
    if (description->clsid) clsid_ = *description->clsid;
    copy(description->title, &title_.present, &title_.value);
    copy(description->file, &file_.present, &file_.value);
    copy(description->category, &category_.present, &category_.value);
    copy(description->name, &name_.present, &name_.value);
    type_ = description->type;
    active_ = description->active;
  }
  appKey_ = createdKey(HKEY_CURRENT_USER, appKeyName);
}

MvRegistration::~MvRegistration() {
  if (appKey_) RegCloseKey(appKey_);
}

void MvRegistration::takeDefaults() {
  title_ = file_ = category_ = name_ = Text{};
  type_ = 0;
  active_ = 1;
}

bool MvRegistration::SetServerInfo() {
  if (!appKey_) return false;
  HKEY category = createdKey(appKey_, GetCategory());
  if (!category) return false;
  SysRegistry registry;
  bool ok = true;
  if (!registry.KeyExists(category, "", GetName())) {
    HKEY entry = createdKey(category, GetName());
    ok = entry != 0;
    if (entry) {
      // The chain stops at the first write that fails; the entry key is closed either way.
      ok = RegSetValueEx(entry, "CLSID", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&clsid_), sizeof clsid_) ==
               ERROR_SUCCESS &&
           setText(entry, "TITLE", GetTitle()) && setText(entry, "FILE", GetFile()) &&
           setText(entry, "CATEGORY", GetCategory()) && setText(entry, "NAME", GetName()) &&
           setNumber(entry, "TYPE", type_) && setNumber(entry, "ACTIVE", active_);
      RegCloseKey(entry);
    }
  }
  RegCloseKey(category);
  return ok;
}

// The index starts at 0. Asking for a category that does not exist creates it empty and answers
// false. When no entry is found, the description in memory stays unchanged.
bool MvRegistration::GetServerInfo(const char* category, unsigned index) {
  if (!appKey_) return false;
  HKEY categoryKey = createdKey(appKey_, category);
  if (!categoryKey) return false;
  // Registry key names have at most 255 characters, which leaves one place for the terminator.
  char name[256];
  HKEY entry = 0;
  const bool found = RegEnumKey(categoryKey, index, name, sizeof name) == ERROR_SUCCESS &&
                     RegOpenKeyEx(categoryKey, name, 0, KEY_ALL_ACCESS, &entry) == ERROR_SUCCESS;
  if (found) {
    LoadRegInfo(entry);
    RegCloseKey(entry);
  }
  RegCloseKey(categoryKey);
  return found;
}

// Resets the texts, type and active flag first, so those an entry lacks do not carry over from the
// one loaded before. The key remains the caller's to close.
void MvRegistration::LoadRegInfo(HKEY key) {
  takeDefaults();
  DWORD type = 0, size = sizeof clsid_;
  GUID id{};
  if (RegQueryValueEx(key, "CLSID", nullptr, &type, reinterpret_cast<BYTE*>(&id), &size) == ERROR_SUCCESS &&
      size == sizeof id)
    clsid_ = id;
  title_.present = readText(key, "TITLE", &title_.value);
  file_.present = readText(key, "FILE", &file_.value);
  category_.present = readText(key, "CATEGORY", &category_.value);
  name_.present = readText(key, "NAME", &name_.value);
  readNumber(key, "TYPE", &type_);
  readNumber(key, "ACTIVE", &active_);
}

}  // namespace ondrel
