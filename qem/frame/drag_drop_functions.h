#pragma once
// The flat functions of drag and drop: the workspace's drop registry, what a drop of object-tree
// nodes or of a plot does by the target's class, and the drop point a chart window opened by the
// drop may take as its position.
#include "grafon/drawing/mv_point.h"
#include "platform/gdi/gdi.h"
#include "qem/frame/drop_zone.h"
#include "qem/qem_api.h"

class DNDSetManager;
class DtObjectEnum;
class MvPlot;

constexpr ULONG kDropOpen = 100;
constexpr ULONG kDropDelete = 101;
constexpr ULONG kDropOpenToo = 102;

QEM_API DNDSetManager* qemDNDSMGet();
QEM_API INT qemDNDSMAdd(const DropID& id, const RECT& rect);
QEM_API void qemDNDSMRemove(const DropID& id);
QEM_API INT qemDNDSMChangeClass(const DropID& id);
// Opens the dragged nodes in charts (100, 102), deletes them (101) or beeps.
QEM_API void qemActOnDrag(DtObjectEnum* nodes, const DropID& target);
// 1 when the plot was opened or deleted, 0 otherwise (a refused deletion included).
QEM_API ULONG qemActOnPlotDrag(MvPlot* plot, const DropID& target);
// Remembers the point when [Charts] "PositioningOnDrop" is on; forgets any point when it is off.
QEM_API void qemDropPosSet(const MvPoint& point);
// Moves the rectangle, size kept, to the remembered point; false, and the rectangle as it was,
// when there is none.
QEM_API bool qemDropPos(RECT* rect);
QEM_API void qemDropPosClear();
