#pragma once
// An environment variable set (or unset, for a null value) while it lives; the value it had, or
// its absence, comes back when it goes.
#include <optional>
#include <string>

namespace testkit {

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

  // A new value while it lives; null unsets it.
  void Set(const char* value);
  // The value from before, now rather than at the end.
  void Restore();

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace testkit
