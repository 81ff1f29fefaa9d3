/*
 * Reads the host's Y matrix through the curve traces map, so only curves with a positive map entry
 * count towards the missing-value marks and the Y range. SetYData consults the record for the map
 * and the original-data flag, so ViewInfoShare has to come first; sharing another record later
 * does not rescan the matrix. Rows and curves are numbered from 1, map entries from 0.
 */
#include "ondrel/views/view_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "velmar/errors/error_manager.h"

namespace ondrel {

namespace {
constexpr float kMissing = 1e38f;

// Neighbouring floats near 1e38 lie about 1e31 apart, so the tolerance admits only the exact
// marker value.
bool missing(float v) { return std::fabs(static_cast<double>(v) - kMissing) < 1e-24; }

ULONG mapSize(NVectorInt* map) { return map && map->NumDimensions() == 1 ? map->DimensionSize(0) : 0; }
}  // namespace

ViewData::~ViewData() {
  if (y_) y_->Release();
  if (missing_) missing_->Release();
  if (record_) record_->UnTag(recordTag_);
}

LONG ViewData::DecRef() { return RefClass::DecRef(); }
LONG ViewData::AddRef() { return RefClass::AddRef(); }
LONG ViewData::Release() { return RefClass::Release(); }

bool ViewData::shown(ULONG curve) const {
  NVectorInt* map = record_ ? record_->TracesMap_ForTraces_Ref() : nullptr;
  return curve >= 1 && curve <= mapSize(map) && map->Get(curve - 1) > 0;
}

void ViewData::SetYData(Matrix* y) {
  if (y) y->IncRef();
  if (y_) y_->Release();
  y_ = y;
  curves_ = y ? y->GetCols() : 0;
  points_ = y ? y->GetRows() : 0;
  if (missing_) missing_->Release();
  missing_ = nullptr;
  hasMissing_ = false;
  ULONG size = mapSize(record_ ? record_->TracesMap_ForTraces_Ref() : nullptr);
  if (curves_ != size) {
    char line[80];
    std::snprintf(line, sizeof line, "m_pData->GetCols:%i TracesMapSize:%i", static_cast<int>(curves_),
                  static_cast<int>(size));
    err_PostMessage(line);
  }
  if (IsOriginalData()) mapMissingValues();
}

// Hidden curves keep 0 even if they contain missing points; the scan of a curve ends at its first
// one.
void ViewData::mapMissingValues() {
  missing_ = new Vector(curves_, 0);
  if (!missing_) return;
  missing_->IncRef();
  if (curves_) missing_->Set(0.0f, 1, curves_);
  ULONG marked = 0;
  for (ULONG c = 1; c <= curves_; ++c) {
    if (!shown(c)) continue;
    for (ULONG r = 1; r <= points_; ++r) {
      if (!missing(y_->Get(c, r))) continue;
      missing_->Set(c, 1.0f);
      ++marked;
      break;
    }
  }
  hasMissing_ = marked >= 1;
}

float ViewData::GetPointYCoord(ULONG row, ULONG curve) const { return y_ ? y_->Get(curve, row) : 0; }

float ViewData::GetYLimits(float& minimum, float& maximum, float percent) const {
  minimum = kMissing;
  // Starting at 0 keeps the maximum from going below it: values -5 to -2 give -5 to 0. Values 2 to
  // 6 with 10 percent give a margin of 0.4 and limits of 1.6 and 6.4.
  maximum = 0;
  bool counted = false;
  for (ULONG c = 1; y_ && c <= curves_; ++c) {
    if (!shown(c)) continue;
    for (ULONG r = 1; r <= points_; ++r) {
      float v = y_->Get(c, r);
      if (missing(v)) continue;
      minimum = std::min(minimum, v);
      maximum = std::max(maximum, v);
      counted = true;
    }
  }
  // Nothing to show: the empty range, which the axis opens around 0, not 1e38 down to 0.
  if (!counted) minimum = maximum = 0;
  if (percent <= 0) return 0;
  float margin = std::fabs(maximum - minimum) * percent / 100;
  minimum -= margin;
  maximum += margin;
  return margin;
}

char* ViewData::GetCurveLabel(ULONG curve) const {
  if (!record_ || curve < 1) return nullptr;
  return NameInSet(record_->TraceNamesLineP_Ref(), static_cast<LONG>(curve - 1));
}

void ViewData::ViewInfoShare(ViewDataTR* record) {
  // The new tag is taken before the old one is given back, so sharing the held record again never
  // leaves it untagged. A tag of 0 keeps the old record; a null record lets it go.
  ULONG tag = record ? record->Tag() : 0;
  if (record && !tag) return;
  if (record_) record_->UnTag(recordTag_);
  record_ = record;
  recordTag_ = tag;
}

}  // namespace ondrel
