#include "qem/views/view_server.h"

DataType* ViewServer::DoVerb(const char*, ViewVerbInfo*) { return nullptr; }

void ViewServer::ShowOptionPlot(MvDC&) {}
