#pragma once
// A plot in a chart: a single plot of one descriptor, or a group whose sub-plots each show one.
// It holds its descriptor's node, which keeps the descriptor alive while the chart is open.
#include <vector>

#include "grafon/drawing/mv_rect.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/memory/mv_object.h"

class Datum;
class ExcludeInfo;
class Mapping;
class MvName;
class PlotDescriptor;
class RefClass;
struct RPOINT;

enum MvPlotKind : ULONG { kPlotGroup = 1, kPlotSingle = 2 };

class QEM_API MvPlot : public MvObject {
 public:
  MvPlot(MvPlotKind kind, Datum* plot, MvPlot* parent = nullptr);
  ~MvPlot();
  MvPlot(const MvPlot&) = delete;
  MvPlot& operator=(const MvPlot&) = delete;

  MvPlotKind GetKind() const { return kind_; }
  Datum* GetPlotDatum() const { return datum_; }
  ULONG GetPlotHandle() const;
  PlotDescriptor* GetPlotDescriptor() const;
  MvPlot* GetParent() const { return parent_; }
  void SetParent(MvPlot* parent) { parent_ = parent; }
  ULONG NumSubPlots() const { return static_cast<ULONG>(subPlots_.size()); }
  MvPlot* GetSubPlot(ULONG i) const { return i < subPlots_.size() ? subPlots_[i] : nullptr; }
  // The plot takes ownership of the sub-plot.
  void AddSubPlot(MvPlot* plot);
  // Takes the sub-plot out without destroying it; false when it is not a direct sub-plot.
  bool DetachSubPlot(MvPlot* plot);
  // Whether the plot is this one or lies somewhere below it.
  bool Contains(const MvPlot* plot) const;
  // A single plot, or a group that holds one at any depth.
  bool HoldsSinglePlot() const;

  // The node of the descriptor tree it shows, with one reference for the caller.
  Datum* GeneratePlotDescTree();
  // A new title with one reference for the caller, or null.
  MvName* GenPlotWindowTitle();
  ULONG UpdateMap(ULONG verb, Mapping* map);
  ULONG RenameExclusion(ExcludeInfo* info);
  ULONG UpdateWindowTextFromPD();
  // The title comes from the descriptor again (the name is not used).
  ULONG ForceTitle(MvName* name);
  // Where the plot lies in its pane.
  void SetRect(const _IRC& rect) { rect_ = rect; }
  const _IRC& GetRect() const { return rect_; }
  // The axis limits of the plot's view; a plot without a view server leaves them and answers 0.
  ULONG GetLimits(RPOINT& lower, RPOINT& upper);
  ULONG SetLimits(RPOINT lower, RPOINT upper);

 private:
  MvPlotKind kind_;
  Datum* datum_;
  MvPlot* parent_;
  std::vector<MvPlot*> subPlots_;
  _IRC rect_{0, 0, 0, 0};
};
