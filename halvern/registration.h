#pragma once
// Registering the servers of one installed version: finding its folder, then each library of the
// chosen set either writes its class entries from its own description or is handed to the tool.
#include "halvern/installations.h"

namespace halvern {

struct RegistrationResult {
  bool registered;  // false: the registration failed (the caller shows its box)
  bool toolFailed;  // a tool run failed and showed its own box
};

RegistrationResult RegisterVersion(const InstallationTables& tables, const char* keyText, int set, bool silent);

}  // namespace halvern
