#pragma once
// What a plot shows: the node its data comes from, its exclusion set, its view settings and how
// the object tree and its window title name it.
#include <string>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/data_type.h"

class Expression;
class InvID;
class MvName;
class RefLineTable;
class Vector;
class ViewInfo;

class QEM_API PlotDescriptor : public DataType {
 public:
  explicit PlotDescriptor(ULONG xclHandle);
  ~PlotDescriptor() override;
  PlotDescriptor(const PlotDescriptor&) = delete;
  PlotDescriptor& operator=(const PlotDescriptor&) = delete;

  void SetDisplayName(const char* text) { displayName_ = text ? text : ""; }
  const char* GetDisplayName() const { return displayName_.c_str(); }
  void SetBitmapID(const char* text) { bitmapID_ = text ? text : ""; }
  const char* GetBitmapID() const { return bitmapID_.empty() ? nullptr : bitmapID_.c_str(); }
  void SetViewID(ULONG id) { viewID_ = id; }
  ULONG GetViewID() const { return viewID_; }
  void SetViewInfo(ViewInfo* view);
  ViewInfo* GetViewInfo() const { return view_; }
  void SetUserChartTitle(const char* text) { userTitle_ = text ? text : ""; }
  void SetDataHandle(ULONG handle) { dataHandle_ = handle; }
  ULONG GetDataHandle() const { return dataHandle_; }
  ULONG GetExclude() const { return xclHandle_; }
  // A user chart draws no data of its own.
  void SetDataless(bool dataless) { dataless_ = dataless; }
  bool isDataless() const { return dataless_; }
  void SetInvalidationID(ULONG type, InvID* id);
  InvID* GetInvalidationID(ULONG type) const { return type < 2 ? invalidation_[type] : nullptr; }
  // Parts that are null stay as they were; each is cut to 127 characters.
  void SetNameParts(const char* first, const char* second, const char* third);
  const char* GetNamePart(ULONG n) const { return n < 3 ? nameParts_[n].c_str() : nullptr; }
  // Types 0 and 1 name the first two axes; any other the third.
  void SetSelectionID(const char* name, ULONG type);
  MvName* GetSelectionID(ULONG type) const { return type < 3 ? selection_[type] : nullptr; }
  void SetInfoBoxID(MvName* id);
  MvName* GetInfoBoxID() const { return infoBox_; }
  void SetPDExpression(Expression* expression);
  Expression* GetPDExpression() const { return expression_; }
  // The descriptor owns the table it is given.
  void SetRefLines(RefLineTable* lines);
  RefLineTable* GetRefLines() const { return refLines_; }
  void SetSampleMap(Vector* map);
  Vector* GetSampleMap() const { return sampleMap_; }
  // True when the data node gives data.
  bool ValidateContents();
  // The data node computes its data again on the next request.
  void InvalidateContents();
  // A new title with one reference for the caller; null when the exclusion set is gone.
  MvName* GenPlotWindowTitle();

 private:
  ULONG xclHandle_;
  ULONG dataHandle_;
  ULONG viewID_;
  bool dataless_;
  ViewInfo* view_;
  InvID* invalidation_[2];
  MvName* selection_[3];
  MvName* infoBox_;
  Expression* expression_;
  RefLineTable* refLines_;
  Vector* sampleMap_;
  std::string nameParts_[3];
  std::string displayName_;
  std::string bitmapID_;
  std::string userTitle_;
};
