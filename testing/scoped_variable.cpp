/*
 * Saves an environment variable on construction and puts the saved state back through the same
 * setter.
 */
#include "testing/scoped_variable.h"

#include <stdlib.h>

namespace testkit {

ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name) {
  // Copied, as a later setenv may overwrite what getenv points to.
  if (const char* now = getenv(name)) saved_ = now;
  Set(value);
}

ScopedVariable::~ScopedVariable() { Restore(); }

void ScopedVariable::Restore() { Set(saved_ ? saved_->c_str() : nullptr); }

void ScopedVariable::Set(const char* value) {
  if (value)
    setenv(name_.c_str(), value, 1);
  else
    unsetenv(name_.c_str());
}

}  // namespace testkit
