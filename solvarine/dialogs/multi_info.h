#pragma once
// What the multi-plot selection shows of a plot: the available names, their mask and the
// selected list, written back to the plot by ChangeInfo.
#include "velmar/data/ref_class.h"

class MvNames;
class MvPlot;

class MultiInfo : public RefClass {
 public:
  explicit MultiInfo(MvPlot* plot) : plot_(plot) {}
  MvNames* GetAvailNames() const { return nullptr; }
  MvNames* GetSelectedNames() const { return nullptr; }
  unsigned long GetCurrentViewID() const { return 0; }
  void ChangeInfo() {}
  MvPlot* GetPlot() const { return plot_; }

 private:
  MvPlot* plot_;
};
