#pragma once
// What a plot builder announces of a new plot: its view id and view class, settings, exclusion
// set, how the object tree shows it, and the selection, invalidation, reference-line, info and
// sample-map objects that go with its data. Every object is counted; none is archived.
#include <memory>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/views/view_info.h"
#include "velmar/data/ref_class.h"

class InvID;
class MvName;
class RefLineTable;
class Vector;

class QEM_API PlotInfo : public RefClass {
 public:
  // All names and ids start null.
  PlotInfo(ULONG viewID, ULONG viewClass, ViewInfo* view, ULONG xclHandle);
  ~PlotInfo() override;
  PlotInfo(const PlotInfo&) = delete;
  PlotInfo& operator=(const PlotInfo&) = delete;

  // New names of the texts; a null text gives none.
  void SetOMDisplay(const char* displayName, const char* bitmapID);
  // The table is shared with whoever else holds it.
  void SetHDtmInfo(MvName* selectID, InvID* invalidID, std::shared_ptr<RefLineTable> refLines, MvName* infoID,
                   Vector* sampleMap);

  ULONG GetViewID() const { return viewID_; }
  ULONG GetViewClass() const { return viewClass_; }
  ViewInfo* GetViewInfo() const { return view_; }
  ULONG GetXclHandle() const { return xclHandle_; }
  MvName* GetOMDisplayName() const { return displayName_; }
  MvName* GetBitMapID() const { return bitmapID_; }
  MvName* GetSelectID() const { return selectID_; }
  InvID* GetInvalidID() const { return invalidID_; }
  RefLineTable* GetRefLineTable() const { return refLines_.get(); }
  const std::shared_ptr<RefLineTable>& RefLines() const { return refLines_; }
  MvName* GetInfoID() const { return infoID_; }
  Vector* GetSampleMap() const { return sampleMap_; }

 private:
  ULONG viewID_;
  ULONG viewClass_;
  ViewInfo* view_;
  ULONG xclHandle_;
  MvName* displayName_ = nullptr;
  MvName* bitmapID_ = nullptr;
  MvName* selectID_ = nullptr;
  MvName* infoID_ = nullptr;
  InvID* invalidID_ = nullptr;
  std::shared_ptr<RefLineTable> refLines_;
  Vector* sampleMap_ = nullptr;
};
