#pragma once
// The chosen-factor store of the selection-set manager: a count kept under a key text.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

QEM_API ULONG qemSSMGetBestI(const char* key);
QEM_API bool qemSSMSetBestI(const char* key, ULONG count);
