#pragma once
// The multi-plot selection dialog: which items a multiplot (view 3) or a factor-selection plot
// (view 2) shows, moved between an "Available" and a "Selected" list that both keep the order of
// the names. The template serves the curve selection dialog too.
#include <memory>
#include <vector>

#include "platform/kernel/types.h"
#include "platform/owl/t_dialog.h"

class KeyStrokeListBox;
class MultiInfo;

constexpr const char* kSelectMultiDlgTemplate = "SELECTMULTI_DLG";

class SelectMultiDlg : public TDialog {
 public:
  // Holds a reference on the info while it lives.
  SelectMultiDlg(MultiInfo* info, TWindow* parent, TModule* module);
  ~SelectMultiDlg() override;
  const char* GetClassName() override { return "SLV Select Multi Plot Dlg"; }
  void SetupWindow() override;
  void CmOk() override;
  void CMShow();
  void CmAdd() { move(*availList_, false); }
  void CmRemove() { move(*selectedList_, true); }
  void CmHelp();

  // The integer after the first tab, -1 for a text without one.
  static int GetStringIndex(const char* text);

 private:
  // Every highlighted line of the list changes its flag to the value.
  void move(KeyStrokeListBox& from, bool available);

  MultiInfo* info_;
  std::vector<bool> available_;
  std::unique_ptr<KeyStrokeListBox> availList_, selectedList_;
};

// The two lists: extended selection, unsorted, the one tab stop far right so the index after the
// tab stays out of view; the orientation group and its radio buttons are there for the curves.
bool RegisterSelectMultiDlgTemplate(HINSTANCE module);
// Both lists of either dialog take the one tab stop.
void SetSelectionListTabStop(KeyStrokeListBox& list);
