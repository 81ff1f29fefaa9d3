#pragma once
// The base of the view servers that draw a plot themselves (every view kind but the line plot).
// A view turns a verb into its own command; the base answers nothing and draws nothing.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/memory/mv_object.h"

class DataType;
class MvDC;
class MvPlot;
class ViewVerbInfo;

class QEM_API ViewServer : public MvObject {
 public:
  explicit ViewServer(MvPlot* plot) : plot_(plot) {}
  virtual ~ViewServer() = default;
  ViewServer(const ViewServer&) = delete;
  ViewServer& operator=(const ViewServer&) = delete;

  MvPlot* GetVSPlot() const { return plot_; }
  void SetVSPlot(MvPlot* plot) { plot_ = plot; }
  // The view's answer to the verb (a data object, or null).
  virtual DataType* DoVerb(const char* verb, ViewVerbInfo* info);
  virtual const char* GetViewName() { return nullptr; }
  // The sample picture of the preferences dialog.
  virtual void ShowOptionPlot(MvDC& dc);
  virtual void RestoreDefaultViewPrefs() {}

 private:
  MvPlot* plot_;
};
