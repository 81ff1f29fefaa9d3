// A module with its own copy of the component-access sources, as the second-framework
// libraries have: it shares the data store with velmar only through the heap table.
#include "velmar/com/com_access.h"

extern "C" void* svcopy_get(const GUID* iid) { return GetSvInterface(*iid); }
extern "C" ULONG svcopy_release() { return ReleaseSvInterface(); }
