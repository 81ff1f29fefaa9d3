/*
 * Points the configuration variable at the scratch folder, which is built first.
 */
#include "testing/scratch_config.h"

namespace testkit {

ScratchConfig::ScratchConfig() : variable_("MORVENHALE_CONFIG", folder_.Path().c_str()) {}

}  // namespace testkit
