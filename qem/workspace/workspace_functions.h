#pragma once
// The flat functions over the workspace: the change broadcast.
#include "qem/qem_api.h"
#include "qem/workspace/broadcast.h"

// Hands the verb and payload to the process's hub; 0, and nothing happens, when there is none.
// The caller keeps ownership of the payload.
QEM_API ULONG qemCBFBroadcast(BROADCAST_VERB verb, RefClass* payload);
