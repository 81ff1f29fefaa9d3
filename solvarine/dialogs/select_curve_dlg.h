#pragma once
// The choice of the curves a line plot shows, on the plot's view settings.
class TModule;
class TWindow;
class ViewInfo;

class SelectCurveDlg {
 public:
  SelectCurveDlg(ViewInfo* view, TWindow* parent, TModule* module) : view_(view), parent_(parent), module_(module) {}
  int Execute();

 private:
  ViewInfo* view_;
  TWindow* parent_;
  TModule* module_;
};
