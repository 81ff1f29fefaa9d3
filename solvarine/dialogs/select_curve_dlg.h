#pragma once
// The curve selection dialog: which curves a line plot draws, and whether its curves are the
// table's columns or its rows. Each orientation's choices are written into a private copy of its
// trace map, which OK shares back into the view settings with the orientation shown.
#include <memory>

#include "platform/kernel/types.h"
#include "platform/owl/t_dialog.h"

class KeyStrokeListBox;
class MvNames;
class NVectorInt;
class ViewInfo;

class SelectCurveDlg : public TDialog {
 public:
  // Holds a reference on the view settings while it lives.
  SelectCurveDlg(ViewInfo* view, TWindow* parent, TModule* module);
  ~SelectCurveDlg() override;
  const char* GetClassName() override { return "SLV Select Curve Dlg"; }
  void SetupWindow() override;
  void CmOk() override;
  void CMShow();
  void CmAdd() { merge(true); }
  void CmRemove() { merge(false); }
  // The radio button clicked: 206 columns, 207 rows.
  void OrientSelected(int id);
  // The shown lists into the trace-map copy of their orientation: -p available, +p selected.
  void UpdateVIMapCopy();
  void CmHelp();

  // The integer after the last tab, -1 for a text without one.
  static int StringIndex(const char* text);

 private:
  // A map copy with the dialog's own tag on it.
  struct MapCopy {
    NVectorInt* map = nullptr;
    ULONG tag = 0;
  };
  struct Lists {
    MvNames* available = nullptr;
    MvNames* selected = nullptr;
  };
  void merge(bool adding);
  Lists& shown() { return lists_[rows_ ? 1 : 0]; }
  MapCopy& shownCopy() { return copies_[rows_ ? 1 : 0]; }

  ViewInfo* view_;
  bool rows_;
  MapCopy copies_[2];  // columns, rows
  Lists lists_[2];
  std::unique_ptr<KeyStrokeListBox> availList_, selectedList_;
};
