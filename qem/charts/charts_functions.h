#pragma once
// The flat functions over the charts.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class Datum;
class DtObject;
class DtObjectEnum;
class Exclude;

QEM_API DtObjectEnum* qemEnumerateCharts(DtObject* parent, ULONG mode);
QEM_API bool qemCloseChartsWithXclSet(Exclude* set);
QEM_API bool qemPDStackCommit(Datum* datum);
QEM_API bool qemShowExclusionPlots(ULONG setHandle);
QEM_API bool qemRemoveExclusionPlots();
