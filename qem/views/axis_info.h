#pragma once
// The settings of one axis of a view, kept as an axis record in a node of the data store: one
// top-level view-set node, below it the axis nodes; a node serving a parent's axis selector is
// labelled "CurveAxis" or "DataAxis". Offered to programs that load the library.
#include "interfaces/storvane.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class AxisInfoTR;
class DataBitmap;
class MvNames;

// Node types and kind of the view nodes.
constexpr ULONG kSvNodeViewSet = 25;
constexpr ULONG kSvNodeAxisInfo = 31;
constexpr ULONG kSvNodeKindView = 3;

// What SvNodeName answers.
enum AxisNodeName : ULONG { ANN_None = 0, ANN_CurveAxis = 1, ANN_DataAxis = 2 };

class QEM_API MvAxisInfo : public RefClass {
 public:
  MvAxisInfo() : node_(0) {}
  explicit MvAxisInfo(STOR_VANE_ID node) : node_(node) {}
  MvAxisInfo(const MvAxisInfo&) = delete;
  MvAxisInfo& operator=(const MvAxisInfo&) = delete;

  STOR_VANE_ID SvCore() const { return node_; }
  void SvCoreSet(STOR_VANE_ID node) { node_ = node; }
  STOR_VANE_ID Archive() const { return node_; }
  // With a node held, puts the given node's record into it and answers that put's status; else
  // the given node becomes the held one.
  HRESULT Restore(STOR_VANE_ID node);

  // The held node, made under the view set when there is none; 0 on failure.
  STOR_VANE_ID SvNode();
  AxisNodeName SvNodeName() const;
  // Moves the record to the parent's "CurveAxis" (curve) or "DataAxis" child, made when missing;
  // the node now held, or 0.
  STOR_VANE_ID SvParentReset(STOR_VANE_ID parent, bool curve);
  // The node's axis record, with a node and a record made when none is held; null on failure.
  AxisInfoTR* AxisInfo();

  ULONG AxisDimensionFull();
  ULONG AxisDimensionRestricted();
  void AxisDimensionRestrictedSet(ULONG n);
  ULONG AxisRelation();
  void AxisRelationSet(ULONG relation);
  ULONG AxisTickType();
  void AxisTickTypeSet(ULONG type);
  // New bitmaps over the record's marks with their stored index base, one reference for the
  // caller; null when none. ShareContents with null clears.
  DataBitmap* ClassExclusionsGenRef();
  bool ClassExclusionsShareContents(DataBitmap* bits);
  DataBitmap* DataSubsetExclusionsGenRef();
  bool DataSubsetExclusionsShareContents(DataBitmap* bits);
  DataBitmap* UserExclusionsGenRef();
  bool UserExclusionsShareContents(DataBitmap* bits);
  MvNames* NamesGenRef();
  bool NamesShareContents(MvNames* names);
  // A count followed by that many entries.
  bool IndexMapCopy(const ULONG* words);
  LONG IndexMapGet(ULONG position);
  const char* IndexMapNameRef(ULONG position);
  LONG IndexMapNumElements();
  bool IndexMapResizeInitIdx(ULONG n);

  // Three entries in the error log: the map, the names and the user exclusions.
  void LogAxisInfo(const char* text);

 private:
  STOR_VANE_ID makeAxisNode(IShareData* sv, STOR_VANE_ID parent, const char* failure);
  STOR_VANE_ID childFor(IShareData* sv, STOR_VANE_ID parent, bool curve);
  STOR_VANE_ID node_;
};
