/*
 * Builds the version and registry key texts, each from the one before: "5.0", then the application
 * name with it, then the key around both. The caller owns the returned text and must Shake it;
 * null means memory ran out.
 */
#include "qem/library/library_functions.h"
#include "velmar/data/text_string.h"
#include "velmar/errors/no_memory.h"

TextString* GetAppVersionNumber() { return new TextString("5.0"); }

TextString* GetAppVersion() {
  TextString* version = new TextString(qemAppName());
  if (NoMemoryFor(version, "GetAppVersion")) return nullptr;
  version->Append(' ');
  TextString* number = GetAppVersionNumber();
  if (NoMemoryFor(number, "GetAppVersion")) {
    // The half-built text has no other owner yet.
    version->Shake();
    return nullptr;
  }
  version->Append(*number);
  number->Shake();
  return version;
}

TextString* GetServerRegKey() {
  TextString* key = new TextString("Software\\Morvenhale");
  if (NoMemoryFor(key, "GetServerRegKey")) return nullptr;
  key->Append('\\');
  TextString* version = GetAppVersion();
  if (!version) {
    key->Shake();
    return nullptr;
  }
  key->Append(*version);
  version->Shake();
  key->Append("\\Servers");
  return key;
}
