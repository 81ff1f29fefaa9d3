#pragma once
// What a multiplot or a factor-selection plot shows, read out of the plot's view settings for the
// multi-plot selection dialog and written back when it closes with OK. The available names carry
// their own index after a tab ("#%i:%s\t%i"); while the dialog works they are addressed from 0.
#include "platform/kernel/types.h"
#include "velmar/data/ref_class.h"

class DataBitmap;
class MvNames;
class MvPlot;
class ViewInfo;

class MultiInfo : public RefClass {
 public:
  explicit MultiInfo(MvPlot* plot);
  ~MultiInfo() override;
  MultiInfo(const MultiInfo&) = delete;
  MultiInfo& operator=(const MultiInfo&) = delete;

  // The available names, the mask (a set bit: not shown) and an empty selected list; false
  // without view settings or names.
  bool SetDataMembersForDlg();
  MvNames* GetAvailNames() const { return avail_; }
  DataBitmap* GetAvailMask() const { return mask_; }
  MvNames* GetSelectedNames() const { return selected_; }
  ULONG GetCurrentViewID() const;
  // The selected names become what the plot shows; then FreeData.
  bool ChangeInfo();
  // Tags off and the base back on the available names; names, mask and selected list released.
  void FreeData();
  // Whether ChangeInfo negated a showable-subplot entry.
  bool Changed() const { return changed_; }

 private:
  void readMask();

  MvPlot* plot_;
  ULONG xclHandle_;
  ViewInfo* view_ = nullptr;
  MvNames* avail_ = nullptr;
  ULONG availBase_ = 0;
  MvNames* selected_ = nullptr;
  DataBitmap* mask_ = nullptr;
  bool changed_ = false;
};
