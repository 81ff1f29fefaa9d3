// The road a user takes first, on an X server and worked by injected input only: a data file
// opened through the open dialog as first offered, a PCA run from the run dialog, its scores
// chart drawn where the plot's limits put the samples, a rubber band selecting five of them, the
// data table opened from the object manager showing their rows selected, and the program left
// from its File menu without saving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/owl/mdi.h"
#include "platform/user/dialog_template.h"
#include "platform/user/list_box.h"
#include "platform/user/menu.h"
#include "platform/user/menu_bar.h"
#include "platform/user/scroll_bar.h"
#include "platform/user/message.h"
#include "platform/user/message_box.h"
#include "platform/user/non_client.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/prefs/pref_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/table/data_edit_view.h"
#include "qem/table/data_table.h"
#include "qem/views/dadudiv_plot.h"
#include "qem/views/view_info.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/object_ident.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/locale_frame.h"
#include "solvarine/frame/qem_callback.h"
#include "solvarine/frame/solvarine_app.h"
#include "solvarine/objman/object_manager.h"
#include "solvarine/objman/om_object.h"
#include "solvarine/objman/tree_panel.h"
#include "testing/scratch_config.h"
#include "testing/ui_driver/ui_driver.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/mapped_matrix.h"
// Last: the X headers' macros would meet our names, and their Font type our class of that name.
#define Font XServerFont
#include <X11/X.h>
#include <X11/keysym.h>
#undef Font

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAlgorithmList = 201, kRunButton = 208;
constexpr unsigned kRunDialogTitle = 15051;
constexpr int kPicked = 5;

// The window holding the focus that has a control of that id: the dialog the user is in.
HWND focusedDialogWith(int id) {
  for (HWND h = GetFocus(); h; h = GetParent(h))
    if (GetDlgItem(h, id)) return h;
  return 0;
}

POINT screenOf(HWND hwnd, POINT p) {
  ClientToScreen(hwnd, &p);
  return p;
}

// A rectangle of a dialog template in dialog units, in the dialog's client pixels.
RECT mapped(HWND dialog, int x, int y, int width, int height) {
  RECT r{x, y, x + width, y + height};
  MapDialogRect(dialog, &r);
  return r;
}

// One plotted sample: its number and where the test puts its symbol.
struct Symbol {
  ULONG sample;
  double x, y;
};

// What the scores plot shows, read on the program's thread.
struct ScoresChart {
  std::string title;
  POINT paneOrigin{0, 0};
  RECT pane{}, data{};
  std::vector<Symbol> symbols;
};

DadudivPlot* cloudOf(MvPlot* plot) {
  return plot ? dynamic_cast<DadudivPlot*>(plot->GetViewObjectPtrForThisPlot()) : nullptr;
}

std::string titleOf(MvPlot* plot) {
  MvName* title = plot->GenPlotWindowTitle();
  std::string out = title && title->Text() ? title->Text() : "";
  if (title) title->Release();
  return out;
}

// The scores' point cloud in the active chart: the chart's own plot or one its multiplot holds.
MvPlot* scoresPlot() {
  MvChart* chart = qemGetActiveChart();
  MvPlot* root = chart ? chart->GetRootPlot() : nullptr;
  if (!root) return nullptr;
  std::vector<MvPlot*> plots{root};
  root->GetAllSubPlots(plots);
  for (MvPlot* plot : plots)
    if (cloudOf(plot) && titleOf(plot).find("Scores") != std::string::npos) return plot;
  return nullptr;
}

// Where a cloud shown unturned puts each plotted row: each axis's limits to [-1, 1] (by its own
// span, or by the widest of the three where the plot keeps the data's proportions), the cube's
// diagonal filling the shorter side of the data rectangle, x to the right and y up from its centre.
ScoresChart readScores(MvPlot* plot) {
  ScoresChart out;
  DadudivPlot* view = cloudOf(plot);
  MappedMatrix* values = view ? view->GetMappedMatrix() : nullptr;
  ViewInfo* settings = view ? view->ViewInfoRef() : nullptr;
  if (!values || !settings) return out;
  out.title = titleOf(plot);
  HWND pane = plot->GetWindowHandle();
  GetClientRect(pane, &out.pane);
  out.paneOrigin = screenOf(pane, POINT{0, 0});
  const _IRC& r = plot->GetRect();
  out.data = RECT{r.left, r.top, r.right, r.bottom};
  const ULONG chosen[2] = {settings->IdxAxisXSpnr(), settings->IdxAxisYSpnr()};
  ULONG columns[2];
  for (int k = 0; k < 2; ++k) columns[k] = chosen[k] == 0 || chosen[k] == 0xFFFFFFFFu ? ULONG(k + 1) : chosen[k];
  const ULONG z = settings->IdxAxisZSpnr() == 0 || settings->IdxAxisZSpnr() == 0xFFFFFFFFu ? 3 : settings->IdxAxisZSpnr();
  double lo[3], hi[3], widest = 0;
  const ULONG all[3] = {columns[0], columns[1], z};
  for (int k = 0; k < 3; ++k) {
    lo[k] = 1e300, hi[k] = -1e300;
    for (ULONG i = 1; i <= values->GetRows(); ++i) {
      lo[k] = std::min(lo[k], double(values->Get(all[k], i)));
      hi[k] = std::max(hi[k], double(values->Get(all[k], i)));
    }
    widest = std::max(widest, hi[k] - lo[k]);
  }
  const bool ownSpans = settings->ScalingTypeSpnr() != 0;
  const double halfX = (ownSpans ? hi[0] - lo[0] : widest) / 2, halfY = (ownSpans ? hi[1] - lo[1] : widest) / 2;
  const double w = out.data.right - out.data.left, h = out.data.bottom - out.data.top;
  const double cx = out.data.left + w / 2, cy = out.data.top + h / 2, scale = std::min(w, h) / 2 / std::sqrt(3.0);
  for (ULONG i = 1; i <= values->GetRows(); ++i) {
    const double px = (values->Get(columns[0], i) - (lo[0] + hi[0]) / 2) / halfX;
    const double py = (values->Get(columns[1], i) - (lo[1] + hi[1]) / 2) / halfY;
    out.symbols.push_back({values->GetSourceRow(i), cx + px * scale, cy - py * scale});
  }
  return out;
}

// A rubber band from a point inside the data rectangle to one of its corners that holds exactly
// five symbols, each far enough from the others and from the axes through the centre to be seen
// alone, with no other symbol within 3 pixels of the band's inner edges.
struct Band {
  POINT from, to;
  std::set<ULONG> inside;
};

constexpr double kAlone = 5, kEdgeRoom = 3, kAxisRoom = 5;

std::optional<Band> findBand(const ScoresChart& c) {
  const std::vector<Symbol>& all = c.symbols;
  const double cx = (c.data.left + c.data.right) / 2.0, cy = (c.data.top + c.data.bottom) / 2.0;
  auto alone = [&](const Symbol& s) {
    if (std::abs(s.x - cx) < kAxisRoom || std::abs(s.y - cy) < kAxisRoom) return false;
    for (const Symbol& o : all)
      if (&o != &s && std::hypot(o.x - s.x, o.y - s.y) < kAlone) return false;
    return true;
  };
  const POINT corners[4] = {{c.data.left + 1, c.data.top + 1}, {c.data.right - 2, c.data.top + 1},
                            {c.data.left + 1, c.data.bottom - 2}, {c.data.right - 2, c.data.bottom - 2}};
  for (const POINT& corner : corners) {
    const double sx = corner.x < cx ? -1 : 1, sy = corner.y < cy ? -1 : 1;
    for (const Symbol& a : all)
      for (const Symbol& b : all) {
        // The band's inner corner just inside a's column and b's row, on the corner's side.
        const double tx = a.x - sx * 1.5, ty = b.y - sy * 1.5;
        std::set<ULONG> in;
        bool clear = true;
        for (const Symbol& s : all) {
          const double dx = (s.x - tx) * sx, dy = (s.y - ty) * sy;
          if (dx > 0 && dy > 0) {
            in.insert(s.sample);
            clear = clear && alone(s);
          } else if (dx > -kEdgeRoom && dy > -kEdgeRoom) {
            clear = false;
          }
        }
        if (clear && in.size() == size_t(kPicked))
          return Band{POINT{LONG(std::lround(tx)), LONG(std::lround(ty))}, corner, in};
      }
  }
  return std::nullopt;
}

// The samples of the plot's selection in the workspace, counted from 1.
std::set<ULONG> selectedSamples(MvPlot* plot) {
  std::set<ULONG> out;
  PlotDescriptor* pd = plot ? plot->GetPlotDescriptor() : nullptr;
  MvName* id = pd ? pd->GetSelectionID(0) : nullptr;
  DataType* held = id && id->Text() ? qemSELGet(pd->GetExclude(), id->Text(), pd->GetSampleMap()) : nullptr;
  if (auto* bits = dynamic_cast<DataBitmap*>(held))
    for (ULONG i = 0; i < bits->NumBits(); ++i)
      if (bits->TestBit(bits->GetBaseIndex() + i)) out.insert(i + 1);
  if (held) held->Shake();
  return out;
}

std::string labelOf(HMENU menu, int position) {
  char text[256] = "";
  GetMenuString(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

// The positions from the frame's menu bar down to the first item that wanted takes; empty when
// none does.
std::vector<int> pathTo(HMENU menu, const std::function<bool(HMENU, int)>& wanted) {
  for (int k = 0; k < GetMenuItemCount(menu); ++k) {
    if (HMENU sub = GetSubMenu(menu, k)) {
      std::vector<int> below = pathTo(sub, wanted);
      if (!below.empty()) {
        below.insert(below.begin(), k);
        return below;
      }
    } else if (wanted(menu, k)) {
      return {k};
    }
  }
  return {};
}

// Clicks the frame's menu bar item, then each row down the path, each once its popup is open.
bool chooseMenuItem(uitest::UiDriver& d, const std::function<bool(HMENU, int)>& wanted) {
  std::vector<int> path;
  HMENU menu = 0;
  POINT item{};
  // The menu bar follows the active window, which the input just sent may not have changed yet.
  for (const auto until = Clock::now() + uitest::kWaitLimit; path.empty() && Clock::now() < until;) {
    d.OnUiThread([&] {
      HWND main = SlvApplication()->GetFrame()->GetHandle();
      menu = GetMenu(main);
      path = pathTo(menu, wanted);
      RECT r{};
      if (!path.empty() && GetMenuItemRect(main, menu, UINT(path[0]), &r))
        item = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    });
    if (path.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (path.empty()) return false;
  d.Click(item.x, item.y);
  for (size_t level = 1; level < path.size(); ++level) {
    bool open = false;
    const auto until = Clock::now() + uitest::kWaitLimit;
    while (!open && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      d.OnUiThread([&] {
        HMENU popup = GetSubMenu(menu, path[level - 1]);
        RECT r{};
        if (popup && GetMenuItemRect(0, popup, UINT(path[level]), &r)) {
          item = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
          menu = popup;
          open = true;
        }
      });
    }
    if (!open) return false;
    d.Click(item.x, item.y);
  }
  return true;
}

// The object manager's tree and the node of the data set: the first exclusion set under the
// file's root.
TreePanel* treePanel() {
  ObjectManager* om = SlvApplication()->GetCallBack()->GetObjectManager();
  return om ? om->GetPanel() : nullptr;
}

OmObject* dataNode(OmObject* from) {
  for (OmObject* n = from ? from->FirstChild() : nullptr; n; n = n->NextSibling()) {
    DtObject* object = n->GetSrcObject();
    if (object && object->GetObjectID() && object->GetObjectID()->GetSetManType() == SMT_XCLSET) return n;
    if (OmObject* below = dataNode(n)) return below;
  }
  return nullptr;
}

// The outermost closed branch above the node; null once the node is on screen.
OmObject* closedAbove(OmObject* node) {
  OmObject* closed = nullptr;
  for (OmObject* p = node ? node->GetParent() : nullptr; p; p = p->GetParent())
    if (!p->isOpen()) closed = p;
  return closed;
}

POINT lineScreenPoint(TreePanel* panel, OmObject* node) {
  const RECT r = panel->LineRect(node);
  return screenOf(panel->GetHandle(), POINT{r.left + 6, (r.top + r.bottom) / 2});
}

// The data table among the active chart's plots.
MvPlot* tablePlot() {
  MvChart* chart = qemGetActiveChart();
  MvPlot* root = chart ? chart->GetRootPlot() : nullptr;
  if (!root) return nullptr;
  std::vector<MvPlot*> plots{root};
  root->GetAllSubPlots(plots);
  for (MvPlot* plot : plots)
    if (auto* view = dynamic_cast<DataEditView*>(plot->GetViewObjectPtrForThisPlot());
        plot->GetViewID() == 6 && view && view->GetTable())
      return plot;
  return nullptr;
}

DataTable* gridOf(MvPlot* plot) {
  auto* view = plot ? dynamic_cast<DataEditView*>(plot->GetViewObjectPtrForThisPlot()) : nullptr;
  return view ? view->GetTable() : nullptr;
}

// The cells of a grid row on screen, inside their grid lines, in the pane's client pixels.
std::vector<RECT> rowCells(const DataTable& grid, ULONG row) {
  std::vector<RECT> out;
  const int top = grid.RowTop(row) + 1, bottom = grid.RowTop(row) + grid.RowHeight(row);
  for (ULONG c = grid.FirstVisibleColumn(); c && c <= grid.LastVisibleColumn(); ++c) {
    const int left = grid.ColumnLeft(c) + 1, right = grid.ColumnLeft(c) + grid.ColumnWidth(c);
    if (right <= grid.CellArea().right && left < right && top < bottom) out.push_back(RECT{left, top, right, bottom});
  }
  return out;
}

// The grid row showing the sample, 0 when none does.
ULONG gridRowOf(const DataTable& grid, ULONG sample) {
  for (ULONG row = 1; row <= grid.RowMap().Count(grid.Rows()); ++row)
    if ((grid.RowMap().identity ? row : grid.RowMap().At(row)) == sample) return row;
  return 0;
}

bool rowWhollyShown(const DataTable& grid, ULONG row) {
  return row >= grid.FirstVisibleRow() && grid.RowTop(row) + grid.RowHeight(row) <= grid.CellArea().bottom;
}

// How a grid row shows: the share of its cells' pixels in the selection colour.
struct RowShown {
  ULONG sample, row;
  double selectedShare;
  bool gridSelected;  // as the grid itself holds it
};

unsigned screenColour(ULONG colourRef) {
  return ((colourRef & 0xFF) << 16) | (colourRef & 0xFF00) | ((colourRef >> 16) & 0xFF);
}

// The object manager's caption as the window layer lays it out, read on the program's thread.
constexpr int kFrameWidth = 4, kCaptionRows = 18, kCaptionShotRows = kFrameWidth + kCaptionRows;

struct ManagerCaption {
  bool active = false;
  RECT window{};
  int textEnd = 0;  // the caption text's right edge, in window pixels
  int buttons = 0;  // the first button's left edge
  std::vector<unsigned> shot;
};

ManagerCaption readManagerCaption() {
  ManagerCaption out;
  ObjectManager* om = SlvApplication()->GetCallBack()->GetObjectManager();
  auto* child = om ? dynamic_cast<TMDIChild*>(om->GetTWindow()) : nullptr;
  out.active = child && child->GetClient() && child->GetClient()->GetActiveMDIChild() == child;
  if (!out.active) return out;
  HWND hwnd = om->GetWindowHandle();
  UpdateWindow(hwnd);
  GetWindowRect(hwnd, &out.window);
  RECT first{};
  if (!platform::CaptionPartRect(hwnd, HTMINBUTTON, &first)) platform::CaptionPartRect(hwnd, HTCLOSE, &first);
  out.buttons = first.left;
  char title[256] = "";
  const int n = GetWindowText(hwnd, title, sizeof title);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SIZE extent{0, 0};
  GetTextExtentPoint32A(dc, title, n, &extent);
  SelectObject(dc, old);
  DeleteDC(dc);
  out.textEnd = std::min<int>(kFrameWidth + 4 + extent.cx, out.buttons - 2);
  return out;
}

TEST(PcaRunOnX, OpenRunSelectInTheScoresAndLeaveWithoutSaving) {
  testkit::XServer server;
  testkit::ScratchConfig config;
  uitest::UiDriver driver(server);
  if (!driver.Ready()) GTEST_SKIP() << driver.Reason();
  uitest::ProgramFolders scratch("pca-run-ui");
  const std::string iris = scratch.CopyExample("iris.csv");

  std::string loadedTitle;
  unsigned long samples = 0;
  bool managerShown = false;
  std::string pickedAlgorithm;
  ScoresChart scores;
  std::string chartTitle;
  bool statusKept = false;
  WINDOWPLACEMENT statusPlace{};
  bool expandable = false;
  std::vector<unsigned> image;
  std::set<ULONG> picked, selected;
  std::string promptText, savePrompt;
  bool tableOpened = false;
  std::vector<RowShown> shownRows, unselectedRows;
  ManagerCaption managerCaption;
  const int status = driver.Run({}, [&](uitest::UiDriver& d) {
    const uitest::XWindowId frame = d.WaitForWindow("Solvarine");
    ASSERT_NE(frame, 0u) << "no frame came";
    // One chart after a run: the first of PCA's, its scores.
    ASSERT_TRUE(d.OnUiThread([] { qemUserPrefUIntSet("Charts", "MaxNumPlotsShownAfterRun", "1/0/20"); }));

    // The open dialog as first offered: its filter is the projects', the name typed a csv file's.
    d.Focus(frame);
    d.Key(XK_d, ControlMask);
    const uitest::XWindowId open = d.WaitForWindow("Open Data File");
    ASSERT_NE(open, 0u) << "Ctrl+D opened no dialog";
    d.Focus(open);
    d.Type(iris);
    d.Key(XK_Return);
    ASSERT_TRUE(d.WaitUntilGone("Open Data File"));
    ASSERT_NE(d.WaitForWindow("iris.csv"), 0u) << testing::PrintToString(d.Titles());
    loadedTitle = d.TitleOf(frame);
    ASSERT_TRUE(d.OnUiThread([&] {
      samples = qemGetNumSamples();
      ObjectManager* om = SlvApplication()->GetCallBack()->GetObjectManager();
      managerShown = om && IsWindowVisible(om->GetWindowHandle());
    }));

    // Ctrl+R, PCA clicked in the algorithms' list, Run: every place from the dialog's template.
    d.Focus(frame);
    d.Key(XK_r, ControlMask);
    const uitest::XWindowId runDialog = d.WaitForWindow(SlvGetStr(kRunDialogTitle));
    ASSERT_NE(runDialog, 0u) << testing::PrintToString(d.Titles());
    POINT pca{}, run{};
    ASSERT_TRUE(d.OnUiThread([&] {
      HWND dialog = focusedDialogWith(kAlgorithmList);
      HWND list = GetDlgItem(dialog, kAlgorithmList);
      const auto index = SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("PCA"));
      const auto top = SendMessage(list, LB_GETTOPINDEX, 0, 0);
      const auto height = SendMessage(list, LB_GETITEMHEIGHT, 0, 0);
      const RECT box = mapped(dialog, 7, 18, 100, 84), button = mapped(dialog, 270, 187, 50, 14);
      // Inside the list's one-pixel border, the middle of the item's row.
      pca = screenOf(dialog, POINT{box.left + 12, LONG(box.top + 1 + (index - top) * height + height / 2)});
      run = screenOf(dialog, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    }));
    d.Click(pca.x, pca.y);
    // The click reaches the list when the program has read it: until then the first choice shows.
    for (const auto by = Clock::now() + uitest::kWaitLimit; pickedAlgorithm != "PCA" && Clock::now() < by;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      pickedAlgorithm.clear();
      ASSERT_TRUE(d.OnUiThread([&] {
        HWND list = GetDlgItem(focusedDialogWith(kAlgorithmList), kAlgorithmList);
        for (int k = 0; k < int(SendMessage(list, LB_GETCOUNT, 0, 0)); ++k)
          if (SendMessage(list, LB_GETSEL, WPARAM(k), 0) > 0) {
            char name[256] = "";
            SendMessage(list, LB_GETTEXT, WPARAM(k), LPARAM(name));
            pickedAlgorithm += name;
          }
      }));
    }
    d.Click(run.x, run.y);
    ASSERT_TRUE(d.WaitUntilGone(SlvGetStr(kRunDialogTitle)));

    // The chart the batch opened, its scores plot double-clicked to fill it when it shares it.
    const auto until = Clock::now() + uitest::kWaitLimit;
    POINT cell{};
    bool shown = false;
    std::string seen;
    while (!shown && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_TRUE(d.OnUiThread([&] {
        MvPlot* plot = scoresPlot();
        seen.clear();
        if (MvChart* c = qemGetActiveChart()) {
          std::vector<MvPlot*> all{c->GetRootPlot()};
          c->GetRootPlot()->GetAllSubPlots(all);
          for (MvPlot* p : all)
            seen += titleOf(p) + "/" + std::to_string(p->GetViewID()) + "/" +
                    (p->GetViewObjectPtrForThisPlot() ? p->GetViewObjectPtrForThisPlot()->GetViewName() : "-") + "; ";
        }
        if (!plot) return;
        shown = true;
        chartTitle = qemGetActiveChart()->GetCaption() ? qemGetActiveChart()->GetCaption() : "";
        const _IRC& r = plot->GetRect();
        cell = screenOf(plot->GetWindowHandle(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        expandable = plot != qemGetActiveChart()->GetRootPlot();
      }));
    }
    ASSERT_TRUE(shown) << "no scores plot came: " << seen;
    // The batch's status window came and went: it keeps its place as it closes, which on a busy
    // machine may come after the chart.
    for (const auto by = Clock::now() + uitest::kWaitLimit; Clock::now() < by;) {
      ASSERT_TRUE(d.OnUiThread([&] {
        statusKept = qemUserPrefWindPlaceGet("Solvarine", "RunStatus Dialog", &statusPlace);
      }));
      if (statusKept && statusPlace.rcNormalPosition.right > statusPlace.rcNormalPosition.left) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (expandable) d.DoubleClick(cell.x, cell.y);
    // Read once the plot fills the pane and is drawn there.
    const auto filled = Clock::now() + uitest::kWaitLimit;
    for (bool whole = false; !whole && Clock::now() < filled;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_TRUE(d.OnUiThread([&] {
        MvPlot* plot = scoresPlot();
        RECT pane{};
        GetClientRect(plot->GetWindowHandle(), &pane);
        whole = plot->GetRect().right - plot->GetRect().left >= pane.right * 3 / 4;
        if (!whole) return;
        UpdateWindow(plot->GetWindowHandle());
        scores = readScores(plot);
      }));
    }
    ASSERT_NE(scores.title.find("Scores"), std::string::npos) << scores.title;
    ASSERT_GT(scores.symbols.size(), size_t(kPicked));
    image = d.ScreenImage(scores.paneOrigin.x, scores.paneOrigin.y, scores.pane.right, scores.pane.bottom);

    const std::optional<Band> band = findBand(scores);
    ASSERT_TRUE(band.has_value()) << "no corner of the plot holds five symbols apart from the rest";
    picked = band->inside;
    // The select tool from the chart's menu, then the band from its inner corner outwards.
    const std::string selectTool = SlvGetStr(10527);
    ASSERT_TRUE(chooseMenuItem(d, [&](HMENU menu, int k) { return labelOf(menu, k) == selectTool; }))
        << "no " << selectTool << " in the menus";
    // The band only once the plot's tool is the select tool (cursor mode 1).
    const auto toolBy = Clock::now() + uitest::kWaitLimit;
    for (bool selecting = false; !selecting && Clock::now() < toolBy;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_TRUE(d.OnUiThread([&] {
        DadudivPlot* view = cloudOf(scoresPlot());
        selecting = view && view->ViewInfoRef() && view->ViewInfoRef()->CursorModeSpnr() == 1;
      }));
    }
    d.Drag(scores.paneOrigin.x + band->from.x, scores.paneOrigin.y + band->from.y, scores.paneOrigin.x + band->to.x,
           scores.paneOrigin.y + band->to.y);
    // The band's end reaches the program after the driver let go: read once a selection is made.
    const auto chosen = Clock::now() + uitest::kWaitLimit;
    while (selected.empty() && Clock::now() < chosen) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_TRUE(d.OnUiThread([&] { selected = selectedSamples(scoresPlot()); }));
    }

    // The data table opened from the object manager: the data set's node selected in the tree,
    // each closed branch above it opened with a double click, then the manager's Create Charts.
    OmObject* data = nullptr;
    for (auto by = Clock::now() + uitest::kWaitLimit; Clock::now() < by;) {
      POINT open{};
      bool closed = false;
      ASSERT_TRUE(d.OnUiThread([&] {
        TreePanel* panel = treePanel();
        data = panel ? dataNode(panel->GetRoot()) : nullptr;
        OmObject* branch = closedAbove(data);
        if ((closed = branch != nullptr)) open = lineScreenPoint(panel, branch);
      }));
      if (!data || !closed) break;
      d.DoubleClick(open.x, open.y);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(data, nullptr) << "no data set in the object manager's tree";
    POINT node{};
    ASSERT_TRUE(d.OnUiThread([&] { node = lineScreenPoint(treePanel(), data); }));
    d.Click(node.x, node.y);
    // The click made the manager the active child: its caption rows, read from the screen.
    for (auto by = Clock::now() + uitest::kWaitLimit; !managerCaption.active && Clock::now() < by;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_TRUE(d.OnUiThread([&] { managerCaption = readManagerCaption(); }));
    }
    ASSERT_TRUE(managerCaption.active) << "the click in the tree left the manager inactive";
    managerCaption.shot = d.ScreenImage(managerCaption.window.left, managerCaption.window.top,
                                        managerCaption.window.right - managerCaption.window.left, kCaptionShotRows);
    const std::string createCharts = SlvGetStr(10609);
    ASSERT_TRUE(chooseMenuItem(d, [&](HMENU menu, int k) { return labelOf(menu, k) == createCharts; }))
        << "no " << createCharts << " in the menus";
    const auto tableBy = Clock::now() + uitest::kWaitLimit;
    for (bool drawn = false; !drawn && Clock::now() < tableBy;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_TRUE(d.OnUiThread([&] {
        DataTable* grid = gridOf(tablePlot());
        drawn = grid && grid->Rows() > 0 && grid->CellArea().bottom > grid->CellArea().top;
        if (drawn) tableOpened = true;
      }));
    }
    ASSERT_TRUE(tableOpened) << "no data table came";

    // Each selected sample's row, the grid paged down by its scroll bar until the row is whole
    // on screen (the grid's keys would move its cursor and so clear the selection).
    for (ULONG sample : selected) {
      ULONG row = 0;
      bool whole = false;
      std::string seen;
      for (auto by = Clock::now() + uitest::kWaitLimit; Clock::now() < by;) {
        POINT page{};
        bool canPage = false;
        ASSERT_TRUE(d.OnUiThread([&] {
          MvPlot* plot = tablePlot();
          if (!gridOf(plot)) return;
          const DataTable& grid = *gridOf(plot);
          row = gridRowOf(grid, sample);
          whole = row && rowWhollyShown(grid, row);
          HWND pane = plot->GetWindowHandle();
          platform::ScrollBarParts parts{};
          RECT window{};
          canPage = !whole && platform::GetScrollBarParts(pane, SB_VERT, &parts) && GetWindowRect(pane, &window) &&
                    parts.thumb.bottom + 2 < parts.moreArrow.top;
          seen = "rows " + std::to_string(grid.FirstVisibleRow()) + " to " + std::to_string(grid.LastVisibleRow());
          if (canPage)
            page = POINT{window.left + (parts.bar.left + parts.bar.right) / 2,
                         window.top + (parts.thumb.bottom + parts.moreArrow.top) / 2};
        }));
        if (whole || !canPage) break;
        d.Click(page.x, page.y);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      ASSERT_TRUE(whole) << "sample " << sample << " at grid row " << row << " not brought on screen: " << seen;
      // The row and one unselected row wholly on screen beside it, read from the screen.
      std::vector<RECT> cells, others;
      POINT origin{};
      RECT pane{};
      ULONG colour = 0, other = 0;
      bool held = false;
      ASSERT_TRUE(d.OnUiThread([&] {
        MvPlot* plot = tablePlot();
        const DataTable& grid = *gridOf(plot);
        UpdateWindow(plot->GetWindowHandle());
        GetClientRect(plot->GetWindowHandle(), &pane);
        origin = screenOf(plot->GetWindowHandle(), POINT{0, 0});
        colour = grid.GetDrawSettings().selected;
        cells = rowCells(grid, row);
        held = grid.IsRowSelected(row);
        for (ULONG r = grid.FirstVisibleRow(); !other && rowWhollyShown(grid, r); ++r) {
          const ULONG s = grid.RowMap().identity ? r : grid.RowMap().At(r);
          if (!selected.count(s)) other = r, others = rowCells(grid, r);
        }
      }));
      const std::vector<unsigned> shot = d.ScreenImage(origin.x, origin.y, pane.right, pane.bottom);
      auto share = [&](const std::vector<RECT>& rects) {
        size_t in = 0, all = 0;
        for (const RECT& r : rects)
          for (long y = r.top; y < r.bottom; ++y)
            for (long x = r.left; x < r.right; ++x, ++all)
              in += shot[size_t(y) * size_t(pane.right) + size_t(x)] == screenColour(colour);
        return all ? double(in) / double(all) : -1.0;
      };
      ASSERT_EQ(shot.size(), size_t(pane.right) * size_t(pane.bottom));
      shownRows.push_back({sample, row, share(cells), held});
      if (other) unselectedRows.push_back({0, other, share(others), false});
    }

    // Exit from the File menu, No to saving the changed data.
    ASSERT_TRUE(chooseMenuItem(d, [](HMENU menu, int k) { return GetMenuItemID(menu, k) == cm::kExit; }))
        << "no Exit in the File menu";
    const uitest::XWindowId prompt = d.WaitForWindow(SlvGetStr(10010));
    ASSERT_NE(prompt, 0u) << testing::PrintToString(d.Titles());
    POINT no{};
    ASSERT_TRUE(d.OnUiThread([&] {
      HWND box = focusedDialogWith(IDNO);
      RECT r{};
      GetWindowRect(GetDlgItem(box, IDNO), &r);
      no = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      promptText = platform::LastMessageBoxRequest().text;
      savePrompt = SlvGetStr(10007);
    }));
    d.Click(no.x, no.y);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(loadedTitle, "Solvarine - [iris.csv]") << "read as a csv file through the projects' filter";
  EXPECT_EQ(samples, 150u) << scratch.LogText();
  EXPECT_TRUE(managerShown);
  EXPECT_EQ(pickedAlgorithm, "PCA");
  EXPECT_NE(chartTitle.find("PCA"), std::string::npos) << chartTitle;
  EXPECT_TRUE(statusKept) << "the status window was shown";
  EXPECT_GT(statusPlace.rcNormalPosition.right - statusPlace.rcNormalPosition.left, 0);
  EXPECT_EQ(promptText, savePrompt);

  // Near each picked symbol's place, within 2 pixels, the plot is not its background (the
  // colour most of the data rectangle shows).
  ASSERT_EQ(image.size(), size_t(scores.pane.right) * size_t(scores.pane.bottom));
  auto at = [&](long x, long y) { return image[size_t(y) * size_t(scores.pane.right) + size_t(x)]; };
  std::map<unsigned, size_t> counts;
  for (long y = scores.data.top; y < scores.data.bottom; ++y)
    for (long x = scores.data.left; x < scores.data.right; ++x) ++counts[at(x, y)];
  ASSERT_GT(counts.size(), 1u) << "the client is not one colour";

  const unsigned background =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  // Each picked symbol centred within 2 pixels of its place: the middle of the pixels round it
  // that are not the background's and are nearer its place than any other symbol's.
  constexpr int kReach = 4;
  for (const Symbol& s : scores.symbols) {
    if (!picked.count(s.sample)) continue;
    double sumX = 0, sumY = 0;
    int inked = 0;
    for (int dy = -kReach; dy <= kReach; ++dy)
      for (int dx = -kReach; dx <= kReach; ++dx) {
        const long x = std::lround(s.x) + dx, y = std::lround(s.y) + dy;
        if (x < 0 || y < 0 || x >= scores.pane.right || y >= scores.pane.bottom || at(x, y) == background) continue;
        // A pixel nearer another symbol's place is that symbol's.
        const double own = std::hypot(double(x) - s.x, double(y) - s.y);
        bool theirs = false;
        for (const Symbol& o : scores.symbols)
          theirs = theirs || (o.sample != s.sample && std::hypot(double(x) - o.x, double(y) - o.y) < own);
        if (theirs) continue;
        sumX += double(x), sumY += double(y), ++inked;
      }
    ASSERT_GT(inked, 0) << "sample " << s.sample << " at " << s.x << "," << s.y;
    EXPECT_LE(std::hypot(sumX / inked - s.x, sumY / inked - s.y), 2.0)
        << "sample " << s.sample << " at " << s.x << "," << s.y << ", drawn at " << sumX / inked << "," << sumY / inked;
  }
  EXPECT_EQ(selected, picked) << "the rubber band selects exactly the samples it holds";

  // In the data table, the selected samples' rows in the selection colour (their text apart),
  // an unselected row's not.
  EXPECT_TRUE(tableOpened);
  EXPECT_EQ(shownRows.size(), selected.size());
  for (const RowShown& r : shownRows)
    EXPECT_GT(r.selectedShare, 0.6) << "sample " << r.sample << " at grid row " << r.row << (r.gridSelected ? "" : ", which the grid holds unselected");
  EXPECT_FALSE(unselectedRows.empty());
  for (const RowShown& r : unselectedRows) EXPECT_LT(r.selectedShare, 0.05) << "grid row " << r.row;

  // The active manager's caption: under the 4-pixel frame, 18 rows in the active caption's colour
  // wherever neither its text nor its buttons are (left of the text and between it and the
  // buttons); the frame's rows above are not that colour.
  const int width = managerCaption.window.right - managerCaption.window.left;
  ASSERT_EQ(managerCaption.shot.size(), size_t(width) * size_t(kCaptionShotRows));
  std::vector<int> plain;
  for (int x = kFrameWidth; x < kFrameWidth + 4; ++x) plain.push_back(x);
  for (int x = managerCaption.textEnd + 1; x < managerCaption.buttons; ++x) plain.push_back(x);
  const unsigned lit = screenColour(0x800000);
  for (int y = 0; y < kCaptionShotRows; ++y) {
    int litPixels = 0;
    for (int x : plain) litPixels += managerCaption.shot[size_t(y) * size_t(width) + size_t(x)] == lit;
    if (y < kFrameWidth) {
      EXPECT_EQ(litPixels, 0) << "frame row " << y;
    } else {
      EXPECT_EQ(litPixels, int(plain.size())) << "caption row " << y - kFrameWidth;
    }
  }

}

}  // namespace
