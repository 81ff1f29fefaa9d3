/*
 * Turns a cluster analysis's merge list into a binary tree, divides the view rectangle into panes
 * and cuts the tree at a similarity cursor into numbered clusters. The constructor builds the
 * tree, then lays out the panes; layout sets the axes, and node pixels, cursor pixels and hit
 * tests depend on those axes. Horizontal positions are 1 minus similarity, so leaves stand at the
 * left and the root towards the right, while vertical positions count leaves in drawing order.
 * Cluster numbers go stale when the cursor moves and are refreshed by a separate pass, from which
 * leaf colours and the class variable are read.
 */
#include "qem/views/dendrogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "qem/algorithms/cluster_data_set.h"
#include "qem/charts/plot_descriptor.h"
#include "platform/user/cursor.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/inv_id.h"
#include "qem/views/view_info.h"
#include "qem/workspace/main_table_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/vector.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_names.h"

namespace {

// Made when the library loads, destroyed when it unloads; shared by every dendrogram.
DendrogramFonts sharedFonts;

// Replaces a counted pointer in a member, taking one reference on the new object and giving up the
// one on the old. A null value just releases and clears the slot, which is how the destructor uses
// it.
template <class T>
void hold(T*& slot, T* value) {
  // The new reference comes first, so storing the pointer already held cannot drop its count to
  // zero in between.
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

// The lower of two nodes by similarity: b when a is at least as similar.
DgNode* lower(const Dendrogram& d, DgNode* a, DgNode* b) { return d.Similarity(a) >= d.Similarity(b) ? b : a; }

}  // namespace

// The reference is to the one shared set, so a colour or face changed through it shows in every
// dendrogram drawn afterwards.
DendrogramFonts& qemDendrogramFonts() { return sharedFonts; }

Dendrogram::Dendrogram(ClusterDataSet* clusters, MvNames* names, tagRECT r, HINSTANCE module, PlotDescriptor* descriptor,
                       ViewInfo* view)
    : ImGraph(view ? view->VDTRFetch() : nullptr, 7) {
  hold(data_, clusters);
  hold(names_, names);
  hold(descriptor_, descriptor);
  brush_.Set(BS_SOLID, info_.backColor, 0, TRANSPARENT);
  framePen_.Set(info_.frameColor, 1, PS_SOLID, TRANSPARENT);
  markerPen_.Set(info_.markerColor, 1, PS_SOLID, TRANSPARENT);
  treePen_.Set(info_.treeColor, 1, PS_SOLID, TRANSPARENT);
  zoomedPen_.Set(info_.zoomedColor, 1, PS_SOLID, TRANSPARENT);
  SetInfoBoxFont(&sharedFonts.info);
  axes_[kSimilarity].SetLabelFont(&sharedFonts.leaf);
  axes_[kSimilarity].SetTickFont(&sharedFonts.tick);
  // Cursor modes count from 1 and the array from 0; ModeCursor applies the same shift.
  cursors_[kModeInfo - 1] = LoadCursor(module, "DEND_CUR_QUESTION");
  cursors_[kModeSelect - 1] = LoadCursor(module, "SHARED_CUR_SELECT");
  cursors_[kModeDragSim - 1] = LoadCursor(0, IDC_SIZEWE);
  cursors_[kModeNode - 1] = LoadCursor(0, IDC_ARROW);
  cursors_[kModeUpNode - 1] = LoadCursor(module, "DEND_CUR_CRNDE");
  // The tree must exist before the layout, which sizes the cluster table by the leaf count and
  // takes the root as first zoom and current node.
  buildTree();
  Layout(r);
  selected_.assign(LeafCount(), false);
}

Dendrogram::~Dendrogram() {
  hold(data_, static_cast<ClusterDataSet*>(nullptr));
  hold(names_, static_cast<MvNames*>(nullptr));
  hold(descriptor_, static_cast<PlotDescriptor*>(nullptr));
  hold(selName_, static_cast<MvName*>(nullptr));
  hold(invId_, static_cast<InvID*>(nullptr));
  // Inner nodes were made after their children: free them from the root down to the leaves.
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) delete *it;
}

// The number is unsigned, so the single upper test also keeps negative values out of the table.
const char* Dendrogram::LinkMethodName(ULONG method) {
  static const char* const names[] = {"Single", "Centroid", "Complete", "Incremental", "Median", "Group Average",
                                      "Flexible"};
  return method < 7 ? names[method] : "Undefined";
}

// Slot i holds the topmost node built so far for group number i + 1. Merges (1,2) and then (1,3)
// first join leaves 0 and 1 into a node kept in slots 0 and 1, then join that node with leaf 2 as
// the root. A second pass over the finished tree gives the leaves their order and every reached
// node its position.
void Dendrogram::buildTree() {
  ULONG merges = data_ ? data_->ClusterCount() : 0;
  ULONG n = merges + 1;
  std::vector<DgNode*> slots(n);
  for (ULONG i = 0; i < n; ++i) {
    DgNode* leaf = new DgNode;
    leaf->index = i;
    leaf->leaf = 1;
    slots[i] = leaf;
    nodes_.push_back(leaf);
  }
  // Copied now, because the merges below overwrite the slots with inner nodes.
  leaves_ = slots;
  root_ = merges ? nullptr : slots[0];
  for (ULONG k = 0; k < merges; ++k) {
    // Group numbers in the merge list count from 1.
    LONG high = data_->IdxHigh(k), low = data_->IdxLo(k);
    // A merge naming a group outside the samples leaves the tree as built so far.
    if (high < 1 || low < 1 || static_cast<ULONG>(high) > n || static_cast<ULONG>(low) > n || high == low) break;
    DgNode* node = new DgNode;
    // Registered before the checks below, so the destructor frees it even when the loop stops at
    // this merge.
    nodes_.push_back(node);
    node->index = k;
    node->similarity = data_->MrDist(k);
    node->first = slots[high - 1];
    node->second = slots[low - 1];
    // Both numbers already lead to the same node, and joining it to itself would make one subtree
    // appear twice.
    if (node->first == node->second) break;
    node->first->parent = node->second->parent = node;
    slots[high - 1] = slots[low - 1] = node;
    root_ = node;
  }
  // Reached when the very first merge was refused; the tree is then leaf 0 alone.
  if (!root_) root_ = slots[0];
  // Drawing order and positions: depth first, first child before second.
  DgNode* previous = nullptr;
  float counter = 0;
  // An explicit stack keeps a long chain of merges from exhausting the call stack. The flag marks
  // a node whose children have been placed already.
  std::vector<std::pair<DgNode*, bool>> stack{{root_, false}};
  while (!stack.empty()) {
    auto [node, done] = stack.back();
    stack.pop_back();
    // In a leaf, first and second are not children but the previous and next leaf in drawing
    // order. Code walking down the tree must therefore test IsLeaf before following them.
    if (node->IsLeaf()) {
      node->first = previous;
      if (previous) previous->second = node;
      node->second = nullptr;
      previous = node;
      node->position = counter;
      counter += 1.0f;
    } else if (done) {
      // An inner node sits midway between its children: leaves at 0 and 1 give 0.5, and joining
      // that node with a leaf at 2 gives 1.25.
      node->position = (node->first->position + node->second->position) * 0.5f;
    } else {
      // The node goes back under its children, and the second child under the first, so the first
      // subtree is finished before the second and both before the node.
      stack.push_back({node, true});
      stack.push_back({node->second, false});
      stack.push_back({node->first, false});
    }
  }
}

// Stops by IsLeaf and not by a null pointer, since a leaf's first points to its neighbour. Null in
// gives null out; LastLeaf works the same way.
DgNode* Dendrogram::FirstLeaf(DgNode* n) {
  while (n && !n->IsLeaf()) n = n->first;
  return n;
}

DgNode* Dendrogram::LastLeaf(DgNode* n) {
  while (n && !n->IsLeaf()) n = n->second;
  return n;
}

float Dendrogram::Similarity(const DgNode* n) const {
  return n ? n->similarity : 1.0f;
}

// Searches the whole subtree, because with methods such as centroid linkage a child merge can be
// less similar than the merge above it. On a tie the upper node wins. The recursion goes as deep
// as the subtree.
DgNode* Dendrogram::LowestNode(DgNode* n) const {
  if (!n || n->IsLeaf()) return n;
  return lower(*this, lower(*this, LowestNode(n->first), LowestNode(n->second)), n);
}

// The leaf test must come first: index is a merge number in an inner node but a sample number in a
// leaf.
ULONG Dendrogram::Descendants(const DgNode* n) const {
  if (!n || n->IsLeaf() || !data_) return 1;
  return static_cast<ULONG>(data_->NumSamps(n->index));
}

// Needs SetAxes to have run for the current panes and zoom node. The result follows the overview
// switch, so whoever turns that on must turn it off again.
tagPOINT Dendrogram::NodePixel(const DgNode* n) const {
  const PlotAxis& ax = axes_[overviewAxes_ ? kOverX : kZoomX];
  const PlotAxis& ay = axes_[overviewAxes_ ? kOverY : kZoomY];
  return tagPOINT{ax.ScaleCoord(n->IsLeaf() ? 0.0f : NodeX(n)), ay.ScaleCoord(n->position)};
}

// The left inset leaves room for the selection marks. With the default settings a pane from 100 to
// 300 has an interior from 105 to 294.
tagRECT Dendrogram::Interior(const tagRECT& pane) const {
  LONG m = static_cast<LONG>(info_.margin);
  LONG left = std::max(static_cast<LONG>(info_.markStripWidth) + 2, m);
  return tagRECT{pane.left + left, pane.top + m, pane.right - (m + 1), pane.bottom - (m + 1)};
}

// Below the minimum size only an outline is left, or nothing under 2 by 2 pixels. Above it, a side
// shorter than 100 pixels gives the small form. The answer is also stored as the display size.
int Dendrogram::GetBestSize(int left, int top, int right, int bottom) {
  int w = std::max(right - left, 0), h = std::max(bottom - top, 0);
  int size;
  if (w < static_cast<int>(minWidth_) || h < static_cast<int>(minHeight_)) size = (w >= 2 && h >= 2) ? 1 : 0;
  else size = (w < 100 || h < 100) ? 2 : 3;
  SetDspSize(size);
  return size;
}

// Rebuilds the colours from nothing; without a colour sequence the map stays empty and LeafColor
// answers 0.
void Dendrogram::SetColorMap() {
  colorMap_.clear();
  if (ColorBuffer* c = GetColorSequence())
    for (UINT k = 0; k < c->GetTotal(); ++k) colorMap_.push_back((*c)[k]);
}

void Dendrogram::SetInfoFont(const Font& font) {
  sharedFonts.info.Set(font);
  SetInfoBoxFont(&sharedFonts.info);
}

void Dendrogram::SetLeafFont(const Font& font) {
  sharedFonts.leaf.Set(font);
  axes_[kSimilarity].SetLabelFont(&sharedFonts.leaf);
}

void Dendrogram::SetTickFont(const Font& font) {
  sharedFonts.tick.Set(font);
  axes_[kSimilarity].SetTickFont(&sharedFonts.tick);
}

// Cuts the rectangle into panes from left to right and top to bottom, each edge derived from those
// before it. With default settings and a rectangle of 0, 0, 800, 600 the strip ends at 20, the
// labels run from 9 to 127, the zoom pane from 129 to 631, and the overview from 22 down to 482
// with the information below it.
bool Dendrogram::Layout(tagRECT r, bool keepCursor) {
  // A rectangle without extent changes nothing, and the earlier layout stays in force.
  if (r.right == 0 || r.bottom == 0) return true;
  if (!clustersMade_) {
    clusters_.assign(LeafCount() + 1, 0);
    clustersMade_ = true;
  }
  if (!zoom_) zoom_ = root_;
  if (!current_) current_ = root_;
  // Every pane starts as the full rectangle, so only the edges that differ are set below.
  colorBar_ = overview_ = strip_ = labels_ = information_ = zoomPane_ = whole_ = r;
  const LONG L = r.left, T = r.top, Rt = r.right, B = r.bottom;
  const LONG mid = (L + Rt) / 2, cw = static_cast<LONG>(info_.leafCharWidth);
  strip_.top = T + 1;
  strip_.bottom = T + 2 * static_cast<LONG>(info_.tickCharHeight);
  colorBar_.top = strip_.bottom + 2 <= B ? strip_.bottom + 2 : B;
  colorBar_.right = std::min(L + cw, mid);
  labels_.left = colorBar_.right + 2 <= mid ? colorBar_.right + 2 : mid;
  labels_.top = colorBar_.top;
  labels_.right = std::min(L + 18 * cw + 1, mid);
  selectZone_ = zoomPane_;
  selectZone_.left = labels_.left;
  // Reaches one and a half margins past the labels to take in the selection marks at the zoom
  // pane's left edge.
  selectZone_.right = labels_.right + (3 * static_cast<LONG>(info_.margin)) / 2;
  plotRect_ = selectZone_;
  zoomPane_.left = labels_.right + 2 <= Rt ? labels_.right + 2 : Rt;
  zoomPane_.top = colorBar_.top;
  if (printing_ && expanded_) {
    zoomPane_.right = Rt;
  } else {
    uint16_t w = static_cast<uint16_t>(Rt - labels_.right - 2);
    zoomPane_.right = std::min(zoomPane_.left + static_cast<LONG>(0.75 * w) - 1, Rt);
  }
  const LONG band = 2 * static_cast<LONG>(info_.infoCharWidth);
  // The leaf information band straddles the zoom pane's left edge, where the leaves end.
  leafInfo_ = zoomPane_;
  leafInfo_.left = zoomPane_.left - band;
  leafInfo_.right = zoomPane_.left + band;
  zoomUpNode_ = zoomPane_;
  zoomUpNode_.left = zoomPane_.right - static_cast<LONG>(info_.upNodeWidth);
  if (!(printing_ && expanded_)) {
    uint16_t h = static_cast<uint16_t>(B - strip_.bottom - 2);
    // The overview gets what remains after the strip and the information area, but at least 40
    // percent of the height below the strip.
    LONG a = std::labs(B - T) - static_cast<LONG>(info_.belowOverview) - std::labs(strip_.bottom - strip_.top);
    LONG least = static_cast<LONG>(0.4 * h);
    LONG height = a >= least ? a : least;
    overview_.left = zoomPane_.right + 2;
    overview_.top = colorBar_.top;
    overview_.bottom = overview_.top + height - 1;
    overUpNode_ = overview_;
    overUpNode_.left = overview_.right - static_cast<LONG>(info_.upNodeWidth);
    information_.left = zoomPane_.right + 2;
    information_.top = overview_.bottom + 2;
  }
  // Printing and keepCursor leave axes, cursor and drawn flags as they were. Otherwise the axes
  // come first, since the cursor's pixels are computed through them, and both lines count as not
  // drawn because the old pixels belong to the old layout.
  if (!printing_ && !keepCursor) {
    if (overNotDrawn_) cursor_ = 1.0f;
    SetAxes();
    zoomNotDrawn_ = overNotDrawn_ = true;
    cursorPixels();
  }
  return true;
}

namespace {
void setAxis(PlotAxis& axis, _IPT from, _IPT to, float low, float high) {
  axis.SetAxis(from, to);
  // A range of nothing (one leaf, identical samples) would give no scale at all.
  if (!(high != low)) high = low + 1.0f;
  axis.SetLimits(low, high);
  axis.ComputeScaleFactor();
}
}  // namespace

// The overview shows the whole tree from 0 to 1, while the zoom pane stretches the zoomed subtree
// over its full width: a lowest similarity of 0.4 puts 0.6 at the right edge. Must run again after
// a change of zoom node or panes.
void Dendrogram::SetAxes() {
  tagRECT o = Interior(overview_);
  setAxis(axes_[kOverX], {o.left, o.bottom}, {o.right, o.bottom}, 0.0f, 1.0f);
  setAxis(axes_[kOverY], {o.left, o.top}, {o.left, o.bottom}, FirstLeaf(root_)->position, LastLeaf(root_)->position);
  tagRECT z = Interior(zoomPane_);
  DgNode* zoom = zoom_ ? zoom_ : root_;
  setAxis(axes_[kZoomX], {z.left, z.bottom - 5}, {z.right, z.bottom - 5}, 0.0f,
          1.0f - Similarity(LowestNode(zoom)));
  setAxis(axes_[kZoomY], {z.left, z.top}, {z.left, z.bottom - 5}, FirstLeaf(zoom)->position,
          LastLeaf(zoom)->position);
}

void Dendrogram::cursorPixels() {
  cursorZoomPx_ = axes_[kZoomX].ScaleCoord(cursor_);
  cursorOverPx_ = axes_[kOverX].ScaleCoord(cursor_);
}

void Dendrogram::NumberClusters() {
  if (!clustersMade_) return;
  unsigned counter = 0;
  numberFrom(root_, counter);
}

// Leaves get the number of clusters opened so far, so all leaves below a crossed branch share one
// number.
void Dendrogram::numberFrom(DgNode* top, unsigned& counter) {
  // Depth first, first child before second; a branch crossing the cursor starts a cluster.
  std::vector<std::pair<DgNode*, DgNode*>> stack{{top, nullptr}};
  while (!stack.empty()) {
    auto [n, parent] = stack.back();
    stack.pop_back();
    // With the cursor at 0.55, a branch from a parent at 0.7 to a child at 0.3 is crossed. The
    // half-open test counts a cursor exactly on a node once, for the branch above it. If the
    // cursor is at or right of the root, nothing is crossed and the leaves get 0.
    if (parent && cursor_ < NodeX(parent) && cursor_ >= NodeX(n)) ++counter;
    if (n->IsLeaf()) {
      if (n->index < clusters_.size()) clusters_[n->index] = static_cast<uint16_t>(counter);
      continue;
    }
    stack.push_back({n->second, n});
    stack.push_back({n->first, n});
  }
}

// Cluster 1 takes the first colour and the sequence repeats: with 8 colours, cluster 9 is back at
// the first. Number 0, an uncut tree, also takes the first.
ULONG Dendrogram::LeafColor(ULONG leaf) const {
  if (colorMap_.empty()) return 0;
  unsigned number = ClusterOf(leaf);
  return number ? colorMap_[(number - 1) % colorMap_.size()] : colorMap_[0];
}

int Dendrogram::CreateClassVariable() {
  if (!clustersMade_) return 0;
  // Renumbered here so that the values match the cursor the class is named after.
  NumberClusters();
  const ULONG n = LeafCount();
  Vector* values = new Vector(n, 0);
  values->AddRef();
  // The vector counts from 1, the cluster table from 0.
  for (ULONG i = 1; i <= n; ++i) values->Set(i, static_cast<float>(clusters_[i - 1]));
  char text[32];
  std::snprintf(text, sizeof text, "%4.2f", 1.0 - cursor_);
  // "0.45" names the class "45".
  MvName* name = new MvName(std::strlen(text) > 2 ? text + 2 : "", 0);
  name->AddRef();
  qemCreateClassVar(descriptor_ ? descriptor_->GetExclude() : 0, values, name);
  name->Release();
  values->Release();
  qemUpdateMenuStates();
  return 1;
}

// Only leaves under the zoom node are touched; the others keep their state. A plain selection
// clears the leaves missed by the rectangle, add keeps them, and toggle flips only those hit. Just
// the vertical extent of the rectangle counts.
void Dendrogram::SelectPoints(MvDC& dc, tagRECT r, int add, int toggle) {
  SetAxes();
  DgNode* last = LastLeaf(zoom_);
  // The leaf chain runs on past the zoomed subtree, so the walk ends at its last leaf and not at
  // null.
  for (DgNode* leaf = FirstLeaf(zoom_); leaf; leaf = leaf == last ? nullptr : leaf->second) {
    const LONG y = NodePixel(leaf).y;
    const bool hit = y >= r.top && y <= r.bottom;
    if (hit) SetSelected(leaf->index, !(toggle && IsSelected(leaf->index)));
    else if (!add && !toggle) SetSelected(leaf->index, false);
  }
  DrawSelectionMarks(dc);
  StoreSelection();
}
