#pragma once
// The factor-selection view server (view 2).
// It serves its plot through the base until its own drawing and verbs are built.
#include "qem/qem_api.h"
#include "qem/views/view_server.h"

class QEM_API CompSelectionView : public ViewServer {
 public:
  explicit CompSelectionView(MvPlot* plot) : ViewServer(plot) {}
};
