#pragma once
// What a plot shows: the node its data comes from, its exclusion set, its view settings, how its
// data is computed, how the object tree and its window title name it, and which selections and
// invalidations concern it. Every object it points to is counted; it archives nothing of its own.
#include <memory>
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

// The fields hold 127 characters and a terminator; longer texts are cut there.
constexpr size_t kPlotNameChars = 127;

class QEM_API PlotDescriptor : public DataType {
 public:
  explicit PlotDescriptor(ULONG xclHandle);
  // For a copied plot tree: a new ViewInfo copied from the other's, shared selection and info
  // ids, sample map, expression and reference lines, new invalidation ids with the other's names
  // and handle; no display name and no bitmap id.
  explicit PlotDescriptor(PlotDescriptor& other);
  ~PlotDescriptor() override;
  PlotDescriptor& operator=(const PlotDescriptor&) = delete;

  void SetPlotDisplayName(const char* text);
  MvName* GetPlotDisplayName() const { return displayName_; }
  // The display name's text, "" when there is none.
  const char* GetDisplayName() const;
  // Null text: no bitmap id.
  void SetBitmapID(const char* text);
  // Null when there is none.
  const char* GetBitmapID() const;
  void SetViewID(ULONG id) { viewID_ = id; }
  ULONG GetViewID() const { return viewID_; }
  void SetViewInfo(ViewInfo* view);
  ViewInfo* GetViewInfo() const { return view_; }
  // The class of the ViewInfo; 0 without one.
  ULONG GetViewClass() const;
  void SetExclude(ULONG xclHandle) { xclHandle_ = xclHandle; }
  ULONG GetExclude() const { return xclHandle_; }
  void SetDataHandle(ULONG handle) { dataHandle_ = handle; }
  ULONG GetDataHandle() const { return dataHandle_; }
  // A user chart: no exclusion set, a multiplot array and no data of its own.
  bool isDataless() const;

  // Parts that are null stay as they were.
  void SetNameParts(const char* first, const char* second, const char* third);
  // n = 0, 1, 2: name part 1, 2, 3.
  const char* GetNamePart(ULONG n) const;
  void SetUserChartTitle(const char* text);
  const char* GetUserChartTitle() const { return userTitle_; }
  const char* GetResultName() const { return resultName_; }

  // Types 0 and 1 name the first two slots; any other the third.
  void SetSelectionID(MvName* name, ULONG type);
  void SetSelectionID(const char* name, ULONG type);
  // Types 0, 1 and 2; null for any other.
  MvName* GetSelectionID(ULONG type) const;
  // One slot for type 0, one for every other type.
  void SetInvalidateID(InvID* id, ULONG type);
  InvID* GetInvalidateID(ULONG type) const;
  // After a plot tree is copied: the ids naming the old node name the new one.
  void UpdateInvalidateID(ULONG oldHandle, ULONG newHandle);
  void SetInfoBoxID(MvName* id);
  MvName* GetInfoBoxID() const { return infoBox_; }
  void SetPDExpression(Expression* expression);
  Expression* GetPDExpression() const { return expression_; }
  // The descriptor takes the table over; copies of it share it.
  void SetRefLines(RefLineTable* lines);
  RefLineTable* GetRefLines() const { return refLines_.get(); }
  void SetSampleMap(Vector* map);
  Vector* GetSampleMap() const { return sampleMap_; }

  // Computes the plot data through the algorithm's result verb when it is stale; false when that
  // yields nothing.
  bool ValidateContents();
  bool areContentsValid() const { return contentsValid_ != 0; }
  void InvalidateContents() { contentsValid_ = 0; }
  ULONG GetAlgResRootNameRef() const { return 0; }
  // The top ancestor of the data node; -1 for a user chart or without data.
  ULONG GetPlotDataDatumRootHandle() const;

  // A new title with one reference for the caller; null when it cannot be built.
  MvName* GenPlotWindowTitle();
  // Both titles equal; false when the other's is null.
  bool isCongruent(PlotDescriptor* other);

 private:
  // False when no title can be built.
  bool titleText(std::string& out);
  bool evaluate();

  ULONG dataHandle_;
  ViewInfo* view_;
  ULONG viewID_;
  std::shared_ptr<RefLineTable> refLines_;
  ULONG xclHandle_;
  MvName* selection_[3];
  // [0] for a non-zero type, [1] for type 0.
  InvID* invalidate_[2];
  MvName* infoBox_;
  Expression* expression_;
  ULONG contentsValid_;
  Vector* sampleMap_;
  MvName* displayName_;
  MvName* bitmapID_;
  char nameParts_[3][kPlotNameChars + 1];  // part 2, part 3, part 1
  char resultName_[kPlotNameChars + 1];
  char userTitle_[kPlotNameChars + 1];
};
