#pragma once
// The settings of one view of a plot: a counted handle holding one tag on a view-settings record,
// which every getter and setter reads or writes. A record shared with another holder outlives
// this handle.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class MvNames;
class NStringChar;
class NVectorInt;
class ViewDataTR;

// Names along an axis: the view's own, the sample names or the variable names.
enum LabelNamesType : ULONG { LNT_Own = 0, LNT_Samples = 1, LNT_Variables = 2, LNT_NoRecord = 3 };

class QEM_API ViewInfo : public RefClass {
 public:
  explicit ViewInfo(ULONG viewClass);
  // The other's class and class settings.
  explicit ViewInfo(ViewInfo& other);
  ~ViewInfo() override;
  ViewInfo& operator=(const ViewInfo&) = delete;

  ViewDataTR* VDTRFetch() const { return record_; }
  ULONG ClassGet() const;
  bool ClassMatches(const ViewInfo* other) const;
  bool CopyClassItems(ViewInfo* other);

  bool OriginalData() const;
  void OriginalDataMark();
  ULONG NamesTypeX() const;
  void NamesTypeXSet(ULONG type);
  ULONG NamesTypeY() const;
  void NamesTypeYSet(ULONG type);

  NStringChar* AxisNamesXRef() const;
  bool AxisNamesXShare(NStringChar* names);
  bool AxisNamesXShareContents(MvNames* names);
  // A new list of index base 1 over the names, one reference for the caller; null when none.
  MvNames* AxisNamesXGenRef() const;
  NStringChar* AxisNamesYRef() const;
  bool AxisNamesYShare(NStringChar* names);
  bool AxisNamesYShareContents(MvNames* names);
  MvNames* AxisNamesYGenRef() const;

  // 1: each row is a curve; 0: each column is.
  ULONG DisplayOrientLineP() const;
  void DisplayOrientLinePSet(ULONG orientation);
  NVectorInt* TracesMapColLineP_Ref() const;
  bool TracesMapColLineP_Share(NVectorInt* map);
  NVectorInt* TracesMapRowLineP_Ref() const;
  bool TracesMapRowLineP_Share(NVectorInt* map);

  // The columns an exclusion set shows, for a view of the original data; else position k maps to
  // k + 1 for each of the view's own x names. False without a record or map.
  bool ColumnIndexMapShowable_Make(ULONG xclHandle);
  NVectorInt* ColumnIndexMapShowable_Ref() const;

 private:
  void Init(ULONG viewClass);
  static MvNames* genRef(NStringChar* names);
  ViewDataTR* record_;
  ULONG tag_;
};
