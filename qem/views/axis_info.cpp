/*
 * Ties a handle to one node of the data store and reaches the axis record kept there. The handle's
 * state is node_, and operations that need the store open it for their own duration. AxisInfo
 * leads to the record: with no node held it has SvNode find or make the view set and an axis node
 * below it, then puts a new record in. SvParentReset carries that record to a labelled child of
 * another node and moves the handle there.
 */
#include "qem/views/axis_info.h"

#include <cstring>

#include "shared/axis_info_tr.h"
#include "shared/type_id_registry.h"
#include "velmar/com/com_access.h"
#include "velmar/errors/error_manager.h"

namespace {

// childFor writes these labels and SvNodeName compares against them, so stored nodes are
// recognised only while the texts stay the same.
constexpr const char* kCurveLabel = "CurveAxis";
constexpr const char* kDataLabel = "DataAxis";

// The data store's views interface for the length of one operation.
class ViewsStore {
 public:
  // The interface may be null, so users test the object before calling through it. The destructor
  // releases it, which is why copies are forbidden and get() is good only while the object lives.
  ViewsStore() : sv_(static_cast<IShareData*>(GetSvInterface(IID_IShareDataViews))) {}
  ~ViewsStore() {
    if (sv_) sv_->Release();
  }
  ViewsStore(const ViewsStore&) = delete;
  ViewsStore& operator=(const ViewsStore&) = delete;
  IShareData* operator->() const { return sv_; }
  IShareData* get() const { return sv_; }
  explicit operator bool() const { return sv_ != nullptr; }

 private:
  IShareData* sv_;
};

void logLine(const char* text) { err_PostMessage(text); }

}  // namespace

// With a node already held, node_ does not change; only the record under it is replaced.
HRESULT MvAxisInfo::Restore(STOR_VANE_ID node) {
  if (node == node_) return S_OK;
  if (!node_) {
    node_ = node;
    return S_OK;
  }
  ViewsStore sv;
  if (!sv) return E_FAIL;
  TagRef* record = nullptr;
  HRESULT hr = sv->GetRecord(node, &record);
  return FAILED(hr) ? hr : sv->PutRecord(node_, record);
}

STOR_VANE_ID MvAxisInfo::makeAxisNode(IShareData* sv, STOR_VANE_ID parent, const char* failure) {
  STOR_VANE_ID node = 0;
  if (FAILED(sv->CreateNode(parent, kSvNodeKindView, &node)) || !node) {
    logLine(failure);
    return 0;
  }
  if (FAILED(sv->SetNodeType(node, kSvNodeAxisInfo))) {
    // Deleting the node keeps one without a type from staying behind in the store.
    sv->DeleteNode(node);
    logLine(failure);
    return 0;
  }
  return node;
}

STOR_VANE_ID MvAxisInfo::SvNode() {
  if (node_) return node_;
  ViewsStore sv;
  if (!sv) return 0;
  STOR_VANE_ID set = 0;
  // A failed search is treated like an empty one and leads to a new view set.
  if (FAILED(sv->FindChildByType(kSvNodeViewSet, 0, &set))) set = 0;
  if (!set) {
    if (FAILED(sv->CreateNode(0, kSvNodeKindView, &set)) || !set) {
      logLine("MvAxisInfo::SvNode failed to create ViewSet");
      return 0;
    }
    if (FAILED(sv->SetNodeType(set, kSvNodeViewSet))) {
      sv->DeleteNode(set);
      logLine("MvAxisInfo::SvNode failed to label ViewSet");
      return 0;
    }
  }
  node_ = makeAxisNode(sv.get(), set, "MvAxisInfo::AxisInfo failed to create AxisInfo node");
  return node_;
}

// A node that SvNode made carries neither label and so answers ANN_None.
AxisNodeName MvAxisInfo::SvNodeName() const {
  if (!node_) return ANN_None;
  ViewsStore sv;
  char label[16] = "";
  if (!sv || FAILED(sv->GetLabel(node_, sizeof label, label))) return ANN_None;
  if (std::strcmp(label, kCurveLabel) == 0) return ANN_CurveAxis;
  if (std::strcmp(label, kDataLabel) == 0) return ANN_DataAxis;
  return ANN_None;
}

STOR_VANE_ID MvAxisInfo::childFor(IShareData* sv, STOR_VANE_ID parent, bool curve) {
  const char* label = curve ? kCurveLabel : kDataLabel;
  STOR_VANE_ID child = 0;
  // A failed search ends here, whereas a successful one that finds nothing goes on to make the
  // child.
  if (FAILED(sv->FindChildByLabel(label, parent, &child))) {
    logLine("MvAxisInfo::SvParentSet failed seeking Curves node");
    return 0;
  }
  if (child) return child;
  child = makeAxisNode(sv, parent, "MvAxisInfo::SvParentSet failed to create AxisInfo node");
  if (!child) return 0;
  if (FAILED(sv->SetLabel(child, label))) {
    // Without its label the child could not be found by the next search, which would make another.
    sv->DeleteNode(child);
    logLine(curve ? "MvAxisInfo :: SvParentReset failed to name Curve Axis Selector"
                  : "MvAxisInfo :: SvParentReset failed to name Data Axis Selector");
    return 0;
  }
  return child;
}

STOR_VANE_ID MvAxisInfo::SvParentReset(STOR_VANE_ID parent, bool curve) {
  if (!parent) return 0;
  if (parent == node_) return node_;
  ViewsStore sv;
  if (!sv) return 0;
  STOR_VANE_ID child = childFor(sv.get(), parent, curve);
  if (!child) return 0;
  // Read while node_ still names the old node. The handle moves only after the child has taken the
  // record, so a failure leaves it where it was.
  AxisInfoTR* record = AxisInfo();
  if (record && SUCCEEDED(sv->PutRecord(child, record))) {
    node_ = child;
    return child;
  }
  logLine("MvAxisInfo::SvParentSet failed to share AxisInfo data");
  return 0;
}

AxisInfoTR* MvAxisInfo::AxisInfo() {
  ViewsStore sv;
  if (!sv) return nullptr;
  if (!node_) {
    STOR_VANE_ID node = SvNode();
    if (!node) return nullptr;
    AxisInfoTR* made = new AxisInfoTR;
    if (!made || FAILED(sv->PutRecord(node, made))) {
      sv->DeleteNode(node);
      // Forgetting the deleted node lets the next call start again from SvNode.
      node_ = 0;
      delete made;
      logLine("MvAxisInfo::AxisInfo failed to set AxisInfo data");
      return nullptr;
    }
  }
  TagRef* record = nullptr;
  // The type is checked because the cast itself would accept any record.
  if (FAILED(sv->GetRecord(node_, &record)) || !record || record->GetType() != kTypeAxisInfoTR) return nullptr;
  return static_cast<AxisInfoTR*>(record);
}
