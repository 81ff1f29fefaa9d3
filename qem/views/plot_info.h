#pragma once
// What a view offers a new plot: its view id and kind, settings, exclusion set and how the object
// tree shows it.
#include <string>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/views/view_info.h"

class QEM_API PlotInfo : public RefClass {
 public:
  PlotInfo(ULONG viewID, ULONG kind, ViewInfo* view, ULONG xclHandle);
  ~PlotInfo() override;
  PlotInfo(const PlotInfo&) = delete;
  PlotInfo& operator=(const PlotInfo&) = delete;
  ULONG GetViewID() const { return viewID_; }
  ULONG GetKind() const { return kind_; }
  ViewInfo* GetViewInfo() const { return view_; }
  ULONG GetExclude() const { return xclHandle_; }
  const char* GetDisplayName() const { return displayName_.c_str(); }
  const char* GetBitmapID() const { return bitmapID_.empty() ? nullptr : bitmapID_.c_str(); }
  void SetDisplayName(const char* text) { displayName_ = text ? text : ""; }
  void SetBitmapID(const char* text) { bitmapID_ = text ? text : ""; }
  // What the object tree shows: the display name and the bitmap name ("OM_MATRIX", ...).
  void SetOMDisplay(const char* name, const char* bitmap) {
    SetDisplayName(name);
    SetBitmapID(bitmap);
  }

 private:
  ULONG viewID_;
  ULONG kind_;
  ViewInfo* view_;
  ULONG xclHandle_;
  std::string displayName_;
  std::string bitmapID_;
};
