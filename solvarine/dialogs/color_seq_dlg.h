#pragma once
// Edits a list of colours shown as swatches: the current list on the left for reference, the new
// list on the right, which Add, Delete, a double click and Default change. The new list is the
// result, valid while the dialog lives; Changed tells whether it closed with OK.
#include <memory>
#include <vector>

#include "platform/owl/list_box.h"
#include "platform/owl/t_dialog.h"
#include "platform/user/dialog_template.h"
#include "shared/held_record.h"

class NVectorUInt;

constexpr char kColorSequenceTemplate[] = "COLOR_SEQUENCE_DLG";

class ColorSeqDlg : public TDialog {
 public:
  ColorSeqDlg(NVectorUInt* current, NVectorUInt* def, TWindow* parent, TModule* module = nullptr);
  ~ColorSeqDlg() override;
  const char* GetClassName() override { return "ColorSequence Dlg"; }
  void SetupWindow() override;
  void CmOk() override;
  void CmCancel() override;
  void CmHelp();

  void EvDrawItem(DRAWITEMSTRUCT& item);
  void EvMeasureItem(MEASUREITEMSTRUCT& item);
  void CmNewListDoubleClick();
  void CmDefaultButtonClick();
  void CmAddButtonClick();
  void CmDeleteButtonClick();

  // The new list; the caller tags it to keep it beyond the dialog.
  NVectorUInt* GetColorSequence();
  bool Changed() const { return changed_; }

 private:
  void fill(TListBox& list, size_t count);
  void refillNew() { fill(*newList_, fresh_.size()); }
  // Runs the colour chooser from the colour; true with the colour chosen.
  bool choose(unsigned& colour);

  HeldRecord current_, default_, result_;
  std::vector<unsigned> fresh_;
  unsigned lastColour_ = 0;
  unsigned custom_[16] = {};
  bool changed_ = false;
  std::unique_ptr<TListBox> currentList_, newList_;
};

// Labels 107 and 106, owner-drawn lists 101 and 102, buttons 103 to 105, OK, Cancel, Help 9.
DialogTemplate ColorSequenceTemplate();
