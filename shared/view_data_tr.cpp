/*
 * Implements the parts of the view record that do more than read or store one field: records
 * created on first request, the choice of slot by plot kind and orientation, copying between
 * views, and release. The creating methods follow one pattern: if the slot is empty, make a
 * record, share it into the slot, shake its tag, then return what the slot holds. Slot choice for
 * zoom stacks is kept in ZoomSlot, which the get, share and copy methods all use. ForEachHeld
 * lists the slots for the destructor.
 */
#include "shared/view_data_tr.h"

#include <algorithm>

#include "shared/type_id_registry.h"

ViewDataTR::ViewDataTR() {
  m_uType = kTypeViewDataTR;
  // The hook takes a plain TagRef*, so the free function VDTDestructor casts back and reaches the
  // release of the held slots.
  Destructor = VDTDestructor;
}

bool ViewDataTR::ClassSet(ULONG viewClass) {
  if (m_s.viewClass != 0) return false;
  m_s.viewClass = viewClass;
  return true;
}

// Leaves perClassFlag alone; PerClassFlag_Set raises it separately.
void ViewDataTR::PerClassInfoSet(ULONG algRunCVarIdx, ULONG name, LONG num) {
  m_s.perClassAlgRunCVarIdx = algRunCVarIdx;
  m_s.perClassName = name;
  m_s.perClassNum = num;
}

char* ViewDataTR::AxisLabelRef(ULONG which) const { return NameInSet(m_AxisLabels.m_pRecord, static_cast<LONG>(which)); }

bool ViewDataTR::AxisLabelSet(ULONG which, const char* text) {
  if (!m_AxisLabels.m_pRecord) {
    NStringChar* labels = new NStringChar(1, kLabelCount);
    if (!labels) return false;
    m_AxisLabels.Share(labels);
    // Share comes first so that the slot holds the record when ShakeTag runs. From here on the
    // code goes through the slot, not the local pointer, and tests the slot again.
    labels->ShakeTag();
    if (!m_AxisLabels.m_pRecord) return false;
  }
  return m_AxisLabels.As<NStringChar>()->Set(text, which);
}

NMark* ViewDataTR::MarksGenRef(HeldRecord& held) {
  if (!held.m_pRecord) {
    NMark* marks = new NMark(BYTE(1));
    if (!marks) return nullptr;
    held.Share(marks);
    marks->ShakeTag();
  }
  return held.As<NMark>();
}

NVectorFloat* ViewDataTR::RefPointsGenRef() {
  if (!m_RefPoints.m_pRecord) {
    NVectorFloat* points = new NVectorFloat(2);
    if (!points) return nullptr;
    m_RefPoints.Share(points);
    points->ShakeTag();
  }
  return m_RefPoints.As<NVectorFloat>();
}

// The array parameter is only a pointer in C++, so the caller must supply four elements; the
// compiler does not check it. The three-element copies below work the same way.
void ViewDataTR::CellsShownDtbl(ULONG cells[4]) const { std::copy(m_s.cellsShownDtbl, m_s.cellsShownDtbl + 4, cells); }
void ViewDataTR::CellsShownDtblSet(const ULONG cells[4]) { std::copy(cells, cells + 4, m_s.cellsShownDtbl); }

void ViewDataTR::CursorCellDtbl(ULONG& row, ULONG& column) const {
  row = m_s.cursorCellDtbl[0];
  column = m_s.cursorCellDtbl[1];
}

void ViewDataTR::CursorCellDtblSet(ULONG row, ULONG column) {
  m_s.cursorCellDtbl[0] = row;
  m_s.cursorCellDtbl[1] = column;
}

void ViewDataTR::RotsSpnr(double rotations[3]) const { std::copy(m_s.rotsSpnr, m_s.rotsSpnr + 3, rotations); }
void ViewDataTR::RotsSpnr_Set(const double rotations[3]) { std::copy(rotations, rotations + 3, m_s.rotsSpnr); }

void ViewDataTR::UpdateRotationAxisSpnr(double axis[3]) const {
  std::copy(m_s.updateRotationAxisSpnr, m_s.updateRotationAxisSpnr + 3, axis);
}
void ViewDataTR::UpdateRotationAxisSpnr_Set(const double axis[3]) {
  std::copy(axis, axis + 3, m_s.updateRotationAxisSpnr);
}

NVectorInt* ViewDataTR::TracesMap_ForTraces_Ref() const {
  // Any orientation other than 1 counts as 0 here, while ZoomSlot tells 0 and other values apart.
  return m_s.displayOrientLineP == 1 ? TracesMapRowLineP_Ref() : TracesMapColLineP_Ref();
}

NVectorInt* ViewDataTR::TracesMap_ForVertices_Ref() const {
  return m_s.displayOrientLineP == 1 ? TracesMapColLineP_Ref() : TracesMapRowLineP_Ref();
}

HeldRecord* ViewDataTR::ZoomSlot(ULONG kind, bool forGenRef) {
  switch (kind) {
    case kLinePlot:
      if (m_s.displayOrientLineP == 0) return &m_ZoomLineP0;
      if (m_s.displayOrientLineP == 1) return &m_ZoomLineP1;
      return forGenRef ? &m_ZoomScat : nullptr;
    case kCompSelection: return &m_ZoomCompS;
    case kScatterPlot: return &m_ZoomScat;
    case kRotatingPlot: return &m_ZoomSpnr;
    // kArrayPlot ends here too, as it has no stack.
    default: return nullptr;
  }
}

ZoomStackTR* ViewDataTR::ZoomStack_GenRef(ULONG kind) {
  HeldRecord* slot = ZoomSlot(kind, true);
  if (!slot) return nullptr;
  if (!slot->m_pRecord) {
    ZoomStackTR* stack = new ZoomStackTR;
    if (!stack) return nullptr;
    slot->Share(stack);
    stack->ShakeTag();
  }
  return slot->As<ZoomStackTR>();
}

// The result tells only whether the old stack was untagged: false also comes back when the kind
// has no slot, and then stack is not taken over.
bool ViewDataTR::ZoomStack_Share(ULONG kind, ZoomStackTR* stack) {
  HeldRecord* slot = ZoomSlot(kind, false);
  bool untagged = false;
  if (slot) slot->Share(stack, &untagged);
  return untagged;
}

bool ViewDataTR::CopyClassItems(ViewDataTR* other) {
  if (other == this) return true;
  if (!other) return false;
  ViewDataSettings kept = m_s;
  // Copies every plain setting at once, so a field added to the struct is copied too; the lines
  // below put back what must not change.
  m_s = other->m_s;
  m_s.viewClass = kept.viewClass;
  // Once set, the mark survives: own 1 with other 0 gives 1, and own 0 with other 1 gives 1.
  m_s.originalData = kept.originalData || other->m_s.originalData;
  m_LabelNames.Share(other->m_LabelNames.m_pRecord, other->m_LabelNames.m_uBase);
  m_ExclusionsModelXVar.Share(other->m_ExclusionsModelXVar.m_pRecord, other->m_ExclusionsModelXVar.m_uBase);
  // Pointers to members let one list address the same slot in both objects. Slots missing from it,
  // such as the trace maps, trace names and vertex names, keep this view's own records.
  HeldRecord ViewDataTR::*shared[] = {
      &ViewDataTR::m_ExclusionsCurveCol,     &ViewDataTR::m_ExclusionsCurveRow,
      &ViewDataTR::m_AxisLabels,             &ViewDataTR::m_AxisNamesX,
      &ViewDataTR::m_AxisNamesY,             &ViewDataTR::m_SubplotsMultiP,
      &ViewDataTR::m_SubplotsShowableIdxMultiP, &ViewDataTR::m_TracesShownCompS,
      &ViewDataTR::m_CurvesSelectedColLineP, &ViewDataTR::m_CurvesSelectedRowLineP,
      &ViewDataTR::m_PointsShownScat,        &ViewDataTR::m_PointsShownSpnr,
      &ViewDataTR::m_RefPoints,
  };
  for (auto member : shared) (this->*member).Share((other->*member).m_pRecord);
  for (ULONG kind : {kCompSelection, kLinePlot, kScatterPlot, kRotatingPlot}) {
    // The settings were copied above, so kLinePlot resolves by the orientation taken from other.
    HeldRecord* slot = ZoomSlot(kind, true);
    if (slot && slot->m_pRecord) slot->As<ZoomStackTR>()->Clear();
  }
  return true;
}

template <class F>
void ViewDataTR::ForEachHeld(F f) {
  // A new held member must be added here, or the destructor will not release it. The two indexed
  // slots are reached through their HeldRecord base.
  HeldRecord* held[] = {
      &m_LabelNames,           &m_ExclusionsModelXVar,       &m_ExclusionsCurveCol,     &m_ExclusionsCurveRow,
      &m_AxisLabels,           &m_AxisNamesX,                &m_AxisNamesY,             &m_ColumnIndexMapShowable,
      &m_Reserved1,            &m_Reserved2,                 &m_SubplotsMultiP,         &m_SubplotsShowableIdxMultiP,
      &m_TracesShownCompS,     &m_ZoomCompS,                 &m_CurvesSelectedColLineP, &m_CurvesSelectedRowLineP,
      &m_TraceNamesLineP,      &m_TracesMapColLineP,         &m_TracesMapRowLineP,      &m_VertexExclBitmapLineP,
      &m_VertexNamesLineP,     &m_ZoomLineP0,                &m_ZoomLineP1,             &m_PointsShownScat,
      &m_ScatMember,           &m_ZoomScat,                  &m_PointsShownSpnr,        &m_RefPoints,
      &m_ZoomSpnr,
  };
  for (HeldRecord* h : held) f(*h);
}

bool ViewDataTR::ViewDataTRDestructor() {
  // The base decides first: when it returns false the slots stay untouched.
  if (!TagRefDestructor()) return false;
  ForEachHeld([](HeldRecord& h) { h.Release(); });
  return true;
}

bool VDTDestructor(TagRef* r) { return static_cast<ViewDataTR*>(r)->ViewDataTRDestructor(); }
