#pragma once
// The choice of the sub-plots a multi-plot shows.
class MultiInfo;
class TModule;
class TWindow;

class SelectMultiDlg {
 public:
  // Holds a reference on the information while it lives.
  SelectMultiDlg(MultiInfo* info, TWindow* parent, TModule* module);
  ~SelectMultiDlg();
  SelectMultiDlg(const SelectMultiDlg&) = delete;
  SelectMultiDlg& operator=(const SelectMultiDlg&) = delete;
  int Execute();

 private:
  MultiInfo* info_;
  TWindow* parent_;
  TModule* module_;
};
