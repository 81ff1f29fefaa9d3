#pragma once
// What a curve view shows: the host's Y matrix (one column per curve, one row per point; 1e38
// marks a missing value), the curves that hold missing values, and the view-settings record the
// host shares by tag.
#include "ondrel/ondrel_api.h"
#include "shared/view_data_tr.h"
#include "velmar/data/ref_class.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace ondrel {

class ONDREL_API ViewData : public RefClass {
 public:
  ViewData() {}
  ~ViewData() override;
  ViewData(const ViewData&) = delete;
  ViewData& operator=(const ViewData&) = delete;

  // Bound here, so a holder outside the library never reaches another copy of the count.
  LONG DecRef() override;
  LONG AddRef() override;
  LONG Release() override;

  // Keeps a reference on the matrix; posts a line to the log when its columns and the curve
  // traces map disagree, and keeps it all the same.
  void SetYData(Matrix* y);
  Matrix* GetYData() const { return y_; }
  ULONG GetMaxNumCurves() const { return curves_; }
  ULONG GetPointTotal() const { return points_; }
  // Row and curve from 1.
  float GetPointYCoord(ULONG row, ULONG curve) const;
  // The range of the shown curves' values, reaching at least 0, widened by percent of itself on
  // both sides; answers the margin. With no value counted the range is 0 to 0.
  float GetYLimits(float& minimum, float& maximum, float percent) const;
  // Curve from 1; null without a name.
  char* GetCurveLabel(ULONG curve) const;
  bool HasMissingValues() const { return hasMissing_; }
  Vector* GetMissingValMap() const { return missing_; }
  bool IsOriginalData() const { return record_ && record_->OriginalData(); }

  // Takes a tag on the record and gives back the tag on the one held before.
  void ViewInfoShare(ViewDataTR* record);
  ViewDataTR* ViewInfoRef() const { return record_; }

 private:
  // Whether the curve (from 1) counts: its entry in the curve traces map is positive.
  bool shown(ULONG curve) const;
  void mapMissingValues();

  ViewDataTR* record_ = nullptr;
  ULONG recordTag_ = 0;
  Matrix* y_ = nullptr;
  ULONG curves_ = 0;
  ULONG points_ = 0;
  bool hasMissing_ = false;
  Vector* missing_ = nullptr;
};

}  // namespace ondrel
