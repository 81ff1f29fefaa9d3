#include "solvarine/resources/solvarine_resources.h"

#include "platform/owl/module.h"

// Each window and dialog that brings resources adds their registration here.
bool RegisterSolvarineResources(TModule* module) { return module != nullptr; }
