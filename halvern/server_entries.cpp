/*
 * Writes the registry entries of one class in three steps: the title, the library path and the
 * threading model. Each step opens and closes its own key and answers with a ServerStep code, and
 * WriteServerEntries stops at the first one that fails. Entries written before that are left in
 * place.
 */
#include "halvern/server_entries.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/registry/registry.h"

namespace halvern {

namespace {

std::string guidText(const GUID& id) {
  // 32 hex digits, four hyphens and two braces make 38 characters, plus the terminating zero.
  char text[39];
  std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02hX%02hX-%02hX%02hX%02hX%02hX%02hX%02hX}",
                static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, static_cast<unsigned short>(id.Data4[0]),
                static_cast<unsigned short>(id.Data4[1]), static_cast<unsigned short>(id.Data4[2]),
                static_cast<unsigned short>(id.Data4[3]), static_cast<unsigned short>(id.Data4[4]),
                static_cast<unsigned short>(id.Data4[5]), static_cast<unsigned short>(id.Data4[6]),
                static_cast<unsigned short>(id.Data4[7]));
  return text;
}

int setDefault(const std::string& parent, const std::string& sub, const std::string& text) {
  HKEY key = 0;
  if (RegCreateKey(HKEY_CLASSES_ROOT, parent.c_str(), &key) != ERROR_SUCCESS) return kKeyNotOpened;
  // RegSetValue creates the subkey when it does not exist, so InprocServer32 needs no call of its
  // own.
  const bool set =
      RegSetValue(key, sub.c_str(), REG_SZ, text.c_str(), static_cast<DWORD>(text.size())) == ERROR_SUCCESS;
  // A failed close is reported only after a successful write; otherwise the write's own code is
  // returned.
  if (RegCloseKey(key) != ERROR_SUCCESS && set) return kKeyNotClosed;
  return set ? kEntriesWritten : kDefaultNotSet;
}

int setThreading(const std::string& keyName) {
  static constexpr char kApartment[] = "Apartment";
  HKEY key = 0;
  if (RegCreateKey(HKEY_CLASSES_ROOT, keyName.c_str(), &key) != ERROR_SUCCESS) return kKeyNotOpened;
  // The size counts the terminating zero, as RegSetValueEx expects for REG_SZ.
  const bool set = RegSetValueEx(key, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(kApartment),
                                 sizeof kApartment) == ERROR_SUCCESS;
  if (RegCloseKey(key) != ERROR_SUCCESS && set) return kKeyNotClosed;
  return set ? kEntriesWritten : kThreadingNotSet;
}

}  // namespace

int WriteServerEntries(const GUID& clsid, const char* title, const char* folder, const char* file) {
  const std::string id = guidText(clsid);
  const std::string classKey = std::string("CLSID\\") + id;
  const std::string path = std::string(folder ? folder : "") + "\\" + (file ? file : "");
  int step = setDefault("CLSID", id, title ? title : "");
  if (step == kEntriesWritten) step = setDefault(classKey, "InprocServer32", path);
  if (step == kEntriesWritten) step = setThreading(classKey + "\\InprocServer32");
  return step;
}

}  // namespace halvern
