/*
 * Tests the table grid by painting it into an in-memory canvas and reading pixels back, and by
 * asking it for its geometry, labels, selections and print layout. The expected numbers rest on a
 * fixed 4 x 12 test face, 64-pixel columns and 18-pixel rows, so the fixtures put that face into
 * the drawing set the grids share and restore the old one afterwards. Data comes either from a
 * table the test owns or from the central data the base fixture makes. Further fixtures swap in a
 * recording receptor with a real window, a selection manager, or a printer with a headless page.
 * They put back the library state they replace, because it outlives a single test.
 */
#include "qem/table/data_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "grafon/drawing/font.h"
#include "grafon/printing/mv_printer.h"
#include "platform/gdi/printer.h"
#include "platform/user/window.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_state.h"
#include "qem/table/table_drawing_set.h"
#include "qem/tests/table_fixture.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "testing/mv_canvas.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/mapping.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// COLORREF keeps red in the lowest byte, so 0x0000FF is red and 0x00FF00 is green.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0;
constexpr COLORREF kSilver = 0xC0C0C0;
constexpr COLORREF kRed = 0x0000FF;
// Canvases are filled with this green where a test must tell an untouched pixel from one painted
// white.
constexpr COLORREF kSentinel = 0x00FF00;

// Every cell and header font of the shared set in the fixed test face, 4 x 12, restored after.
class FixedFaces {
 public:
  FixedFaces() {
    TableDrawingSet& s = TableDrawing();
    fonts_ = {&s.normalFont, &s.normalBoldFont, &s.selectedFont, &s.selectedBoldFont, &s.excludedFont,
              &s.excludedBoldFont, &s.numberFont, &s.numberSelectedFont, &s.printHeaderFont};
    // A copy of each font is taken before it is overwritten. The old colour is passed back in with
    // the new face, so that only the face and size change.
    for (Font* f : fonts_) {
      kept_.emplace_back(new Font);
      kept_.back()->Set(*f);
      LOGFONTA lf{};
      // A positive lfHeight asks GDI for the height of the character cell, so a line of text takes
      // 12 pixels.
      lf.lfHeight = 12;
      lf.lfWidth = 4;
      std::strcpy(lf.lfFaceName, kFixedTestFace);
      ULONG colour = f->GetColor();
      f->Set(&lf, &colour);
    }
    // The colours are kept as well, since some tests call SetColours, which changes them for every
    // grid. The order here is the one SetColours takes: normal, selected, excluded.
    colours_ = {s.normalColour, s.selectedColour, s.excludedColour};
  }
  ~FixedFaces() {
    for (size_t i = 0; i < fonts_.size(); ++i) fonts_[i]->Set(*kept_[i]);
    TableDrawing().SetColours(colours_[0], colours_[1], colours_[2]);
  }

 private:
  std::vector<Font*> fonts_;
  std::vector<std::unique_ptr<Font>> kept_;
  std::vector<ULONG> colours_;
};

// A table of its own: cols x rows, cell (c, r) = 10 c + r, names "c1".., "r1"...
struct OwnTable {
  // Matrix takes the column first, while the table's cell calls take the row first. Column 3, row
  // 2 holds 32. From row 11 on values repeat between columns: column 1, row 12 and column 2, row 2
  // both hold 22.
  OwnTable(ULONG cols, ULONG rows) : matrix(new Matrix(cols, rows)), colNames(new MvNames), rowNames(new MvNames) {
    matrix->AddRef();
    colNames->AddRef();
    rowNames->AddRef();
    for (ULONG c = 1; c <= cols; ++c)
      for (ULONG r = 1; r <= rows; ++r) matrix->Set(c, r, static_cast<float>(10 * c + r));
    for (ULONG c = 1; c <= cols; ++c) colNames->Add(("c" + std::to_string(c)).c_str());
    for (ULONG r = 1; r <= rows; ++r) rowNames->Add(("r" + std::to_string(r)).c_str());
  }
  ~OwnTable() {
    matrix->Release();
    colNames->Release();
    rowNames->Release();
  }
  // Passing false for original marks the data as not the central data, so columns are labelled by
  // plain number. Bits set in rowBits mark rows drawn as excluded.
  void bind(DataTable& t, DataBitmap* colBits = nullptr, DataBitmap* rowBits = nullptr, bool original = false) {
    t.SetData(matrix, colNames, rowNames, LNT_Own, LNT_Own, colBits, rowBits, original, false);
  }
  Matrix* matrix;
  MvNames* colNames;
  MvNames* rowNames;
};

// Ink of the test face: the pixels of a rectangle in the given colour.
std::vector<POINT> pixelsOf(const testkit::Canvas& c, const RECT& r, COLORREF colour) {
  // Right and bottom are exclusive, as in GDI rectangles, so a caller can pass a cell's own
  // rectangle without picking up the next cell's first pixels.
  std::vector<POINT> out;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (c.at(x, y) == colour) out.push_back(POINT{x, y});
  return out;
}

// How many characters a line of the test face shows: each inks a run two pixels wide.
int charactersAt(const testkit::Canvas& c, int x0, int x1, int y, COLORREF ink) {
  // Counts the changes from blank to ink along one pixel row. Ink at x 2, 3, 6 and 7 gives two
  // runs, hence two characters. A run cut off by x1 still counts, as it is counted where it
  // starts.
  int runs = 0;
  bool in = false;
  for (int x = x0; x < x1; ++x) {
    bool inked = c.at(x, y) == ink;
    if (inked && !in) ++runs;
    in = inked;
  }
  return runs;
}

POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class DataTableTest : public qemtest::TableFixture {
 protected:
  // As a member it is built before SetUp and destroyed after TearDown, so the test face is in
  // place for everything a test or a derived fixture does.
  FixedFaces faces;
};

TEST_F(DataTableTest, GeometryWithAllHeadersAndInDisplayModes) {
  OwnTable own(10, 30);
  DataTable t(0, 0, 640, 400, nullptr, 0, nullptr);
  own.bind(t);
  testkit::MvCanvas c(640, 400, kSentinel);
  t.MakeLineBitmaps(c.dc);
  t.Paint(c.dc);
  EXPECT_EQ(t.Corner().right - t.Corner().left, 88);
  EXPECT_EQ(t.Corner().bottom - t.Corner().top, 36);
  // The row headers take 88 pixels and a gap of 2 follows, so columns start at 90. Downwards, a
  // header band of 36 and the same gap put the first row at 38.
  EXPECT_EQ(t.ColumnBand().left, 90);
  EXPECT_EQ(t.CellArea().left, 90);
  EXPECT_EQ(t.CellArea().top, 38);
  RECT cell = t.CellRect(1, 1);
  EXPECT_EQ(cell.left, 90);
  EXPECT_EQ(cell.top, 38);
  // One column of 64 and one row of 18 further on: 90 + 64 = 154 and 38 + 18 = 56.
  EXPECT_EQ(cell.right, 154);
  EXPECT_EQ(cell.bottom, 56);
  // The dotted line right of column 2 starts its phase at y 39.
  EXPECT_EQ(c.at(218, 60), kBlack);
  // x 218 is the right edge of column 2, 90 + 2 * 64. Two neighbouring pixels of different colour
  // show that the line is dotted, not solid.
  EXPECT_EQ(c.at(218, 61), kWhite);
  // Row 3, column 2: its text ink lies inside the cell, after the margin and the half spare height.
  std::vector<POINT> ink = pixelsOf(c, RECT{155, 75, 217, 91}, kBlack);
  ASSERT_FALSE(ink.empty());
  for (POINT p : ink) {
    // Column 2 starts at 154, and a margin of 4 gives 158. Row 3 starts at 38 + 2 * 18 = 74, and
    // half of the spare height, (18 - 12) / 2 = 3, gives 77.
    EXPECT_GE(p.x, 158);
    EXPECT_GE(p.y, 77);
  }
  // 640 wide: the cells 550 wide show 9 columns; 400 high: 362 high show 21 rows.
  EXPECT_EQ(t.LastVisibleColumn(), 9u);
  // A partly visible row or column counts as visible: 550 / 64 is 8.6 and gives 9, 362 / 18 is
  // 20.1 and gives 21.
  EXPECT_EQ(t.LastVisibleRow(), 21u);
  t.FreeLineBitmaps();

  // In this mode the headers take no room, so the first cell moves to the origin.
  t.SetDisplayMode(2);
  cell = t.CellRect(1, 1);
  EXPECT_EQ(cell.left, 0);
  EXPECT_EQ(cell.top, 0);

  // Sums of widths beyond 32 bits.
  for (ULONG col = 1; col <= 3; ++col) t.SetColumnWidth(col, 1 << 30);
  // The sum is 3221225472, above the largest signed 32-bit value of 2147483647, so the result has
  // to be added up in 64 bits. A range whose end lies before its start has width 0.
  EXPECT_EQ(t.ColumnsWidth(1, 3), int64_t(3) << 30);
  EXPECT_EQ(t.ColumnsWidth(3, 2), 0);
  for (ULONG col = 1; col <= 3; ++col) t.SetColumnWidth(col, 64);

  testkit::MvCanvas frameOnly(640, 400, kSentinel);
  // This mode paints the outer frame and leaves the inside alone: the centre and the place of the
  // corner header keep the canvas colour.
  t.SetDisplayMode(1);
  t.Paint(frameOnly.dc);
  EXPECT_EQ(frameOnly.at(639, 200), kBlack);
  EXPECT_EQ(frameOnly.at(300, 399), kBlack);
  EXPECT_EQ(frameOnly.at(320, 200), kSentinel);
  EXPECT_EQ(frameOnly.at(45, 18), kSentinel);
}

// The cases sit on both sides of the width limits, 63 against 64 and 161 against 162. The
// rectangles start at 10, 10, so a class taken from the right edge instead of the width would
// fail. A negative width falls into the smallest class.
TEST(DataTableSizeClass, ByWidthAndHeight) {
  struct Case {
    int w, h;
    ULONG expected;
  } cases[] = {{63, 200, 1}, {64, 54, 2}, {161, 400, 2}, {162, 162, 3}, {-5, 300, 1}};
  for (const Case& k : cases)
    EXPECT_EQ(DataTable::SizeClass(RECT{10, 10, 10 + k.w, 10 + k.h}), k.expected) << k.w << " x " << k.h;
}

TEST_F(DataTableTest, CellTextsByFormatClassAndWidth) {
  // Two plain columns, one class column, no Y columns and three samples. Column 3 is therefore the
  // class column, whose value shows without decimals whatever the setting.
  makeTable(2, 1, 0, 3);
  Matrix* m = qemGetMainDataMatrix();
  m->Set(1, 1, 3.14159f);
  m->Set(1, 2, DataTable::kMissing);
  m->Set(2, 1, 123.456789f);
  m->Set(3, 1, 7.f);
  DataTable t(0, 0, 640, 400, nullptr, 0, nullptr);
  t.SetData(nullptr, nullptr, nullptr, LNT_Variables, LNT_Samples, nullptr, nullptr, true, false);
  // Row comes before column here, the reverse of the Matrix calls above: the missing value set at
  // (1, 2) is read as row 2, column 1.
  struct Case {
    ULONG row, column;
    ULONG decimals;
    bool fixed;
    int width;
    int characters;
  } cases[] = {
      {1, 1, 2, true, 64, 4},   // "3.14"
      {1, 1, 2, false, 64, 8},  // "3.14e+00"
      {2, 1, 2, true, 64, 1},   // "*"
      {2, 1, 2, false, 64, 1},
      {1, 3, 4, true, 64, 1},   // a class column: "7"
      {1, 2, 6, true, 24, 5},   // "123.456789" cut to six characters, the sixth under the right edge
      {1, 2, 6, true, 64, 10},
  };
  for (const Case& k : cases) {
    testkit::MvCanvas c(640, 400, kWhite);
    t.SetDecimalPlaces(k.decimals);
    t.SetDataFormat(k.fixed);
    t.SetColumnWidth(k.column, k.width);
    t.DrawCell(c.dc, k.row, k.column);
    RECT cell = t.CellRect(k.row, k.column);
    // The pixel row to scan: half of the spare height, 3, puts the text at its top, and 5 more
    // reaches a row where the characters of the test face have ink. In an 18-pixel row that is 8
    // below the cell's top.
    int baselineRow = cell.top + (cell.bottom - cell.top - 12) / 2 + 5;
    EXPECT_EQ(charactersAt(c, cell.left + 2, cell.right, baselineRow, kBlack), k.characters)
        << "row " << k.row << " column " << k.column << " decimals " << k.decimals;
    // The width goes back to 64 so that the narrow case does not carry over into the next one.
    t.SetColumnWidth(k.column, 64);
  }
}

TEST_F(DataTableTest, ColumnLabelsFollowTheBlocksOfTheMainData) {
  // Two plain columns, one class column and two Y columns over three samples. Plain columns are
  // labelled by number, while class and Y columns get a prefix and count from 1 within their own
  // block.
  makeTable(2, 1, 2, 3);
  DataTable t(0, 0, 640, 400, nullptr, 0, nullptr);
  t.SetData(nullptr, nullptr, nullptr, LNT_Variables, LNT_Samples, nullptr, nullptr, true, false);
  MvNames* labels = t.ColumnNumberLabels();
  labels->AddRef();
  std::vector<std::string> seen;
  // The labels are read from GetBaseIndex on, so the test does not depend on where the list starts
  // counting.
  for (ULONG i = 0; i < labels->Size(); ++i) seen.push_back(labels->Ref(labels->GetBaseIndex() + i));
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "C1", "Y1", "Y2"}));
  labels->Release();
  OwnTable own(3, 2);
  own.bind(t);  // not the original data: every column by its number
  labels = t.ColumnNumberLabels();
  labels->AddRef();
  EXPECT_STREQ(labels->Ref(labels->GetBaseIndex() + 2), "3");
  labels->Release();
}

TEST_F(DataTableTest, ExcludedSelectedAndDefaultNameProbes) {
  OwnTable own(6, 6);
  // Six bits, all clear, counted from 1, so bit 2 stands for row 2.
  DataBitmap* rows = new DataBitmap(6, false, 1);
  rows->AddRef();
  rows->SetBit(2, true);
  DataTable t(0, 0, 640, 400, nullptr, 0, nullptr);
  own.bind(t, nullptr, rows);
  // An empty name makes the table fall back on a default built from the column number, checked
  // below as "var3".
  t.SetColumnName(3, "");
  DataTable other(0, 0, 100, 100, nullptr, 0, nullptr);
  // The colours are set through a second grid on purpose: the first one must pick them up before
  // it paints.
  other.SetColours(kWhite, kRed, kSilver);
  EXPECT_EQ(t.GetDrawSettings().selected, kRed) << "one drawing set for every grid";
  testkit::MvCanvas c(640, 400, kSentinel);
  t.MakeLineBitmaps(c.dc);
  t.Paint(c.dc);
  RECT excluded = t.CellRect(2, 4);
  // Background is probed near the top right corner of a cell, because the short text starts at the
  // left and does not reach that far.
  EXPECT_EQ(c.at(excluded.right - 4, excluded.top + 3), kSilver);
  RECT plain = t.CellRect(4, 4);
  EXPECT_EQ(c.at(plain.right - 4, plain.top + 3), kWhite);
  EXPECT_STREQ(t.Data().GetColName(3), "var3");

  // The arguments are row 4, column 3. The cell is drawn straight onto the finished paint, so the
  // probes show exactly which pixels the selected look covers, grid lines included.
  t.DrawCellSelected(c.dc, 4, 3);
  RECT s = t.CellRect(4, 3);
  EXPECT_EQ(c.at(s.left + 1, s.top + 1), kRed) << "the fill starts 1 inside at the top and left";
  EXPECT_EQ(c.at(s.right - 4, s.top + 3), kRed);
  EXPECT_EQ(c.at(s.left, s.top + 7), kRed) << "the border covers the grid line on the left";
  EXPECT_EQ(c.at(s.right, s.top + 7), kRed) << "and on the right";
  EXPECT_EQ(c.at(s.left + 7, s.bottom), kRed) << "and below";
  EXPECT_EQ(c.at(s.right + 3, s.top + 7), kWhite) << "the neighbour is untouched";
  EXPECT_FALSE(pixelsOf(c, RECT{s.left + 2, s.top + 2, s.right - 1, s.bottom - 1}, kWhite).empty())
      << "the text is drawn in the selected font";
  // Selected headers drawn directly: two neighbours show no grid line between their names.
  t.ColumnSelection()->SetBit(5, true);
  t.ColumnSelection()->SetBit(6, true);
  t.DrawColumnHeaderSelected(c.dc, 5);
  t.DrawColumnHeaderSelected(c.dc, 6);
  // The band holds two lines of 18 pixels, with the names in the lower one. 18 + 9 is the middle
  // of that line.
  int namesRow = t.ColumnBand().top + 18 + 9;
  EXPECT_EQ(c.at(t.ColumnLeft(5) + 40, namesRow), kRed);
  EXPECT_EQ(c.at(t.ColumnLeft(6), namesRow), kWhite);
  EXPECT_EQ(c.at(t.ColumnLeft(5), namesRow), kBlack) << "the edge next to an unselected column";
  t.FreeLineBitmaps();
  rows->Release();
}

TEST_F(DataTableTest, PaintKeepsToTheUpdateRectangle) {
  OwnTable own(10, 30);
  DataTable t(0, 0, 640, 400, nullptr, 0, nullptr);
  own.bind(t);
  // The cursor cell lies inside the update rectangle, so its marking is part of what this paint
  // may draw.
  t.SetCursorCell(2, 2);
  testkit::MvCanvas c(640, 400, kSentinel);
  t.MakeLineBitmaps(c.dc);
  RECT a = t.CellRect(2, 2), b = t.CellRect(3, 3);
  // The update rectangle over the cells' insides: on their edges it would take the neighbours too.
  t.Paint(c.dc, RECT{a.left + 2, a.top + 2, b.right - 1, b.bottom - 1});
  // The probes lie before, after and beside the updated block as well as in the corner header, so
  // a paint that widened to whole rows, whole columns or the headers would be caught.
  for (RECT r : {t.CellRect(1, 1), t.CellRect(4, 4), t.CellRect(1, 5), t.Corner()}) {
    POINT p = centre(r);
    EXPECT_EQ(c.at(p.x, p.y), kSentinel) << p.x << ", " << p.y;
  }
  POINT inside = centre(t.CellRect(3, 2));
  EXPECT_NE(c.at(inside.x, inside.y), kSentinel);
  t.FreeLineBitmaps();
}

// Records the verbs and payloads that reach the hub after the central data.
struct Recorder : BroadcastReceptor {
  // Every call adds one verb and one payload, so the two lists share their indexes. A Mapping is
  // copied entry by entry from 1, a DataInfo becomes its column and row counts, and other payloads
  // leave an empty entry.
  ULONG Receive(BROADCAST_VERB verb, RefClass* payload) override {
    verbs.push_back(verb);
    std::vector<ULONG> entries;
    if (auto* map = dynamic_cast<Mapping*>(payload))
      for (ULONG i = 1; i <= map->GetCount(); ++i) entries.push_back((*map)[i]);
    if (auto* info = dynamic_cast<DataInfo*>(payload)) entries = {info->NumTotalVars(), info->GetNumSamples()};
    payloads.push_back(entries);
    return 1;
  }
  std::vector<ULONG> verbs;
  std::vector<std::vector<ULONG>> payloads;
};

LRESULT plainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

class DataTableResizeTest : public DataTableTest {
 protected:
  void SetUp() override {
    DataTableTest::SetUp();
    recorder = new Recorder;
    recorder->AddRef();
    for (BROADCAST_VERB v : {BCV_COLUMNS_DELETED, BCV_COLUMNS_INSERTED, BCV_ROWS_DELETED, BCV_ROWS_INSERTED,
                             BCV_DATA_CREATED})
      qemLibraryState().hub->Subscribe(v, recorder);
    // A real window is needed because the tests ask it for its update region. Its procedure only
    // forwards to DefWindowProc.
    WNDCLASS wc{0, plainProc, 0, 0, 0, "DataTableTestWindow"};
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "DataTableTestWindow", "", WS_VISIBLE, 0, 0, 640, 400, 0, 0, 0, nullptr);
    dc.Set(hwnd, 0, 0);
  }
  void TearDown() override {
    // The window goes first: a window class cannot be unregistered while a window of it exists.
    DestroyWindow(hwnd);
    UnregisterClass("DataTableTestWindow", 0);
    recorder->Release();
    DataTableTest::TearDown();
  }
  Recorder* recorder = nullptr;
  HWND hwnd = 0;
  MvDC dc;
};

TEST_F(DataTableResizeTest, EmptyTableIsCreatedInOneBroadcast) {
  DataTable t(0, 0, 640, 400, nullptr, 0, nullptr);
  // Null data with original set to true binds the table to the central data, which is still empty
  // here. Going from nothing to 3 columns and 2 rows must send one creation message and no
  // separate insertions.
  t.SetData(nullptr, nullptr, nullptr, LNT_Own, LNT_Own, nullptr, nullptr, true, false);
  ASSERT_TRUE(t.Resize(dc, 3, 2));
  ASSERT_EQ(recorder->verbs, std::vector<ULONG>{BCV_DATA_CREATED});
  EXPECT_EQ(recorder->payloads[0], (std::vector<ULONG>{3, 2}));
}

TEST_F(DataTableResizeTest, GrowingShrinkingAndRefusedChanges) {
  makeTable(5, 0, 0, 5);
  // Making the central data may itself send messages, so the record is emptied to hold only what
  // Resize causes.
  recorder->verbs.clear();
  recorder->payloads.clear();
  DataTable t(0, 0, 640, 400, nullptr, 0, nullptr);
  t.SetData(nullptr, nullptr, nullptr, LNT_Own, LNT_Own, nullptr, nullptr, true, false);
  // Empties the update region, so the rectangle read later comes from Resize alone.
  ValidateRect(hwnd, nullptr);
  ASSERT_TRUE(t.Resize(dc, 7, 5));
  ASSERT_EQ(recorder->verbs, std::vector<ULONG>{BCV_COLUMNS_INSERTED});
  ASSERT_EQ(recorder->payloads[0].size(), 6u);
  // Growing from 5 to 7 columns sends six entries, and the last holds the new count, 7.
  EXPECT_EQ(recorder->payloads[0][5], 7u);
  EXPECT_EQ(t.Columns(), 7u);
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  // Columns 6 and 7 run from 90 + 5 * 64 = 410 to 538, inside the 640-pixel window. The rectangle
  // must cover them without reaching back to the start of column 5.
  EXPECT_LE(update.left, t.ColumnLeft(6));
  EXPECT_GE(update.right, t.ColumnLeft(7) + t.ColumnWidth(7));
  EXPECT_GT(update.left, t.ColumnLeft(5)) << "only the new columns are invalidated";

  recorder->verbs.clear();
  recorder->payloads.clear();
  ASSERT_TRUE(t.Resize(dc, 0, 5));
  ASSERT_EQ(recorder->verbs, std::vector<ULONG>{BCV_COLUMNS_DELETED});
  // The deletion map has one entry per old column: column 1 stays 1, and the six removed ones hold
  // -1.
  std::vector<ULONG> deleted(7, static_cast<ULONG>(-1));
  deleted[0] = 1;
  EXPECT_EQ(recorder->payloads[0], deleted) << "0 columns acts as 1";
  EXPECT_EQ(t.Columns(), 1u);

  recorder->verbs.clear();
  t.SetOptions(0x2FF);  // every option but a change of the column count
  // A refused change returns false and sends nothing, so other listeners never hear of a resize
  // that did not happen.
  EXPECT_FALSE(t.Resize(dc, 4, 5));
  EXPECT_TRUE(recorder->verbs.empty());
  EXPECT_TRUE(t.Resize(dc, 1, 6)) << "rows may still change";
}

// A selection set manager of the test's own, restored after.
class DataTableSelectionTest : public DataTableTest {
 protected:
  void SetUp() override {
    DataTableTest::SetUp();
    // The manager is swapped before any set is stored, so sets named by these tests do not end up
    // in the shared one.
    kept = qemLibraryState().selections;
    selections = new SelectionSetManager;
    selections->AddRef();
    qemLibraryState().selections = selections;
  }
  void TearDown() override {
    // The shared pointer is put back before the release, so the library state does not point to a
    // manager that may be gone.
    qemLibraryState().selections = kept;
    selections->Release();
    DataTableTest::TearDown();
  }
  static MvName* name(const char* text) {
    MvName* n = new MvName(text, 0);
    n->AddRef();
    return n;
  }
  SelectionSetManager* kept = nullptr;
  SelectionSetManager* selections = nullptr;
};

TEST_F(DataTableSelectionTest, ResultRowsMapToTheIncludedSamples) {
  makeTable(2, 0, 0, 5);
  // Leaves out samples 2 and 4, so the three result rows stand for samples 1, 3 and 5.
  ULONG xcl = makeSet("two and four out", {}, {2, 4});
  PlotDescriptor* plot = new PlotDescriptor(xcl);
  plot->AddRef();
  DataBitmap* samples = bits(5, {3, 5});
  samples->AddRef();
  qemSSMUnmarshalledSelSet("Picked", samples);
  OwnTable result(2, 3);
  MvName* picked = name("Picked");

  DataTable t(0, 0, 640, 400, nullptr, 0, plot);
  t.SetData(result.matrix, result.colNames, result.rowNames, LNT_Own, LNT_Samples, nullptr, nullptr, false, false);
  EXPECT_EQ(t.RowMap().entries, (std::vector<ULONG>{1, 3, 5}));
  // Samples 3 and 5 are picked. Through the map 1, 3, 5 they are rows 2 and 3, and row 1, sample
  // 1, stays unselected. The second argument 0 means rows, 1 columns.
  ASSERT_TRUE(t.SetSelectionName(picked, 0));
  EXPECT_FALSE(t.IsRowSelected(1));
  EXPECT_TRUE(t.IsRowSelected(2));
  EXPECT_TRUE(t.IsRowSelected(3));

  Vector* map = new Vector(3, 0);
  map->AddRef();
  for (ULONG i = 1; i <= 3; ++i) map->Set(i, std::vector<float>{4, 2, 5}[i - 1]);
  DataTable mapped(0, 0, 640, 400, nullptr, 0, plot);
  // A sample map takes the place of the one built from the included samples: rows 1 and 2 now show
  // samples 4 and 2, although the plot's set leaves them out. Of the picked samples only 5
  // appears, in row 3.
  mapped.SetSampleMap(map);
  mapped.SetData(result.matrix, result.colNames, result.rowNames, LNT_Own, LNT_Samples, nullptr, nullptr, false, false);
  EXPECT_EQ(mapped.RowMap().entries, (std::vector<ULONG>{4, 2, 5}));
  ASSERT_TRUE(mapped.SetSelectionName(picked, 0));
  EXPECT_FALSE(mapped.IsRowSelected(1));
  EXPECT_FALSE(mapped.IsRowSelected(2));
  EXPECT_TRUE(mapped.IsRowSelected(3));

  for (RefClass* r : std::initializer_list<RefClass*>{plot, samples, picked, map}) r->Release();
}

// Entries that name no sample (0, negative, missing, beyond the count) map to none: no bit is
// read or written for them.
TEST_F(DataTableSelectionTest, SampleMapEntriesOutsideTheSamplesMapToNone) {
  makeTable(2, 0, 0, 5);
  DataTable t(0, 0, 640, 400, nullptr, 0, nullptr);
  Vector* map = new Vector(7, 0);
  map->AddRef();
  // With five samples, 6 is the first number beyond the count. The first three entries are valid
  // and the other four must become 0.
  float values[] = {4, 2, 5, 0, -3, DataTable::kMissing, 6};
  for (ULONG i = 1; i <= 7; ++i) map->Set(i, values[i - 1]);
  t.SetSampleMap(map);
  TableIndexMap m = t.BuildIndexMap(7, true, nullptr);
  EXPECT_EQ(m.entries, (std::vector<ULONG>{4, 2, 5, 0, 0, 0, 0}));
  DataBitmap* all = new DataBitmap(7, true, 1);
  all->AddRef();
  DataBitmap* target = bits(5, {});
  target->AddRef();
  // All seven rows are set, but four map to none, so only samples 4, 2 and 5 receive a bit.
  DataTable::CopyBackThroughMap(all, m, target);
  EXPECT_EQ(target->TotalSet(), 3u);
  EXPECT_TRUE(target->TestBit(4) && target->TestBit(2) && target->TestBit(5));
  DataBitmap* set = bits(5, {5});
  set->AddRef();
  // The target still has all seven bits set from before. One remains afterwards, so the copy also
  // clears rows whose sample is unset and rows that map to none.
  DataTable::CopyThroughMap(all, m, set);
  EXPECT_EQ(all->TotalSet(), 1u) << "only sample 5, at entry 3";
  EXPECT_TRUE(all->TestBit(3));
  for (RefClass* r : std::initializer_list<RefClass*>{map, all, target, set}) r->Release();
}

// A plot's selection counts its bits from 0, the table's from 1: either way sample 2 is row 2,
// read straight or through a sample map, and written back the same.
TEST_F(DataTableSelectionTest, SelectionsStartingAtBitZeroShowAtTheirSamplesRows) {
  makeTable(2, 0, 0, 5);
  // A fresh map is the identity and needs no entries. In the reversed map row 4 holds sample 2,
  // since entry r is 6 - r.
  TableIndexMap identity, reversed;
  reversed.identity = false;
  reversed.entries = {5, 4, 3, 2, 1};
  for (const TableIndexMap* m : {&identity, &reversed}) {
    DataBitmap* plot = new DataBitmap(5, false, 0);
    plot->AddRef();
    // Counted from 0, sample n has bit n - 1, while in the table's bitmap, counted from 1, bit n
    // stands for row n. Both copy directions have to allow for each bitmap's own start.
    plot->SetBit(1, true);  // sample 2
    DataBitmap* table = new DataBitmap(5, false, 1);
    table->AddRef();
    DataTable::CopyThroughMap(table, *m, plot);
    const ULONG row = m->identity ? 2 : 4;
    EXPECT_EQ(table->TotalSet(), 1u);
    EXPECT_TRUE(table->TestBit(row)) << "row " << row;
    DataBitmap* back = new DataBitmap(5, false, 0);
    back->AddRef();
    DataTable::CopyBackThroughMap(table, *m, back);
    EXPECT_EQ(back->TotalSet(), 1u);
    EXPECT_TRUE(back->TestBit(1)) << "sample 2 again";
    for (RefClass* r : std::initializer_list<RefClass*>{plot, table, back}) r->Release();
  }
}

TEST_F(DataTableSelectionTest, SelectionSetsOfAnotherTypeAreRefused) {
  makeTable(2, 0, 0, 5);
  DataTable t(0, 0, 640, 400, nullptr, 0, nullptr);
  t.SetData(nullptr, nullptr, nullptr, LNT_Samples, LNT_Samples, nullptr, nullptr, true, false);
  // A set stored under a known name may be something other than a bitmap. It has to be refused,
  // whereas an unknown name is accepted and copies nothing.
  Vector* notBits = new Vector(5, 0);
  notBits->AddRef();
  qemSSMUnmarshalledSelSet("Vec", notBits);
  MvName* vec = name("Vec");
  MvName* unknown = name("None such");
  EXPECT_FALSE(t.SetSelectionName(vec, 0));
  EXPECT_TRUE(t.SetSelectionName(unknown, 1)) << "no set of that name: nothing to copy";
  EXPECT_FALSE(t.SetSelectionName(unknown, 2)) << "neither rows nor columns";
  for (RefClass* r : std::initializer_list<RefClass*>{vec, unknown, notBits}) r->Release();
}

// Printing over the headless page printer, 2480 x 3508 unless a case says otherwise.
class DataTablePrintTest : public DataTableTest {
 protected:
  void SetUp() override {
    DataTableTest::SetUp();
    kept = qemLibraryState().printer;
    printer = new MvPrinter;
    printer->AddRef();
    qemLibraryState().printer = printer;
    page(2480, 3508);
  }
  void TearDown() override {
    qemLibraryState().printer = kept;
    printer->Release();
    // A default page printer replaces the test's page, so its size and colour count do not reach
    // later tests.
    platform::SetPagePrinter(platform::PagePrinter{});
    DataTableTest::TearDown();
  }
  // A case may call this again to change the page before it lays out or prints. Two colours make a
  // black and white page.
  static void page(int w, int h, int colours = 256) {
    platform::PagePrinter p;
    p.width = w;
    p.height = h;
    p.colours = colours;
    platform::SetPagePrinter(p);
  }
  MvPrinter* printer = nullptr;
  MvPrinter* kept = nullptr;
};

TEST_F(DataTablePrintTest, LayoutOfRowAndColumnPages) {
  OwnTable own(12, 60);
  DataTable t(0, 0, 410, 400, nullptr, 0, nullptr);
  own.bind(t);
  ASSERT_EQ(t.LastVisibleColumn() - t.FirstVisibleColumn() + 1, 5u);
  t.PrintLayout();
  EXPECT_EQ(t.PageWidth(), 410);
  // The page is measured in the grid's own pixels: its width is that of the grid, and its height
  // keeps the paper's proportions, 410 * 3508 / 2480 = 579, rounded down.
  EXPECT_EQ(t.PageHeight(), 410 * 3508 / 2480);
  EXPECT_EQ(t.ColumnPageOffset(0), 0);
  // A fifth column would end at 90 + 5 * 64 = 410, exactly the page width, and is moved on, so
  // page 1 holds four. Page 2 has no row headers and takes six, ending at 384. The last two
  // columns go to page 3.
  EXPECT_EQ(t.ColumnPageOffset(1), 88 + 2 + 4 * 64);
  EXPECT_EQ(t.ColumnPageOffset(2), 346 + 6 * 64);
  // Room per page: 579 - 54; the first page starts with the 36-pixel band and the gap.
  EXPECT_EQ(t.RowPageOffset(1), 38 + 27 * 18);
  // Page 1 ends at 38 + 27 * 18 = 524 within the room of 525. Page 2 takes 29 rows, or 522, as a
  // thirtieth would need 540. The remaining 4 of the 60 rows go to page 3.
  EXPECT_EQ(t.RowPageOffset(2), 38 + 27 * 18 + 29 * 18);
  EXPECT_EQ(t.PagesDown(), 3u);
  EXPECT_EQ(t.PagesAcross(), 3u);
  EXPECT_EQ(t.PageCount(), 9u);
  // Pages run down before they run across. With three row pages, page 3 is the last of the first
  // column page, page 4 starts the second, and page 5 is row page 2 of column page 2.
  EXPECT_EQ(t.RowPageOf(5), 2u);
  EXPECT_EQ(t.ColumnPageOf(5), 2u);
  EXPECT_EQ(t.RowPageOf(3), 3u);
  EXPECT_EQ(t.ColumnPageOf(3), 1u);

  OwnTable narrow(8, 2);
  DataTable two(0, 0, 410, 400, nullptr, 0, nullptr);
  narrow.bind(two);
  two.PrintLayout();
  EXPECT_EQ(two.PageCount(), 2u) << "one row page by two column pages";

  // A row taller than the page's room still takes a page of its own, and the layout ends.
  t.SetRowHeight(2, 5000);
  t.PrintLayout();
  EXPECT_EQ(t.RowPageOffset(1), 38 + 18);
  EXPECT_EQ(t.RowPageOffset(2), 38 + 18 + 5000);
  t.SetRowHeight(2, 18);

  // The page height comes from a division by the page width, so a width of 0 needs a result of its
  // own.
  page(0, 3508);
  t.PrintLayout();
  EXPECT_EQ(t.PageCount(), 1u) << "a page width of 0 gives one page";

  testkit::MvCanvas c(64, 64);
  t.Shrink(c.dc);
  EXPECT_EQ(t.PageCount(), 1u) << "a shrunk grid prints one page";
}

TEST_F(DataTablePrintTest, BlackAndWhitePageAndTheRectangleRestored) {
  page(2480, 3508, 2);
  OwnTable own(12, 60);
  DataBitmap* rows = new DataBitmap(60, false, 1);
  rows->AddRef();
  rows->SetBit(3, true);
  DataTable t(0, 0, 410, 400, nullptr, 0, nullptr);
  own.bind(t, nullptr, rows);
  t.ColumnSelection()->SetBit(2, true);
  // None of these colours is expected on paper: a two-colour page uses white, black and silver for
  // normal, selected and excluded cells, and the settings below must come back unchanged.
  t.SetColours(0xF0F0F0, kRed, 0x808000);
  TableDrawSettings before = t.GetDrawSettings();
  // Printing changes the grid's rectangle and its visible range, so both are noted before
  // GetPrintRect and compared after EndPrint.
  RECT screen = t.GetRect();
  ULONG lastRow = t.LastVisibleRow(), lastCol = t.LastVisibleColumn();

  RECT printRect = t.GetPrintRect();
  int margin = 410 / 20;  // a twentieth of the page's square, 410 wide
  EXPECT_EQ(printRect.left, -margin);
  testkit::MvCanvas c(700, 800, kSentinel);
  t.PrintPage(c.dc, 1, "Title");
  // Page 1 draws from the margins, below the three header lines.
  int left = margin + 90, top = margin + 27 + 38;
  RECT selected{left + 64, top + 18 * 4, left + 128, top + 18 * 5};  // row 5, column 2
  EXPECT_EQ(c.at(selected.right - 4, selected.top + 3), kBlack);
  EXPECT_FALSE(pixelsOf(c, RECT{selected.left + 2, selected.top + 2, selected.right - 1, selected.bottom - 1}, kWhite)
                   .empty())
      << "white text on black";
  RECT excluded{left + 192, top + 18 * 2, left + 256, top + 18 * 3};  // row 3, column 4
  EXPECT_EQ(c.at(excluded.right - 4, excluded.top + 3), kSilver);
  // Row 6, column 4 is neither selected nor excluded, so it shows the plain colour of the page.
  RECT plain{left + 192, top + 18 * 5, left + 256, top + 18 * 6};
  EXPECT_EQ(c.at(plain.right - 4, plain.top + 3), kWhite);
  EXPECT_TRUE(t.GetDrawSettings() == before) << "the screen colours come back after the page";

  // The colours return after each page, but the rectangle and visible range are checked only after
  // EndPrint, which closes the whole print.
  t.EndPrint();
  EXPECT_EQ(t.GetRect().left, screen.left);
  EXPECT_EQ(t.GetRect().right, screen.right);
  EXPECT_EQ(t.GetRect().bottom, screen.bottom);
  EXPECT_EQ(t.LastVisibleRow(), lastRow);
  EXPECT_EQ(t.LastVisibleColumn(), lastCol);
  rows->Release();
}

}  // namespace

namespace {

// The page's clip is made in device units from the page's logical area: at the logical scale
// and at twice it, column page 2 shows its own columns and none of column page 1's.
TEST_F(DataTablePrintTest, PageClipFollowsTheMapping) {
  OwnTable own(8, 2);
  for (int scale : {1, 2}) {
    DataTable t(0, 0, 410, 400, nullptr, 0, nullptr);
    own.bind(t);
    // Called for its effect: it sets up the print rectangle and the page layout, so the page count
    // can be read straight after it.
    t.GetPrintRect();
    ASSERT_EQ(t.PageCount(), 2u);
    testkit::MvCanvas c(1400, 400, kSentinel);
    SetMapMode(c.hdc(), MM_ANISOTROPIC);
    SetWindowExtEx(c.hdc(), 1, 1, nullptr);
    // With a window extent of 1 and a viewport extent of scale, one logical unit covers scale
    // device pixels in both directions.
    SetViewportExtEx(c.hdc(), scale, scale, nullptr);
    t.PrintPage(c.dc, 2, "Title");
    SetMapMode(c.hdc(), MM_TEXT);  // the pixels are read in device units
    // Page 2 in logical units: the area from the margin 20 on; column 5 starts 1 pixel left of it.
    const int area = 20, column5 = 19, rowMiddle = scale * (20 + 27 + 38 + 9);
    // Column 4 would lie just left of 19, so only the clip at 20 keeps it off the page. At scale 2
    // the probe is at pixel 24: a clip left at 20 without scaling would let it be painted, while
    // the right one starts at 40.
    EXPECT_EQ(c.at(scale * (area - 8), rowMiddle), kSentinel) << "column 4 belongs to page 1, scale " << scale;
    EXPECT_EQ(c.at(scale * (column5 + 60), rowMiddle), kWhite) << "column 5's cell, scale " << scale;
    // Columns 5 to 8 end at 19 + 4 * 64 = 275, so 305 is beyond the last column and must stay
    // unpainted.
    EXPECT_EQ(c.at(scale * (column5 + 4 * 64 + 30), rowMiddle), kSentinel) << "past column 8, scale " << scale;
    t.EndPrint();
  }
}

}  // namespace
