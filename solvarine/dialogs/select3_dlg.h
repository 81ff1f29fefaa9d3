#pragma once
// The choice of the plot's X, Y and (in 3-D) Z axes among the column names. axes holds the three
// indexes in, and on OK the chosen ones out.
class MvNames;
class TModule;
class TWindow;

class Select3Dlg {
 public:
  Select3Dlg(MvNames* names, int* axes, bool threeD, TWindow* parent, TModule* module)
      : names_(names), axes_(axes), threeD_(threeD), parent_(parent), module_(module) {}
  int Execute();

 private:
  MvNames* names_;
  int* axes_;
  bool threeD_;
  TWindow* parent_;
  TModule* module_;
};
