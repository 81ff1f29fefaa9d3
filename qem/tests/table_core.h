#pragma once
// The workspace's table core wired as the start-up wires it, for tests, fuzz targets and
// benchmarks that build a workspace without the program: the main table, the data-set manager
// and the exclusion sets with their receptor, subscribed on the hub the caller has made.
#include "qem/library/library_state.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/data_set_manager.h"
#include "qem/workspace/xcl_set_manager.h"
#include "qem/workspace/xsm_receptor.h"

namespace qemtest {

inline void WireTableCore(LibraryState& s) {
  s.centralData = new CentralData;
  s.centralData->AddRef();
  s.centralData->Subscribe(s.hub);
  s.dataSets = new DataSetManager;
  s.dataSets->AddRef();
  s.xclSets = new XclSetManager;
  s.xclSets->AddRef();
  s.xclReceptor = new XSMReceptor(s.xclSets);
  s.xclReceptor->AddRef();
  s.xclReceptor->Subscribe(s.hub);
}

}  // namespace qemtest
