/*
 * Tests the dendrogram itself, without a chart window: trees are built from short merge lists,
 * drawn on a memory canvas and checked by pixels, rectangles and node pointers. Built supplies a
 * finished dendrogram with distinct colours, and Pointer feeds it mouse events that carry the
 * canvas's device context. The tests go from tree order and clusters through layout, drawing and
 * selection to input and printing. Two orders of calls recur: SetAxes comes before NodePixel is
 * read, and PrintSize comes before the page queries and PrintPage, with RestoreRect afterwards to
 * bring back the screen layout.
 */
#include "qem/views/dendrogram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "grafon/printing/mv_printer.h"
#include "grafon/windows/mv_event.h"
#include "platform/gdi/printer.h"
#include "qem/library/library_state.h"
#include "qem/algorithms/cluster_data_set.h"
#include "qem/views/tests/dendrogram_test_text.h"
#include "testing/mv_canvas.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_names.h"

namespace {

using Canvas = testkit::MvCanvas;

// One step of the clustering. Samples count from 1, and a sample that has already been merged
// stands for its whole group: in the preview tree {4, 3, 4, 0} joins the group of samples 4 and 2
// to the group of samples 3 and 1, giving 4 samples. The high side becomes the node's first child
// and is drawn above the low side.
struct Merge {
  LONG high, low, samples;
  float similarity;
};

// Row k of the set is merge k, counted from 0. The set is returned without a reference taken, so
// the caller adds its own before handing it on.
ClusterDataSet* clusters(const std::vector<Merge>& merges, float distMax = 2.541640f) {
  auto* set = new ClusterDataSet(static_cast<ULONG>(merges.size()));
  for (ULONG k = 0; k < merges.size(); ++k) {
    set->IdxHigh_Set(k, merges[k].high);
    set->IdxLo_Set(k, merges[k].low);
    set->NumSamps_Set(k, merges[k].samples);
    set->MrDist_Set(k, merges[k].similarity);
  }
  set->DistMax_Set(distMax);
  return set;
}

// The preference preview's tree: leaves 3, 1, 2, 0 in drawing order.
std::vector<Merge> previewMerges() { return {{4, 2, 2, 0.8654240f}, {3, 1, 2, 0.4111330f}, {4, 3, 4, 0.0f}}; }

// Sample n + 1 joins the group of sample 1 at merge n - 1: a chain of n leaves.
std::vector<Merge> chain(LONG n) {
  // For n = 4 this gives {2, 1, 2, 0.75}, {3, 1, 3, 0.5} and {4, 1, 4, 0.25}. The last similarity
  // is 1/n, not 0. As the high side is drawn first, the leaves run from n - 1 at the top down to
  // 0.
  std::vector<Merge> m;
  for (LONG k = 0; k < n - 1; ++k) m.push_back({k + 2, 1, k + 2, 1.0f - static_cast<float>(k + 1) / static_cast<float>(n)});
  return m;
}

// The list counts from 1 while leaves count from 0. Leaves 0 to 3 are SmpA to SmpD, and leaf 4 is
// "Sample 5". The label search in the print tests rebuilds names by this same rule, so the two
// must change together.
MvNames* names(ULONG n) {
  auto* list = new MvNames(n, 1);
  for (ULONG i = 0; i < n; ++i) list->Set(i + 1, (i < 4 ? std::string("Smp") + char('A' + i) : "Sample " + std::to_string(i + 1)).c_str());
  return list;
}

// Colours no two parts of the drawing share.
DendrPlotInfo distinctColours() {
  // A COLORREF holds blue, green and red from the high byte down, so 0x0000FF is a red frame and
  // 0x400000 a dark blue ground. Fields not set here, such as printWhite, keep the structure's
  // defaults.
  DendrPlotInfo info;
  info.frameColor = 0x0000FF;
  info.treeColor = 0x00FF00;
  info.zoomedColor = 0x00FFFE;
  info.backColor = 0x400000;
  info.selectColor = 0xFF00FF;
  info.cursorColor = 0xFFFFFF;
  info.markerColor = 0x808080;
  return info;
}

// A list of n merges joins n + 1 leaves, hence one name more than there are merges. The references
// taken on the set and the names cover the constructor call and are dropped right after it. The
// three colours of the sequence are what LeafColor and the colour bar are later compared with.
struct Built {
  explicit Built(const std::vector<Merge>& merges, tagRECT r = {0, 0, 640, 480}) {
    ClusterDataSet* set = clusters(merges);
    MvNames* list = names(static_cast<ULONG>(merges.size() + 1));
    set->AddRef();
    list->AddRef();
    d = std::make_unique<Dendrogram>(set, list, r, HINSTANCE{}, nullptr, nullptr);
    set->Release();
    list->Release();
    auto* seq = new ColorBuffer(3, 0, 1, 0);
    for (ULONG c : {0x0000A0u, 0x00A000u, 0xA00000u}) seq->Add(c);
    d->SetColorSequence(seq);
    d->SetColorMap();
    d->SetColor(distinctColours());
  }
  std::unique_ptr<Dendrogram> d;
};

TEST(DendrogramTest, TreeOrderPositionsAndSubtrees) {
  Built b(previewMerges());
  Dendrogram& d = *b.d;
  ASSERT_EQ(d.LeafCount(), 4u);
  std::vector<ULONG> order;
  std::vector<float> positions;
  // A leaf has no children, and its second pointer leads to the next leaf in drawing order, null
  // after the last. The loop therefore visits the leaves from top to bottom without touching the
  // inner nodes.
  for (DgNode* leaf = Dendrogram::FirstLeaf(d.Root()); leaf; leaf = leaf->second) {
    order.push_back(leaf->index);
    positions.push_back(leaf->position);
  }
  EXPECT_EQ(order, (std::vector<ULONG>{3, 1, 2, 0}));
  EXPECT_EQ(positions, (std::vector<float>{0, 1, 2, 3}));
  DgNode* root = d.Root();
  // Inner nodes carry the index of their merge, so the root of three merges is 2. A node sits
  // midway between its children: leaves at 0 and 1 give 0.5, leaves at 2 and 3 give 2.5, and those
  // two give the root 1.5.
  EXPECT_EQ(root->index, 2u);
  EXPECT_FLOAT_EQ(root->position, 1.5f);
  EXPECT_FLOAT_EQ(root->first->position, 0.5f);
  EXPECT_FLOAT_EQ(root->second->position, 2.5f);
  EXPECT_EQ(root->first->index, 0u);
  EXPECT_EQ(root->second->index, 1u);
  EXPECT_EQ(root->parent, nullptr);
  EXPECT_EQ(root->first->parent, root);
  EXPECT_EQ(Dendrogram::LastLeaf(root)->index, 0u);
  EXPECT_EQ(d.LowestNode(root), root);
  EXPECT_EQ(d.LowestNode(root->first), root->first);
  EXPECT_EQ(d.Descendants(root), 4u);
  EXPECT_EQ(d.Descendants(d.Leaf(2)), 1u);
  EXPECT_EQ(d.ZoomNode(), root);
  EXPECT_EQ(d.CurrentNode(), root);
  EXPECT_EQ(root->GetType(), DT_DgNode);
}

TEST(DendrogramTest, ClustersAtTheCursor) {
  Built b(previewMerges());
  Dendrogram& d = *b.d;
  // x of the inner nodes: 0.135 (leaves 3, 1), 0.589 (leaves 2, 0), root 1.
  struct Case {
    // The cursor cuts the nodes lying to its right, and the groups left are numbered from 1 in
    // drawing order. At 0.5 the root and the node at 0.589 are cut, leaving leaves 3 and 1 as
    // cluster 1, leaf 2 as 2 and leaf 0 as 3, which reads {3, 1, 2, 1} by leaf. A cursor at or
    // beyond the root cuts nothing and gives 0 throughout.
    float cursor;
    std::vector<unsigned> byLeaf;  // leaves 0 .. 3
  } cases[] = {
      {1.0f, {0, 0, 0, 0}},  {1.5f, {0, 0, 0, 0}},  {0.99f, {2, 1, 2, 1}},
      {0.5f, {3, 1, 2, 1}},  {0.1f, {4, 2, 3, 1}},  {0.0f, {4, 2, 3, 1}},
  };
  for (const Case& c : cases) {
    d.SetCursor(c.cursor);
    d.NumberClusters();
    std::vector<unsigned> got;
    for (ULONG leaf = 0; leaf < 4; ++leaf) got.push_back(d.ClusterOf(leaf));
    EXPECT_EQ(got, c.byLeaf) << "cursor " << c.cursor;
  }
  d.SetCursor(0.99f);
  d.NumberClusters();
  // Cluster 1 takes the first colour of the sequence and cluster 2 the second, so cluster 0,
  // checked below, shares its colour with cluster 1.
  EXPECT_EQ(d.LeafColor(3), 0x0000A0u);
  EXPECT_EQ(d.LeafColor(0), 0x00A000u);
  d.SetCursor(1.0f);
  d.NumberClusters();
  EXPECT_EQ(d.LeafColor(2), 0x0000A0u) << "cluster 0 takes the first colour";
}

bool same(const tagRECT& a, const tagRECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string text(const tagRECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

// Neighbouring panes stand two pixels apart: the labels end at 127 and the zoom pane starts at
// 129. The input zones overlap the panes instead: the up-node zone is the zoom pane's last 5
// columns, 506 to 511, and the selection zone reaches 5 pixels past the zoom pane's left edge, to
// 134.
TEST(DendrogramTest, PanesOfTheLayout) {
  Built b(previewMerges());
  Dendrogram& d = *b.d;
  struct Case {
    const char* pane;
    const tagRECT& got;
    tagRECT want;
  } cases[] = {
      {"strip", d.Strip(), {0, 1, 640, 20}},         {"colour bar", d.ColorBar(), {0, 22, 7, 480}},
      {"labels", d.Labels(), {9, 22, 127, 480}},     {"zoom", d.Zoom(), {129, 22, 511, 480}},
      {"leaf info", d.LeafInfoZone(), {115, 22, 143, 480}}, {"overview", d.Overview(), {513, 22, 640, 362}},
      {"information", d.Information(), {513, 364, 640, 480}}, {"zoom up-node", d.ZoomUpNode(), {506, 22, 511, 480}},
      {"selection zone", d.SelectionZone(), {9, 0, 134, 480}},
  };
  for (const Case& c : cases) EXPECT_TRUE(same(c.got, c.want)) << c.pane << " " << text(c.got);
  // An empty rectangle is still answered with true, but the panes keep the places of the last
  // layout.
  for (tagRECT r : {tagRECT{0, 0, 0, 300}, tagRECT{0, 0, 300, 0}}) {
    EXPECT_TRUE(d.Layout(r));
    EXPECT_TRUE(same(d.Zoom(), tagRECT{129, 22, 511, 480})) << "right or bottom 0 changes nothing";
  }
}

TEST(DendrogramTest, BestSizeByTheRectangle) {
  Built b(previewMerges());
  // The sizes run from 0 to 3. Height does not make up for a narrow rectangle: 99 x 300 gets 2
  // where 200 x 200 gets 3. A width of 1 or below gives 0.
  struct Case {
    int w, h, size;
  } cases[] = {{40, 200, 1}, {80, 80, 2}, {200, 200, 3}, {49, 49, 1}, {1, 200, 0}, {99, 300, 2}, {-5, 300, 0}};
  for (const Case& c : cases) {
    // The corner at 10, 10 shows that the extent counts and not the right and bottom values. The
    // call also stores its answer, which GetDspSize then returns.
    EXPECT_EQ(b.d->GetBestSize(10, 10, 10 + c.w, 10 + c.h), c.size) << c.w << " x " << c.h;
    EXPECT_EQ(b.d->GetDspSize(), c.size);
  }
}

TEST(DendrogramTest, OutlineOnlyWhenTooSmall) {
  Built b(previewMerges(), {0, 0, 40, 200});
  // The canvas is 20 pixels larger than the plot each way, so ink outside the rectangle would be
  // caught too.
  Canvas canvas(60, 220);
  b.d->Paint(canvas.dc);
  auto inked = canvas.inked();
  ASSERT_FALSE(inked.empty());
  for (auto [x, y] : inked) {
    EXPECT_EQ(canvas.at(x, y), 0x0000FFu);
    // Allowed are the top row, the bottom row and the right column. Ink in the left column between
    // the two rows would fail.
    EXPECT_TRUE(y == 0 || y == 199 || x == 39) << x << ", " << y << " lies off the outline";
  }
  EXPECT_EQ(canvas.at(39, 100), 0x0000FFu);
}

// Every pixel a branch of the zoom subtree ends on, on the zoom axes.
std::vector<tagPOINT> branchEnds(Dendrogram& d) {
  std::vector<tagPOINT> ends;
  std::vector<DgNode*> stack{d.ZoomNode()};
  while (!stack.empty()) {
    DgNode* n = stack.back();
    stack.pop_back();
    // This check must come before the children are used: a leaf's second is the next leaf, so
    // following it would lead out of the subtree.
    if (n->IsLeaf()) continue;
    // Four points a node: where its two branches meet the children, and the two corners where they
    // turn into the node's own vertical line. The caller must have set the axes.
    tagPOINT p = d.NodePixel(n), c1 = d.NodePixel(n->first), c2 = d.NodePixel(n->second);
    ends.push_back(c1);
    ends.push_back(c2);
    ends.push_back({p.x, c1.y});
    ends.push_back({p.x, c2.y});
    stack.push_back(n->first);
    stack.push_back(n->second);
  }
  return ends;
}

// An 80 x 80 rectangle gets size 2. Allowing so few colours also rules out the selection marks,
// the cursor line and the zoomed colour at this size. With the cursor resting on the root all
// leaves are in cluster 0, so the bar shows the first colour.
TEST(DendrogramTest, SmallSizeDrawsBackgroundZoomTreeAndColourBar) {
  Built b(previewMerges(), {0, 0, 80, 80});
  Canvas canvas(80, 80);
  b.d->Paint(canvas.dc);
  b.d->SetAxes();
  for (tagPOINT p : branchEnds(*b.d)) EXPECT_EQ(canvas.at(p.x, p.y), 0x00FF00u) << p.x << ", " << p.y;
  const int barEdge = b.d->ColorBar().right + 1;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) {
      COLORREF c = canvas.at(x, y);
      // The frame colour only in the colour bar's edge line.
      bool known = c == 0 || c == 0x400000 || c == 0x00FF00 || c == 0x0000A0 || (c == 0x0000FF && x == barEdge);
      EXPECT_TRUE(known) << std::hex << c << " drawn at " << std::dec << x << ", " << y;
    }
  EXPECT_EQ(canvas.at(b.d->ColorBar().left + 1, b.d->ColorBar().top + 2), 0x0000A0u);
}

TEST(DendrogramTest, FullSizeBranchEndsAndXorCursor) {
  Built b(previewMerges());
  Canvas canvas(640, 480);
  Dendrogram& d = *b.d;
  d.Paint(canvas.dc);
  d.SetAxes();
  tagPOINT root = d.NodePixel(d.Root());
  for (tagPOINT p : branchEnds(d)) {
    if (p.x == root.x) continue;  // the cursor rests on the root's line
    EXPECT_EQ(canvas.at(p.x, p.y), 0x00FF00u) << p.x << ", " << p.y;
  }
  EXPECT_TRUE(d.CursorDrawn(true));
  // The root lies at x 1, the right end of the overview's axis, so a cursor resting on it falls on
  // the interior's right edge.
  EXPECT_EQ(d.CursorPixel(true), d.Interior(d.Overview()).right);
  EXPECT_TRUE(d.LabelsFit());
  d.PlaceCursor(canvas.dc, 0.4f, true);
  EXPECT_TRUE(d.CursorDrawn(false));
  const int x = d.CursorPixel(false);
  EXPECT_EQ(x, d.GetAxis(Dendrogram::kZoomX).ScaleCoord(0.4f));
  // Exclusive or undoes itself only when the same line is drawn twice at the same place. Code that
  // moves the cursor therefore has to erase the old line before changing its position, or a stray
  // line stays behind.
  for (bool overview : {false, true}) {
    auto before = canvas.pixels();
    d.DrawCursorLine(canvas.dc, overview);
    EXPECT_NE(canvas.pixels(), before);
    d.DrawCursorLine(canvas.dc, overview);
    EXPECT_EQ(canvas.pixels(), before) << "the line drawn again by exclusive or is gone";
  }
}

TEST(DendrogramTest, BranchesAreThePixelsAPenDraws) {
  Built b(chain(60));
  Dendrogram& d = *b.d;
  d.SetAxes();
  Canvas filled(640, 480), drawn(640, 480);
  d.DrawBranches(filled.dc, d.Root(), 0x00FF00);
  // The same tree drawn with a pen, each branch ending on its second child's pixel.
  HPEN pen = CreatePen(PS_SOLID, 1, 0x00FF00);
  HGDIOBJ old = SelectObject(drawn.hdc(), pen);
  std::vector<DgNode*> stack{d.Root()};
  while (!stack.empty()) {
    DgNode* n = stack.back();
    stack.pop_back();
    if (n->IsLeaf()) continue;
    tagPOINT p = d.NodePixel(n), c1 = d.NodePixel(n->first), c2 = d.NodePixel(n->second);
    // LineTo leaves out the pixel it ends on. At the two corners the next line starts there and
    // fills it, but the last line has no successor, so its end is set by hand.
    MoveToEx(drawn.hdc(), c1.x, c1.y, nullptr);
    LineTo(drawn.hdc(), p.x, c1.y);
    LineTo(drawn.hdc(), p.x, c2.y);
    LineTo(drawn.hdc(), c2.x, c2.y);
    SetPixel(drawn.hdc(), c2.x, c2.y, 0x00FF00);
    stack.push_back(n->first);
    stack.push_back(n->second);
  }
  // The pen has to be out of the device context before it is deleted, so the old object goes back
  // first.
  SelectObject(drawn.hdc(), old);
  DeleteObject(pen);
  // Two blank canvases would also compare equal, so the pen drawing must have left some ink.
  EXPECT_FALSE(drawn.inked().empty());
  EXPECT_EQ(filled.pixels(), drawn.pixels());
}

// A hundred leaves share the 458 rows of the labels pane, under 5 pixels each, which is too little
// for text. The bar's colours then run across the labels pane, checked at its left, middle and
// right on one row.
TEST(DendrogramTest, CloseLeavesStretchTheBarOverTheLabels) {
  Built b(chain(100));
  Canvas canvas(640, 480);
  Dendrogram& d = *b.d;
  d.SetCursor(0.5f);
  d.NumberClusters();
  EXPECT_FALSE(d.LabelsFit());
  d.Paint(canvas.dc);
  const tagRECT& labels = d.Labels();
  for (int x : {labels.left + 2, (labels.left + labels.right) / 2, labels.right - 1}) {
    COLORREF c = canvas.at(x, labels.top + 3);
    EXPECT_EQ(c, canvas.at(d.ColorBar().left, labels.top + 3)) << "column " << x;
    EXPECT_NE(c, 0x400000u);
  }
}

TEST(DendrogramTest, DragSelectionPlainShiftControl) {
  Built b(previewMerges());
  Dendrogram& d = *b.d;
  Canvas canvas(640, 480);
  d.Paint(canvas.dc);
  d.SetAxes();
  // The drag rectangles reach 2 pixels beyond the rows of their first and last leaf. With four
  // leaves in the pane the rows lie far enough apart that no third leaf is touched.
  auto y = [&](ULONG leaf) { return d.NodePixel(d.Leaf(leaf)).y; };
  // Drawing order 3, 1, 2, 0: a drag over the first two labels.
  tagRECT firstTwo{9, y(3) - 2, 120, y(1) + 2}, lastTwo{9, y(2) - 2, 120, y(0) + 2}, middle{9, y(1) - 2, 120, y(2) + 2};
  auto selected = [&] {
    std::vector<ULONG> out;
    for (ULONG leaf = 0; leaf < 4; ++leaf)
      if (d.IsSelected(leaf)) out.push_back(leaf);
    return out;
  };
  // The last two arguments are the shift and control states. The steps build on one another: {1,
  // 3}, then {0, 2} in its place, then all four with shift, and last the toggling of leaves 1 and
  // 2, which leaves {0, 3}.
  d.SelectPoints(canvas.dc, firstTwo, 0, 0);
  EXPECT_EQ(selected(), (std::vector<ULONG>{1, 3}));
  d.SelectPoints(canvas.dc, lastTwo, 0, 0);
  EXPECT_EQ(selected(), (std::vector<ULONG>{0, 2})) << "a plain drag replaces";
  d.SelectPoints(canvas.dc, firstTwo, 1, 0);
  EXPECT_EQ(selected(), (std::vector<ULONG>{0, 1, 2, 3})) << "shift adds";
  d.SelectPoints(canvas.dc, middle, 0, 1);
  EXPECT_EQ(selected(), (std::vector<ULONG>{0, 3})) << "control toggles";
  // The marks sit beside the selected leaves only.
  int x = d.Zoom().left + 2;
  EXPECT_EQ(canvas.at(x, y(3)), 0xFF00FFu);
  EXPECT_EQ(canvas.at(x, y(1)), 0x400000u);
}

}  // namespace

namespace {

// Pointer events over one canvas.
struct Pointer {
  Pointer(Dendrogram& d, Canvas& c) : d(d), canvas(c) {}
  // Takes the handler as a member pointer and passes on its result, 1 when the event was used and
  // 0 when not. Each call makes a fresh event, so nothing carries over except what the dendrogram
  // itself remembers.
  int send(int (Dendrogram::*op)(MvPointerEvent&), LONG x, LONG y, ULONG keys = 0) {
    MvPointerEvent e;
    e.x = x;
    e.y = y;
    e.keyFlags = keys;
    e.dc.Set(0, canvas.hdc(), 0);
    return (d.*op)(e);
  }
  Dendrogram& d;
  Canvas& canvas;
};

TEST(DendrogramInputTest, HoverChoosesTheMode) {
  Built b(previewMerges());
  Canvas canvas(640, 480);
  Dendrogram& d = *b.d;
  d.Paint(canvas.dc);
  Pointer p(d, canvas);
  const tagRECT& handle = d.ZoomHandle();
  struct Case {
    // The points fall in the labels, on the handle in the strip above the panes, in the up-node
    // zone at the zoom pane's right edge, inside the zoom pane and in the overview. The edge zone
    // lies within the zoom pane yet wins over it.
    LONG x, y;
    int mode;
  } cases[] = {
      {60, 200, Dendrogram::kModeSelect},
      {(handle.left + handle.right) / 2, 10, Dendrogram::kModeDragSim},
      {d.Zoom().right - 2, 300, Dendrogram::kModeUpNode},
      {300, 300, Dendrogram::kModeNode},
      {d.Overview().left + 20, 200, Dendrogram::kModeNode},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.send(&Dendrogram::MouseMove, c.x, c.y), 0) << "not dragging";
    EXPECT_EQ(d.GetCursorMode(), c.mode) << c.x << ", " << c.y;
  }
  // The point is the first case's, which chose the selection mode there; once the information tool
  // is set, hovering no longer changes the mode.
  d.InfoTool();
  p.send(&Dendrogram::MouseMove, 60, 200);
  EXPECT_EQ(d.GetCursorMode(), Dendrogram::kModeInfo) << "the information tool stays";
}

TEST(DendrogramInputTest, CursorDragStopsAtTheInteriorAndRenumbersOnRelease) {
  Built b(previewMerges());
  Canvas canvas(640, 480);
  Dendrogram& d = *b.d;
  d.Paint(canvas.dc);
  Pointer p(d, canvas);
  const tagRECT z = d.Interior(d.Zoom());
  // Sets the drag mode directly, with no hover over the handle first.
  d.DragSimTool();
  EXPECT_EQ(p.send(&Dendrogram::LButtonDown, z.left + 10, 10), 1);
  EXPECT_EQ(p.send(&Dendrogram::MouseMove, 2000, 10), 1);
  EXPECT_EQ(d.CursorPixel(false), z.right) << "stopped at the pane's interior edge";
  EXPECT_NEAR(d.GetCursor(), 1.0f, 1e-5);
  // Just left of the root: two clusters, numbered only when the button comes up.
  const int x = d.GetAxis(Dendrogram::kZoomX).ScaleCoord(0.99f);
  // At 0.99 only the root is cut, so leaves 3 and 1 form one cluster and leaves 2 and 0 the other.
  // Until the release, leaf 3 keeps the 0 it had with the cursor on the root.
  p.send(&Dendrogram::MouseMove, x, 10);
  EXPECT_EQ(d.ClusterOf(3), 0u) << "no renumbering while dragging";
  EXPECT_EQ(p.send(&Dendrogram::LButtonUp, x, 10), 1);
  EXPECT_EQ(d.ClusterOf(3), 1u);
  EXPECT_EQ(d.ClusterOf(1), 1u);
  EXPECT_EQ(d.ClusterOf(2), 2u);
  EXPECT_EQ(d.ClusterOf(0), 2u);
  EXPECT_EQ(p.send(&Dendrogram::LButtonUp, x, 10), 0) << "no drag under way";
}

TEST(DendrogramInputTest, DoubleClickZoomsButNotIntoIdenticalSamples) {
  // Leaves 1 and 2 identical (similarity 1).
  Built b(std::vector<Merge>{{2, 1, 2, 1.0f}, {3, 1, 3, 0.5f}, {4, 1, 4, 0.0f}});
  Canvas canvas(640, 480);
  Dendrogram& d = *b.d;
  d.Paint(canvas.dc);
  d.SetAxes();
  Pointer p(d, canvas);
  DgNode* root = d.Root();
  // The single sample is the high side of each later merge and so the first child; the group built
  // so far is always second. From the root that leads to the merge at 0.5 and from there to the
  // one at 1.
  DgNode* half = root->second;  // the merge at 0.5
  ASSERT_FALSE(half->IsLeaf());
  DgNode* same = half->second;
  ASSERT_FLOAT_EQ(d.Similarity(same), 1.0f);
  tagPOINT at = d.NodePixel(same);
  p.send(&Dendrogram::LButtonDblClk, at.x + 1, at.y);
  EXPECT_EQ(d.ZoomNode(), root) << "similarity 1 does not zoom";
  at = d.NodePixel(half);
  p.send(&Dendrogram::LButtonDblClk, at.x, at.y);
  EXPECT_EQ(d.ZoomNode(), half);
  // Right on the zoom node zooms out one level.
  d.SetCrndTool();
  // The zoom changed what the axes span, so the node's pixel has to be worked out again before the
  // click.
  d.SetAxes();
  at = d.NodePixel(half);
  p.send(&Dendrogram::LButtonDown, at.x, at.y);
  p.send(&Dendrogram::LButtonUp, at.x, at.y);
  EXPECT_EQ(d.CurrentNode(), half);
  MvTextEvent key;
  // The keys are the virtual key codes: 39 is Right, 38 Up, 40 Down and 13 Enter. On the zoom node
  // Right widens the zoom to the parent; on a node below it, as later in this test, it only moves
  // the current node to the parent.
  key.key = 39;
  key.dc.Set(0, canvas.hdc(), 0);
  EXPECT_EQ(d.KbdChar(key), 1);
  EXPECT_EQ(d.ZoomNode(), root);
  EXPECT_EQ(d.CurrentNode(), root);
  key.key = 38;
  d.KbdChar(key);
  EXPECT_EQ(d.CurrentNode(), root->first) << "up goes to the first child";
  // Down goes to the second child. On a leaf that pointer holds the next leaf in drawing order, so
  // following it blindly would jump to another leaf.
  key.key = 40;
  d.KbdChar(key);
  EXPECT_EQ(d.CurrentNode(), root->first) << "a leaf has no children to go to";
  key.key = 39;
  d.KbdChar(key);
  key.key = 40;
  d.KbdChar(key);
  EXPECT_EQ(d.CurrentNode(), half);
  key.key = 13;
  d.KbdChar(key);
  EXPECT_EQ(d.ZoomNode(), half);
}

// Printing over the headless page printer, A4 portrait at 96 pixels an inch unless set.
class DendrogramPrintTest : public ::testing::Test {
 protected:
  // The printer is reached through the library's state, so the previous one is kept for TearDown.
  // The page printer is global as well and is put back to its defaults before and after each test.
  void SetUp() override {
    kept = qemLibraryState().printer;
    printer = new MvPrinter;
    printer->AddRef();
    qemLibraryState().printer = printer;
    platform::SetPagePrinter(platform::PagePrinter{});
  }
  void TearDown() override {
    // The library gets its old printer back before this one is released, so it never points at a
    // printer that is gone.
    qemLibraryState().printer = kept;
    printer->Release();
    platform::SetPagePrinter(platform::PagePrinter{});
  }
  MvPrinter* printer = nullptr;
  MvPrinter* kept = nullptr;
};

TEST_F(DendrogramPrintTest, ExpandedPrintPagesWholeLeafLines) {
  Built b(chain(100));
  Dendrogram& d = *b.d;
  ASSERT_TRUE(d.IsExpanded());
  SIZE a4{794, 1123};
  // The plot's 640 x 480 is scaled to the paper's width: 794 / 640 * 480 is 595 after truncation.
  // The page's height in plot units is then 1123 / 595 * 480, truncated to 905.
  const int s = static_cast<int>(a4.cx / 640.0f * 480.0f);
  const ULONG step = static_cast<ULONG>(a4.cy / static_cast<float>(s) * 480.0f);
  const int cursorBefore = d.CursorPixel(false);
  tagRECT size = d.PrintSize();
  EXPECT_EQ(d.PageStep(), step);
  EXPECT_EQ(d.PageStep(), 905u);
  ASSERT_EQ(d.PageCount(), 2u);
  const LONG header = 19 + 2 * 12 + 1;
  EXPECT_EQ(d.PageEnd(1), header + 71 * 12);
  EXPECT_EQ(d.PageEnd(1), 896);
  EXPECT_EQ(d.PageEnd(2), 1244);
  EXPECT_EQ(d.PageEnd(2) - d.PageEnd(1), 29 * 12);
  EXPECT_EQ(d.PageEnd(3), d.PageEnd(2)) << "no leaf left for a third page";
  // Portrait: the width square, split by the page count, widened by a twentieth of the width.
  const LONG m = 640 / 20;
  EXPECT_TRUE(same(size, tagRECT{-m, -m, 640 + m, 640 / 2 + m})) << text(size);
  EXPECT_EQ(d.CursorPixel(false), cursorBefore) << "the on-screen cursor is left alone";
  EXPECT_EQ(d.Whole().bottom, 44 + 100 * 12) << "laid out one label line per leaf";
  Canvas canvas(800, 1400, 0xFFFFFF);
  // Rows 32 to 43 are searched: the margin is 32 and one text line is 12 high. Ink above the
  // margin does not count as the title.
  d.PrintPage(canvas.dc, 1, "Title");
  bool titled = false;
  for (int y = 0; y < 12 + m && !titled; ++y)
    for (int x = 0; x < 800 && !titled; ++x) titled = canvas.at(x, y) != 0xFFFFFFu && y >= m;
  EXPECT_TRUE(titled) << "the title heads the page below the top margin";
  EXPECT_FALSE(d.Whole().left != 0) << "the page's own layout is undone";
  d.RestoreRect();
  EXPECT_TRUE(same(d.Whole(), tagRECT{0, 0, 640, 480}));
  EXPECT_FALSE(d.IsSaved());
  // Without expansion the plot prints at its own size, with neither the added margin nor the split
  // by pages.
  d.SetExpanded(false);
  tagRECT shrunk = d.PrintSize();
  EXPECT_EQ(d.PageCount(), 1u);
  EXPECT_TRUE(same(shrunk, tagRECT{0, 0, 640, 480})) << "one page, the plot as it is";
  d.RestoreRect();
}

TEST_F(DendrogramPrintTest, NoPageSizeGivesAnEmptyPrint) {
  // SetUp has already kept the library's own printer, so clearing the pointer here does not
  // outlast the test. The page count is still 1, not 0, although the print has no width.
  qemLibraryState().printer = nullptr;
  Built b(chain(10));
  tagRECT size = b.d->PrintSize();
  EXPECT_EQ(size.right - size.left, 0);
  EXPECT_EQ(b.d->PageCount(), 1u);
  b.d->RestoreRect();
  EXPECT_TRUE(same(b.d->Whole(), tagRECT{0, 0, 640, 480}));
}

// The expanded print's two pages: each titled below the top margin, every leaf's label whole on
// exactly one of them (none split, none lost), page 2 starting with the leaf after page 1's last.
TEST_F(DendrogramPrintTest, EveryLabelIsWholeOnExactlyOnePage) {
  Built b(chain(100));
  Dendrogram& d = *b.d;
  d.PrintSize();
  ASSERT_EQ(d.PageCount(), 2u);
  std::vector<ULONG> order;
  for (DgNode* leaf = Dendrogram::FirstLeaf(d.Root()); leaf; leaf = leaf->second) order.push_back(leaf->index);
  ASSERT_EQ(order.size(), 100u);
  const COLORREF paper = 0xFFFFFF;
  std::vector<dgtest::Shot> pages;
  for (ULONG p = 1; p <= 2; ++p) {
    Canvas canvas(800, 1400, paper);
    d.PrintPage(canvas.dc, p, "Title");
    pages.push_back(dgtest::shoot(canvas));
  }
  const DendrPlotInfo info = d.GetPlotInfo();
  DendrogramFonts& fonts = qemDendrogramFonts();
  // The title is looked for in the two text lines below the margin and the labels only beneath
  // them, so neither search can match the other's text.
  const LONG m = 640 / 20, room = 2 * static_cast<LONG>(info.infoCharHeight);
  const tagRECT labels{0, m + room, 200, 1400};
  auto onPage = [&](size_t k, const dgtest::Shot& page) {
    const ULONG i = order[k];
    std::string name = i < 4 ? std::string("Smp") + char('A' + i) : "Sample " + std::to_string(i + 1);
    // The fonts are shared, not the test's own. The colour is changed only for the search, since
    // labels are drawn in their leaf's colour, and is then put back.
    ULONG kept = fonts.leaf.GetColor();
    fonts.leaf.SetColor(d.LeafColor(i));
    bool shown = dgtest::shows(page, labels, fonts.leaf, name.c_str(), info.backColor, static_cast<int>(info.leafCharWidth));
    fonts.leaf.SetColor(kept);
    return shown;
  };
  for (const auto& page : pages)
    EXPECT_TRUE(dgtest::shows(page, tagRECT{0, m, 800, m + room}, fonts.info, "Title", paper)) << "titled";
  std::vector<int> first(2, -1), count(2, 0);
  for (size_t k = 0; k < 100; ++k) {
    // k is the leaf's place in drawing order, not its index. A label cut at the page break would
    // be whole on neither page, and one repeated would be whole on both; the two answers would be
    // equal in either case.
    bool a = onPage(k, pages[0]), b2 = onPage(k, pages[1]);
    EXPECT_NE(a, b2) << "leaf line " << k << " whole on exactly one page";
    int p = a ? 0 : 1;
    if (first[p] < 0) first[p] = static_cast<int>(k);
    ++count[p];
  }
  EXPECT_EQ(count, (std::vector<int>{71, 29}));
  // Page 1 holds places 0 to 70, so page 2 has to open with 71.
  EXPECT_EQ(first, (std::vector<int>{0, 71}));
  d.RestoreRect();
}

// On a printer of two colours every pixel is a grey, the colour bar's bands distinct greys; the
// colours of the view and its fonts are as they were afterwards.
TEST_F(DendrogramPrintTest, AMonochromePrinterGetsGreysAndTheColoursComeBack) {
  platform::PagePrinter mono;
  mono.colours = 2;
  platform::SetPagePrinter(mono);
  Built b(chain(10));
  Dendrogram& d = *b.d;
  // Cuts the chain into several clusters; with the cursor on the root the bar would have a single
  // band and the count of greys would prove nothing.
  d.SetCursor(0.5f);
  d.NumberClusters();
  d.SetExpanded(false);
  const DendrPlotInfo before = d.GetPlotInfo();
  DendrogramFonts& fonts = qemDendrogramFonts();
  const ULONG tick = fonts.tick.GetColor(), information = fonts.info.GetColor();
  d.PrintSize();
  // 0x123456 is not a grey, so a pixel the page left unpainted would fail the check below as well.
  Canvas canvas(640, 480, 0x123456);
  d.PrintPage(canvas.dc, 1, nullptr);
  std::set<COLORREF> bar;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      COLORREF c = canvas.at(x, y);
      // A grey has equal red, green and blue bytes. The bar's greys are gathered from one column
      // inside its pane.
      ASSERT_TRUE((c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF)) << x << ", " << y << ": " << c;
      if (x == d.ColorBar().left + 1 && y > d.ColorBar().top && y < d.ColorBar().bottom) bar.insert(c);
    }
  EXPECT_GE(bar.size(), 2u) << "the clusters' bands";
  EXPECT_EQ(canvas.at(d.Zoom().left + 1, d.Zoom().top + 1), before.printWhite);
  d.RestoreRect();
  const DendrPlotInfo after = d.GetPlotInfo();
  // Comparing the whole structure catches a change to a field the test does not name.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_EQ(fonts.tick.GetColor(), tick);
  EXPECT_EQ(fonts.info.GetColor(), information);
  Canvas screen(640, 480);
  d.Paint(screen.dc);
  EXPECT_EQ(screen.at(d.ColorBar().left + 1, d.ColorBar().top + 2), 0x0000A0u) << "the bar in colour again";
}

}  // namespace
