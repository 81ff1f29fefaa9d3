/*
 * Writes a component class's two registry entries, the title and the library path, and returns a
 * step code for the outcome. RegisterClassEntry turns the class id into text, then hands both
 * writes to one helper that creates a key, sets the default value of a sub-key and closes the key
 * again. No state is kept between calls.
 */
#include "ondrel/app/class_registration.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ondrel/buffers/probes.h"
#include "platform/registry/registry.h"

namespace ondrel {

namespace {

// Sets the default value of root\parent\sub to the text.
int setDefault(const char* parent, const char* sub, const char* text) {
  HKEY key = 0;
  if (RegCreateKey(HKEY_CLASSES_ROOT, parent, &key) != ERROR_SUCCESS) return kKeyNotCreated;
  const std::string t = text ? text : "";
  int step = RegSetValue(key, sub, REG_SZ, t.c_str(), static_cast<DWORD>(t.size())) == ERROR_SUCCESS
                 ? kRegistered
                 : kValueNotSet;
  // A close failure is reported only when the value was written, so it cannot hide an earlier
  // kValueNotSet.
  if (RegCloseKey(key) != ERROR_SUCCESS && step == kRegistered) step = kKeyNotClosed;
  return step;
}

}  // namespace

// The digits take 8+4+4+16 = 32 characters, the hyphens 4 and the braces 2; the terminator fills
// the 39th place.
void ClassIdText(const GUID& id, char (&text)[39]) {
  std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02hX%02hX-%02hX%02hX%02hX%02hX%02hX%02hX}",
                static_cast<unsigned long>(static_cast<uint32_t>(id.Data1)), id.Data2, id.Data3,
                static_cast<unsigned short>(id.Data4[0]), static_cast<unsigned short>(id.Data4[1]),
                static_cast<unsigned short>(id.Data4[2]), static_cast<unsigned short>(id.Data4[3]),
                static_cast<unsigned short>(id.Data4[4]), static_cast<unsigned short>(id.Data4[5]),
                static_cast<unsigned short>(id.Data4[6]), static_cast<unsigned short>(id.Data4[7]));
}

int RegisterClassEntry(const GUID& clsid, const char* title, const char* folder, const char* file) {
  char id[39];
  ClassIdText(clsid, id);
  const std::string key = std::string("CLSID\\") + id;
  int step = setDefault("CLSID", id, title);
  AppendProbe("Registering: %s\\%s (CLSID:%s)\n", folder ? folder : "", file ? file : "", key.c_str());
  const std::string path = std::string(folder ? folder : "") + "\\" + (file ? file : "");
  // The path is written even when the title failed; if both fail, the title's code is returned.
  const int server = setDefault(key.c_str(), "InprocServer32", path.c_str());
  if (step == kRegistered) step = server;
  if (step != kRegistered) AppendProbe("Registration step failed with code %d: %s\n", step, key.c_str());
  return step;
}

}  // namespace ondrel
