#include "qem/models/model_set_manager.h"

void ModelSetManager::UpdateModelNames(ULONG) {}
