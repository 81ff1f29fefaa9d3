#pragma once
// The data table's view server (view 6).
// It serves its plot through the base until its own drawing and verbs are built.
#include "qem/qem_api.h"
#include "qem/views/view_server.h"

class QEM_API DataEditView : public ViewServer {
 public:
  explicit DataEditView(MvPlot* plot) : ViewServer(plot) {}
};
