#pragma once
// The limits of the shown plot, read, edited, preserved and applied.
class TModule;
class TWindow;

class PlotLimitsDlg {
 public:
  PlotLimitsDlg(TWindow* parent, TModule* module) : parent_(parent), module_(module) {}
  int Execute();

 private:
  TWindow* parent_;
  TModule* module_;
};
