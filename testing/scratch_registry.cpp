/*
 * Swaps the registry file through an environment variable and reloads the registry after each
 * change of it.
 */
#include "testing/scratch_registry.h"

#include "platform/registry/registry.h"

namespace testkit {

ScratchRegistry::ScratchRegistry()
    : file_(folder_.Path() / "registry.dat"), variable_("MORVENHALE_REGISTRY", file_.c_str()) {
  platform::RegistryReload();
}

ScratchRegistry::~ScratchRegistry() {
  // Restored by hand, since the member's own destructor would run only after the reload.
  variable_.Restore();
  platform::RegistryReload();
}

}  // namespace testkit
