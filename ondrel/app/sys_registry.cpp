/*
 * Reads, writes, lists and deletes registry data through a scoped handle, so a return on any path
 * closes what was opened. The readers for bytes and for text share one routine and differ only in
 * the type they accept; the two listings share one loop and differ only in the enumeration call.
 * Blocks handed out come from new[], so callers release them with delete[], or with FreeEnum for a
 * listing. Deletion works by recursion, because a key has to be empty before it can go.
 */
#include "ondrel/app/sys_registry.h"

#include <cstring>
#include <new>
#include <string>

#include "ondrel/buffers/mem_buffer.h"

namespace ondrel {

namespace {

// An open key that closes itself.
class Key {
 public:
  // A null path opens the root itself, like an empty one. A failed open leaves the handle 0, which
  // the bool test reports and the destructor skips.
  Key(HKEY root, const char* path, REGSAM access) {
    if (RegOpenKeyEx(root, path ? path : "", 0, access, &key_) != ERROR_SUCCESS) key_ = 0;
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  // A copy would close the same handle a second time.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return key_ != 0; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = 0;
};

// "P\\Gone" and "One" give "P\\Gone\\One". An empty or null parent gives the name alone, because a
// path must not start with a backslash.
std::string joined(const char* parent, const char* name) {
  std::string p = parent ? parent : "";
  if (p.empty()) return name ? name : "";
  return p + "\\" + (name ? name : "");
}

}  // namespace

SysRegistry::~SysRegistry() = default;

bool SysRegistry::GetValue(HKEY root, const char* path, const char* name, unsigned long* value) {
  if (!value) return false;
  *value = 0;
  Key key(root, path, KEY_ALL_ACCESS);
  if (!key) return false;
  // The size goes in as the room available, 4 bytes, so a longer value fails the query. A text
  // short enough to fit is caught by the type check.
  DWORD type = 0, number = 0, size = sizeof number;
  if (RegQueryValueEx(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return false;
  *value = number;
  return true;
}

// Asks twice: first without a buffer for the length, then for the bytes. The type is compared
// last, so a value of another type still fills the block although the answer is false; a caller
// has to delete[] it in that case too.
bool SysRegistry::readValue(HKEY root, const char* path, const char* name, DWORD wanted, unsigned char** data,
                            unsigned long* size) {
  if (!data) return false;
  *data = nullptr;
  Key key(root, path, KEY_ALL_ACCESS);
  if (!key) return false;
  DWORD type = 0, length = 0;
  if (RegQueryValueEx(key.get(), name, nullptr, &type, nullptr, &length) != ERROR_SUCCESS) return false;
  // An empty value needs no block: the pointer stays null and the answer depends on the type
  // alone.
  if (length) {
    // One byte more, zero, so a text without its terminator still ends.
    *data = new (std::nothrow) unsigned char[length + 1]();
    if (!*data) return false;
    if (RegQueryValueEx(key.get(), name, nullptr, &type, *data, &length) != ERROR_SUCCESS) return false;
  }
  // The extra zero byte is not counted.
  if (size) *size = length;
  return type == wanted;
}

bool SysRegistry::GetValue(HKEY root, const char* path, const char* name, unsigned char** data, unsigned long* size) {
  return readValue(root, path, name, REG_BINARY, data, size);
}

bool SysRegistry::GetValue(HKEY root, const char* path, const char* name, char** text) {
  unsigned long size = 0;
  return readValue(root, path, name, REG_SZ, reinterpret_cast<unsigned char**>(text), &size);
}

bool SysRegistry::SetValue(HKEY root, const char* path, const char* name, unsigned long value) {
  Key key(root, path, KEY_ALL_ACCESS);
  // An unsigned long may be 8 bytes wide, while the value takes exactly 4; higher bits are dropped
  // here.
  const DWORD number = static_cast<DWORD>(value);
  return key && RegSetValueEx(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4) ==
                    ERROR_SUCCESS;
}

bool SysRegistry::SetValue(HKEY root, const char* path, const char* name, const unsigned char* data,
                           unsigned long size) {
  Key key(root, path, KEY_ALL_ACCESS);
  return key && RegSetValueEx(key.get(), name, 0, REG_BINARY, data, static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

bool SysRegistry::SetValue(HKEY root, const char* path, const char* name, const char* text) {
  Key key(root, path, KEY_ALL_ACCESS);
  // The terminator is stored too, so "word" takes 5 bytes.
  const DWORD size = text ? static_cast<DWORD>(std::strlen(text) + 1) : 0;
  return key && RegSetValueEx(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size) ==
                    ERROR_SUCCESS;
}

bool SysRegistry::enumerate(HKEY root, const char* path, bool keys, char** list) {
  if (!list) return false;
  *list = nullptr;
  Key key(root, path, KEY_READ);
  if (!key) return false;
  MemBuffer names;
  for (DWORD index = 0;; ++index) {
    char name[256];
    // Set anew in each round, since the call replaces the room with the length of the name,
    // terminator not counted. That length is what goes into the list.
    DWORD length = sizeof name;
    const LONG status = keys ? RegEnumKeyEx(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr)
                             : RegEnumValue(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || !names.AddBuffer(reinterpret_cast<unsigned char*>(name), length)) return false;
  }
  // Added even when there are no names, so an empty key gives a list of just the closing 0.
  if (!names.Add(0u)) return false;
  *list = new (std::nothrow) char[names.GetCursor()];
  if (!*list) return false;
  std::memcpy(*list, names.GetData(), names.GetCursor());
  return true;
}

bool SysRegistry::EnumKeys(HKEY root, const char* path, char** list) { return enumerate(root, path, true, list); }
bool SysRegistry::EnumValues(HKEY root, const char* path, char** list) { return enumerate(root, path, false, list); }

// Takes the address of the pointer to null it, so a second call does nothing.
void SysRegistry::FreeEnum(char** list) {
  if (!list) return;
  delete[] *list;
  *list = nullptr;
}

// The parent has to exist already. An existing key is opened instead of made, and that also
// answers true.
bool SysRegistry::CreateKey(HKEY root, const char* parent, const char* name) {
  Key base(root, parent, KEY_ALL_ACCESS);
  if (!base) return false;
  HKEY made = 0;
  DWORD disposition = 0;
  if (RegCreateKeyEx(base.get(), name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &made,
                     &disposition) != ERROR_SUCCESS)
    return false;
  RegCloseKey(made);
  return true;
}

// Existence is tested by opening, so a key that refuses this access counts as absent.
bool SysRegistry::KeyExists(HKEY root, const char* parent, const char* name) {
  Key key(root, joined(parent, name).c_str(), KEY_ENUMERATE_SUB_KEYS);
  return static_cast<bool>(key);
}

bool SysRegistry::DeleteKey(HKEY root, const char* parent, const char* name) {
  const std::string path = joined(parent, name);
  Key up(root, parent, DELETE | KEY_ENUMERATE_SUB_KEYS);
  Key key(root, path.c_str(), DELETE | KEY_ENUMERATE_SUB_KEYS);
  if (!up || !key) return false;
  // Index 0 is asked for in every round, because each deletion moves the next subkey to the front.
  // A subkey that cannot be deleted ends the loop with false; otherwise the same name would come
  // up forever.
  for (;;) {
    char sub[256];
    if (RegEnumKey(key.get(), 0, sub, sizeof sub) != ERROR_SUCCESS) return RegDeleteKey(up.get(), name) == ERROR_SUCCESS;
    if (!DeleteKey(root, path.c_str(), sub)) return false;
  }
}

}  // namespace ondrel
