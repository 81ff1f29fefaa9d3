#pragma once
// The library's language texts.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

// The language server's text of the number, owned by the server; null when there is none.
QEM_API const char* qemLangStr(ULONG number);
