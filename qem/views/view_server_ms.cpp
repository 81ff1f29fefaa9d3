#include "qem/views/view_server_ms.h"

DataType* ViewServerMS::DoVerb(const char*, ViewVerbInfo*) { return nullptr; }

void ViewServerMS::ShowOptionPlot(MvDC&) {}
