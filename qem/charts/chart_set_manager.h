#pragma once
// Every open chart, with a handle each and a chain from the newest to the oldest.
#include <vector>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/set_manager.h"

class DtObject;
class DtObjectEnum;
class MvChart;
class MvPlot;
class ViewVerbInfo;

constexpr ULONG kCloseAllMarked = 2;
constexpr ULONG kCloseAllCharts = 3;

class QEM_API ChartSetManager : public SetManager {
 public:
  ChartSetManager(UINT size = 10, UINT growth = 10);
  ~ChartSetManager() override;
  ChartSetManager(const ChartSetManager&) = delete;
  ChartSetManager& operator=(const ChartSetManager&) = delete;

  // A chart for the plot descriptor's node: a single plot, or a group with one sub-plot per plot
  // child. -1 when there is no such node or the chart's window could not be opened.
  INT CreateChart(ULONG windowHandle, ULONG plotHandle);
  // A chart around the plot, which the chart then owns.
  INT CreateChart(ULONG windowHandle, MvPlot* plot);
  void RemoveChart(INT handle);
  // Takes the closing chart out of the set without releasing it; true when it was there.
  bool DisconnectChart(INT handle);
  // Mode 3 (and 2: every chart carries the mark) posts WM_CLOSE to every chart, then lets the
  // pending messages run.
  void CloseAllCharts(ULONG mode);
  // True only when every chart answered.
  bool DoVerb(const char* verb, ViewVerbInfo* info);
  // Newest first; null without charts.
  DtObjectEnum* EnumerateCharts(DtObject* parent, ULONG mode);
  void AssignSerialNumbers() {}
  MvChart* Find(MvPlot* plot);
  MvChart* FindChart(HWND window);
  bool DoesChartExist(ULONG plotHandle);
  MvChart* GetChart(INT handle) const;
  // Newest first.
  std::vector<MvChart*> Charts() const;

 private:
  void unlink(INT handle);
  std::vector<INT> chain_;  // oldest first
};
