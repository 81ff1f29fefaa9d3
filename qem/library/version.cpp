#include "qem/library/library_functions.h"
#include "velmar/data/text_string.h"

TextString* GetAppVersionNumber() { return new TextString("5.0"); }

TextString* GetAppVersion() {
  TextString* version = new TextString(qemAppName());
  version->Append(' ');
  TextString* number = GetAppVersionNumber();
  version->Append(*number);
  number->Shake();
  return version;
}

TextString* GetServerRegKey() {
  TextString* key = new TextString("Software\\Morvenhale");
  key->Append('\\');
  TextString* version = GetAppVersion();
  key->Append(*version);
  version->Shake();
  key->Append("\\Servers");
  return key;
}
