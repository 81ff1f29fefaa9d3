#pragma once
// Stateless registry operations by root key, key path and value name. Every operation opens its
// key and closes it before returning; any failure of the registry answers false.
#include "ondrel/ondrel_api.h"
#include "platform/registry/registry.h"

namespace ondrel {

class ONDREL_API SysRegistry {
 public:
  SysRegistry() = default;
  virtual ~SysRegistry();

  // A 32-bit number value (0 first, so a value of another type reads as 0).
  bool GetValue(HKEY root, const char* path, const char* name, unsigned long* value);
  // A new block (delete[]) with the value's bytes, null for an empty value; the block is the
  // caller's whatever the answer, which is true only for REG_BINARY (or REG_SZ for the text).
  bool GetValue(HKEY root, const char* path, const char* name, unsigned char** data, unsigned long* size);
  bool GetValue(HKEY root, const char* path, const char* name, char** text);

  bool SetValue(HKEY root, const char* path, const char* name, unsigned long value);
  bool SetValue(HKEY root, const char* path, const char* name, const unsigned char* data, unsigned long size);
  // A null text is an empty REG_SZ of length 0.
  bool SetValue(HKEY root, const char* path, const char* name, const char* text);

  // The names as a list of (32-bit length, bytes) ended by a 32-bit 0, released with FreeEnum.
  bool EnumKeys(HKEY root, const char* path, char** list);
  bool EnumValues(HKEY root, const char* path, char** list);
  static void FreeEnum(char** list);

  bool CreateKey(HKEY root, const char* parent, const char* name);
  bool KeyExists(HKEY root, const char* parent, const char* name);
  // The key with everything under it.
  bool DeleteKey(HKEY root, const char* parent, const char* name);
  bool Test() { return true; }

 private:
  bool readValue(HKEY root, const char* path, const char* name, DWORD wanted, unsigned char** data,
                 unsigned long* size);
  bool enumerate(HKEY root, const char* path, bool keys, char** list);
};

}  // namespace ondrel
