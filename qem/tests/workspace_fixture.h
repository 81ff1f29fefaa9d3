#pragma once
// The library state with the workspace built: the main table, the data-set manager and the
// exclusion sets with their receptor, subscribed on the hub as the start-up does.
#include "qem/charts/plot_descriptor.h"
#include "qem/tests/qem_fixture.h"
#include "qem/tests/table_core.h"
#include "qem/workspace/datum.h"

namespace qemtest {

class WorkspaceFixture : public QemFixture {
 protected:
  void SetUp() override {
    QemFixture::SetUp();
    LibraryState& s = qemLibraryState();
    WireTableCore(s);
    s.forceSaveAs = false;
  }
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    clearPlotStack();
    s.xclReceptor->Release();
    s.xclReceptor = nullptr;
    s.xclSets->Release();
    s.xclSets = nullptr;
    s.dataSets->Release();
    s.dataSets = nullptr;
    s.centralData->Release();
    s.centralData = nullptr;
    s.forceSaveAs = false;
    QemFixture::TearDown();
  }
  // The plot-descriptor stack and the plot for update outlive a test otherwise.
  static void clearPlotStack() {
    LibraryState& s = qemLibraryState();
    while (s.plotStackCount) s.plotStack[--s.plotStackCount]->Release();
    delete[] s.plotStack;
    s.plotStack = nullptr;
    if (s.plotForUpdate) s.plotForUpdate->Release();
    s.plotForUpdate = nullptr;
  }
  CentralData* table() const { return qemLibraryState().centralData; }
  XclSetManager* sets() const { return qemLibraryState().xclSets; }
  DataSetManager* dataSets() const { return qemLibraryState().dataSets; }
};

}  // namespace qemtest
