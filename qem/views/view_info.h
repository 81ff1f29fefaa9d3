#pragma once
// The settings of one view of a plot: a counted handle holding one tag on a view-settings record,
// which every getter and setter reads or writes. A record shared with another holder outlives
// this handle.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class DataBitmap;
class Matrix;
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

  // Flags and captions the result builders set.
  bool EditFlagged() const;
  void EditPermitted(bool on);
  bool IntegerDisplay() const;
  void IntegerDisplayMark(bool on);
  bool NamesXModAllowed() const;
  void NamesXModPermit(bool on);
  bool CompSData() const;
  void CompSData_Set();
  const char* AxisLabelXCompS_Ref() const;
  bool AxisLabelXCompS_Set(const char* text);
  const char* AxisLabelXOther_Ref() const;
  bool AxisLabelXOther_Set(const char* text);
  const char* AxisLabelYOther_Ref() const;
  bool AxisLabelYOther_Set(const char* text);
  ULONG LinkageMethod() const;
  void LinkageMethodSet(ULONG method);

  // Per-class display: the class column of the run, the class value shown and the sub-model.
  bool PerClassFlag() const;
  void PerClassFlag_Set();
  void PerClassInfoSet(ULONG algRunCVarIdx, ULONG name, LONG num);
  ULONG PerClassAlgRunCVarIdx() const;
  ULONG PerClassName() const;
  LONG PerClassNum() const;

  // The model's left-out X variables; the bitmap's base is kept with the marks (none clears them
  // and keeps 1).
  bool ExclusionsModelXVarShareContents(DataBitmap* bits);
  // A new bitmap of base 1 over the marks, one reference for the caller; null when none.
  DataBitmap* ExclusionsModelXVarGenRef() const;
  // Traces shown by the factor-selection plot; false without a record or bitmap.
  bool TracesShownCompS_ShareContents(DataBitmap* bits);
  DataBitmap* TracesShownCompS_GenRef() const;
  bool RefPointsShareContents(Matrix* points);

  // 1-based column positions on the scatter and 3-D axes; 0xFFFFFFFF until set.
  LONG IdxAxisXScat() const;
  void IdxAxisXScat_Set(LONG idx);
  LONG IdxAxisYScat() const;
  void IdxAxisYScat_Set(LONG idx);
  void IdxAxisXSpnr_Set(LONG idx);
  void IdxAxisYSpnr_Set(LONG idx);
  void IdxAxisZSpnr_Set(LONG idx);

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
