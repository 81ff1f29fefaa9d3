#pragma once
// One registry key whose typed values are kept as texts ("%d", "%u", "%.4f", "%.8lf", always in
// the C locale). A value read while missing answers the default and is written with it. The node
// holds no open key: each access opens it by root and path again.
#include <string>

#include "ondrel/app/sys_registry.h"
#include "ondrel/ondrel_api.h"

class MvName;

namespace ondrel {

class ONDREL_API RegNode {
 public:
  // Open when root\path exists or can be made.
  RegNode(HKEY root, const char* path);
  bool IsOpen() const { return open_; }

  // True when the node is open; a node that is not leaves the out value as it was.
  bool GetValue(const char* name, int* value, int defaultValue);
  bool GetValue(const char* name, unsigned int* value, unsigned int defaultValue);
  bool GetValue(const char* name, bool* value, bool defaultValue);
  bool GetValue(const char* name, float* value, float defaultValue);
  bool GetValue(const char* name, double* value, double defaultValue);
  bool GetValue(const char* name, MvName* value, const char* defaultValue);
  // A new text (delete[]) the caller frees.
  bool GetValue(const char* name, char** text, const char* defaultValue);

  bool SetValue(const char* name, int value);
  bool SetValue(const char* name, unsigned int value);
  bool SetValue(const char* name, bool value);
  bool SetValue(const char* name, float value);
  bool SetValue(const char* name, double value);
  bool SetValue(const char* name, const char* text);

  bool GetBuffer(const char* name, unsigned char** data, unsigned long* size);
  bool SetBuffer(const char* name, const unsigned char* data, unsigned long size);

 private:
  // The stored text, or the default written back; false when the node is not open.
  bool text(const char* name, const std::string& defaultText, std::string* out);

  SysRegistry registry_;
  bool open_ = false;
  HKEY root_;
  std::string path_;
};

}  // namespace ondrel
