#pragma once
// Every open chart, with a handle each, a chain of recent charts from the newest to the oldest,
// and serial numbers for charts that show the same title.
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

  // A chart for the plot descriptor; -1 when its plot could not be built.
  INT CreateChart(ULONG windowHandle, ULONG plotHandle);
  // A chart around the plot's descriptor; -1 as above.
  INT CreateChart(ULONG windowHandle, MvPlot* plot);
  void RemoveChart(INT handle);
  // Takes the closing chart out of the set without releasing it; true when it was there.
  bool DisconnectChart(INT handle);
  // Mode 3 posts WM_CLOSE to every chart, mode 2 to the marked ones; then the pending messages run.
  void CloseAllCharts(ULONG mode);
  // True only when every chart answered.
  bool DoVerb(const char* verb, ViewVerbInfo* info);
  // Newest first; null without charts.
  DtObjectEnum* EnumerateCharts(DtObject* parent, ULONG mode);
  void AssignSerialNumbers();
  MvChart* LIFO_Begin(bool save);
  MvChart* LIFO_Next();
  void LIFO_End();
  // The chart of the frame window, of the pane window, of the plot (anywhere in its tree).
  MvChart* Find(HWND window);
  MvChart* FindChart(HWND window);
  MvChart* Find(MvPlot* plot);
  bool DoesChartExist(ULONG plotHandle);
  void SetActiveChart(INT handle) { active_ = handle; }
  MvChart* GetActiveChart() const { return GetChart(active_); }
  MvChart* GetChart(INT handle) const;
  MvChart* Get(INT handle) const { return GetChart(handle); }
  MvChart* Begin() { return chartOf(SetManager::Begin()); }
  MvChart* Next() { return chartOf(SetManager::Next()); }
  // Newest first.
  std::vector<MvChart*> Charts() const;

 private:
  static MvChart* chartOf(Element* e);
  INT add(MvChart* chart);
  void link(MvChart* chart);
  void unlink(MvChart* chart);
  std::vector<MvChart*> inSetOrder() const;
  static void number(const std::vector<MvChart*>& charts);

  INT active_ = -1;
  INT newest_ = -1;
  INT cursor_ = -1;
};
