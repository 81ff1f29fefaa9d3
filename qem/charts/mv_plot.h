#pragma once
// A plot in a chart: a single plot of one descriptor, or a group whose sub-plots each show one.
// It holds its descriptor's node, which keeps the descriptor alive while the chart is open.
#include <vector>

#include "grafon/drawing/mv_rect.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/data_type.h"

class DataType;
class Datum;
class DtObject;
class DtObjectEnum;
class ExcludeInfo;
class MenuItemInfo;
class MvNames;
class MvWindow;
class RibbonGadgetInfoBuf;
class ViewServer;
class ViewServerMS;
class ViewVerbInfo;
template <class T>
class Buffer;
class Mapping;
class MvName;
struct MvPointerEvent;
struct MvScrollEvent;
struct MvTextEvent;
class PlotDescriptor;
class RefClass;
class ViewInfo;
struct RPOINT;

enum MvPlotKind : ULONG { kPlotGroup = 1, kPlotSingle = 2 };

// A data object of type 20, so the object tree and the verbs can hand a plot on. Whoever creates
// a plot owns it and deletes it; the plot holds a reference on itself for that owner, so an
// answer that hands the plot on is never destroyed by the receiver's shake.
class QEM_API MvPlot : public DataType {
 public:
  MvPlot(MvPlotKind kind, Datum* plot, MvPlot* parent = nullptr);
  ~MvPlot() override;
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
  // The host and pane windows take the descriptor's title; then "ModifyPlotSettings" with no
  // record, whose answer is the result (1 when the view answers nothing).
  ULONG UpdateWindowTextFromPD();
  // The same (the name is not used), then "ModifyPlotSettings" again with the plot in the record.
  ULONG ForceTitle(MvName* name);
  // Where the plot lies in its pane.
  void SetRect(const _IRC& rect) { rect_ = rect; }
  const _IRC& GetRect() const { return rect_; }
  // The pane the plot draws into and the chart's frame; set in this plot and every sub-plot.
  void SetWindowHandle(HWND pane);
  void SetHostWindowHandle(HWND host);
  HWND GetWindowHandle() const { return pane_; }
  // The pane object, which sub-plots are handed as they are made.
  void SetParentWindow(MvWindow* window) { parentWindow_ = window; }
  MvWindow* GetParentWindow() const { return parentWindow_; }
  HWND GetHostWindowHandle() const { return host_; }
  // Without erasing, and only when the pane exists.
  void InvalidateARect(const _IRC& rect);
  void InvalidatePlotRect() { InvalidateARect(rect_); }
  // The whole plot rectangle.
  bool Invalidate() override {
    InvalidatePlotRect();
    return true;
  }

  // The descriptor: of the handle (GetMemberPlotDesc), this plot's node, a new copy for the
  // caller, the name of its exclusion set, and its view settings (a getter of both names).
  PlotDescriptor* GetMemberPlotDesc(ULONG handle) const;
  Datum* GetPlotDescDatum() const;
  PlotDescriptor* PDGenCopy() const;
  const char* GetXclName() const;
  bool IsExclusionPlot(ULONG handle) const;
  ViewInfo* SetPDViewInfo() const;
  ViewInfo* PDGetViewInfo() const { return SetPDViewInfo(); }
  // One object-tree entry per sub-plot, numbered from 1; null when there are none.
  DtObjectEnum* EnumerateSubPlotsInArray(DtObject* parent);
  // The axis limits of the plot's view; a plot without a view server leaves them and answers 0.
  ULONG GetLimits(RPOINT& lower, RPOINT& upper);
  ULONG SetLimits(RPOINT lower, RPOINT upper);

  // The view server, called by view id: the line plot's (view 1) is the component-drawn kind.
  // Deletes the current one and makes the one of the id; false when the factory made none.
  bool SetNewViewObject(ULONG viewID, ULONG viewClass);
  // Switches to another view kind with the class of the descriptor of the handle, stores the id
  // in that descriptor and sends "SetPlotData".
  bool ReplaceView(ULONG handle, ULONG viewID);
  // Refresh after the data changed; the kind of update is not used.
  ULONG UpdateView(ULONG updateType);
  // Answers "GetShowingPlot", "SetPlot", "SetFocus" and "EnableSubFocus" itself (exact compare)
  // and passes every other verb to the view server; null without one.
  DataType* DoVerb(const char* verb, ViewVerbInfo* info);
  MvPlot* GetShowingPlot();
  int SetSubFocus(MvPlot* plot);
  void EnableSubFocus();
  int SetSize(const _IRC& rect, int invalidate);
  // Events for the view server; 0 without one.
  int PointerEvt(MvPointerEvent& event);
  int TextEvt(MvTextEvent& event);
  int ScrollEvt(MvScrollEvent& event);
  ULONG GetViewID() const { return viewID_; }
  ULONG GetViewClass() const { return viewClass_; }
  ViewServer* GetViewObjectPtrForThisPlot() const { return server_; }
  ViewServerMS* GetViewObjectPtrMSForThisPlot() const { return serverMS_; }
  RibbonGadgetInfoBuf* VObjEnumRibbonGadgets(RibbonGadgetInfoBuf* buffer);
  Buffer<MenuItemInfo*>* VObjEnumMenuItems();
  MvNames* VObjGetPlotInfo();
  void VObjSetMvPlot(MvPlot* plot);
  void VObjDestroy();
  bool VObjCanDropOnto() const { return false; }
  // The chart that shows the plot goes back to its normal cursor mode (a view chose a tool of its
  // own, which ends an armed grab).
  void SetPlotCursorMode();
  // The host's ribbon and menu from the view server, and the active chart's icons from the plot
  // that shows.
  void UpdateRibbon();
  // Every view's resources live in the library's module.
  HINSTANCE GetViewServerModuleHInstance() const;
  // The server's icon names; null without a server.
  const char* GetViewServerModuleIconID();
  const char* GetViewServerModuleSmallIconID();

  // Initialisation over the descriptor node: the copy flag first puts a registered copy of the
  // whole tree in its place; the sub-plots follow the child nodes holding descriptors, in order.
  // False when the copy, the contents or the view's "SetPlotData" fail.
  bool Build(bool copy, bool keepValid);
  bool IsBuilt() const { return built_; }
  // A registered copy of the descriptor tree of the handle (kNoHandle: this plot's own); a
  // multiplot of matrix data is copied without its children. kNoHandle when it fails.
  ULONG CopyPlotDescTree(ULONG handle);
  // A sub-plot for a dropped node; a matrix or a result gives the first descriptor below it.
  MvPlot* AddSubPlot(ULONG handle);
  // A cell of a multiplot: its contents are kept valid as they are.
  MvPlot* AddSubPlot_forMP(Datum* datum);

  // Depth first, each parent before its children; appended to what the list holds.
  std::vector<MvPlot*>& GetAllSubPlots(std::vector<MvPlot*>& plots) const;
  // The plot whose sub-plots hold the given one, and its index there; null (index untouched)
  // when none below this one does.
  MvPlot* FindParent(const MvPlot* plot, ULONG& index);
  // Replaces an entry, deleting the one it held; false for an index out of range.
  bool SetSubPlot(ULONG index, MvPlot* plot);
  void FreeAllSubPlots();

 private:
  MvPlotKind kind_;
  Datum* datum_;
  MvPlot* parent_;
  std::vector<MvPlot*> subPlots_;
  _IRC rect_{0, 0, 0, 0};
  HWND pane_ = 0;
  HWND host_ = 0;
  MvWindow* parentWindow_ = nullptr;
  ViewServer* server_ = nullptr;
  ViewServerMS* serverMS_ = nullptr;
  ULONG viewID_ = 0;
  ULONG viewClass_ = 0;
  bool built_ = false;
};
