#pragma once
// The base of the view servers whose plot a separate drawing component draws (the line plot). A
// class of its own beside ViewServer; a plot knows which of the two it holds by its view id.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/memory/mv_object.h"

class DataType;
class MvDC;
class MvPlot;
class ViewVerbInfo;

class QEM_API ViewServerMS : public MvObject {
 public:
  explicit ViewServerMS(MvPlot* plot) : plot_(plot) {}
  virtual ~ViewServerMS() = default;
  ViewServerMS(const ViewServerMS&) = delete;
  ViewServerMS& operator=(const ViewServerMS&) = delete;

  MvPlot* GetVSPlot() const { return plot_; }
  void SetVSPlot(MvPlot* plot) { plot_ = plot; }
  virtual DataType* DoVerb(const char* verb, ViewVerbInfo* info);
  virtual const char* GetViewName() { return nullptr; }
  virtual void ShowOptionPlot(MvDC& dc);
  virtual void RestoreDefaultViewPrefs() {}

 private:
  MvPlot* plot_;
};
