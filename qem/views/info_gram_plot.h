#pragma once
// The notes view server (view 8).
// It serves its plot through the base until its own drawing and verbs are built.
#include "qem/qem_api.h"
#include "qem/views/view_server.h"

class QEM_API InfoGramPlot : public ViewServer {
 public:
  explicit InfoGramPlot(MvPlot* plot) : ViewServer(plot) {}
};
