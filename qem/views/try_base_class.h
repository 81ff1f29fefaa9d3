#pragma once
// The hand-back marker: a view's DoCommand answers one for a verb it leaves to its base class,
// and a plot being built reads one as a refusal of "SetPlotData". It holds nothing.
#include "qem/qem_api.h"
#include "velmar/data/data_type.h"

class QEM_API TryBaseClass : public DataType {
 public:
  TryBaseClass() : DataType(DT_NotProcessed) {}
  ~TryBaseClass() override;
};

// Whether the answer is the marker.
inline bool IsTryBaseClass(const DataType* answer) { return answer && answer->IsType(DT_NotProcessed); }
