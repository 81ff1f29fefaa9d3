#pragma once
// The framework's preparation of the component runtime for the calling thread.
#include "platform/kernel/types.h"
#include "platform/mfc/mfc_api.h"

// True when the runtime is ready; a second call on the thread answers true as well.
MFC_API BOOL AfxOleInit();
