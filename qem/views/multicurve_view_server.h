#pragma once
// The line plot's view server (view 1), drawn by the plot component.
// It serves its plot through the base until its own drawing and verbs are built.
#include "qem/qem_api.h"
#include "qem/views/view_server_ms.h"

class QEM_API MulticurveViewServer : public ViewServerMS {
 public:
  explicit MulticurveViewServer(MvPlot* plot) : ViewServerMS(plot) {}
};
