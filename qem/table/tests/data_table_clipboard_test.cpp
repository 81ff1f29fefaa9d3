// Copying, cutting and pasting the grid's cells through the process clipboard: the exact text and
// description blocks, the refusals, the repeats and growth of a paste, the move of a cut, the cell
// texts other programs give, and the marks' outline, timer and ending.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/global_memory.h"
#include "platform/kernel/local_time.h"
#include "platform/user/clipboard.h"
#include "platform/user/input.h"
#include "platform/user/message_beep.h"
#include "platform/user/message.h"
#include "qem/library/library_state.h"
#include "qem/table/table_drawing_set.h"
#include "qem/table/tests/grid_edit_fixture.h"
#include "qem/workspace/broadcast.h"
#include "velmar/containers/mapping.h"
#include "velmar/errors/error_manager.h"

namespace {

using qemtest::kMiss;
using Rows = std::vector<std::vector<float>>;

// Comparing all the bytes, not a C string, also checks the block's size and its closing zero.
struct Block {
  std::string bytes;  // the whole block, its zero byte included
  bool present = false;
};

// Copies the block while it is locked, because the handle stays the clipboard's property. If the
// clipboard cannot be opened or lacks the format, present stays false and bytes stays empty.
Block readBlock(UINT format) {
  Block b;
  if (!OpenClipboard(0)) return b;
  if (HANDLE h = GetClipboardData(format)) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    b.bytes.assign(p, GlobalSize(h));
    GlobalUnlock(h);
    b.present = true;
  }
  CloseClipboard();
  return b;
}

// Another program's text on the clipboard, without a description.
void putText(HWND owner, const std::string& text) {
  // EmptyClipboard makes the given window the owner and drops every earlier format, so no
  // description from a previous copy by the grid stays beside the new text.
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
  GlobalUnlock(h);
  // From here the clipboard owns the memory, so it is not freed in this function.
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
}

// Keeps the verbs in order of arrival, so a test can check which change was announced first.
struct VerbRecorder : BroadcastReceptor {
  ULONG Receive(BROADCAST_VERB verb, RefClass*) override {
    verbs.push_back(verb);
    return 1;
  }
  std::vector<ULONG> verbs;
};

DataTable* g_grid = nullptr;
int g_timers = 0;
// The clock that the outline test installs as tick source. It advances only where the test adds to
// it, which makes the timer ticks countable.
DWORD g_now = 1000;
DWORD nowTick() { return g_now; }

// Passes timer 0 on to the grid with a drawing context for the window. While g_grid is null, timer
// messages go to the default procedure.
LRESULT markProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_TIMER && w == 0 && g_grid) {
    ++g_timers;
    MvDC dc;
    dc.Set(h, 0, 0);
    g_grid->MarkTick(dc);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

class DataTableClipboardTest : public qemtest::GridEditFixture {
 protected:
  void SetUp() override {
    GridEditFixture::SetUp();
    // A second window that owns the clipboard in the role of another program.
    other = CreateWindowEx(0, "GridEditWindow", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    // The clipboard is shared by the whole process, so it is emptied before and after each test;
    // otherwise a leftover text could satisfy a format check.
    if (OpenClipboard(0)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
  void TearDown() override {
    DestroyWindow(other);
    if (OpenClipboard(0)) {
      EmptyClipboard();
      CloseClipboard();
    }
    GridEditFixture::TearDown();
  }
  // Columns A to D, rows S1 and S2.
  DataTable& small() {
    DataTable& t = open(4, 0, 0, {{1, 2.5f, kMiss, 4}, {5, 6, 7, 8}});
    const char* cols[] = {"A", "B", "C", "D"};
    for (ULONG c = 1; c <= 4; ++c) t.Data().SetColName(c, cols[c - 1]);
    t.Data().SetRowName(1, "S1");
    t.Data().SetRowName(2, "S2");
    return t;
  }
  // Selects one block of cells, columns before rows in each corner, and pastes there. A
  // destination of one cell takes the source's full size.
  void pasteAt(ULONG firstCol, ULONG firstRow, ULONG lastCol, ULONG lastRow) {
    selectBlocks({{int32_t(firstCol), int32_t(firstRow), int32_t(lastCol), int32_t(lastRow), 3}});
    grid_->Paste(dc);
  }
  HWND other = 0;
};

TEST_F(DataTableClipboardTest, CopiedTextsAndDescriptions) {
  DataTable& t = small();
  selectColumns({{2, 3}});
  ASSERT_TRUE(t.CanCopy());
  t.Copy(dc);
  // The names' line has 5 characters, the first row 12 and the second 19, each with its line end:
  // 36, and 37 with the zero byte. The missing cell is written as a star.
  std::string cols("B\tC\r\n2.500000\t*\r\n6.000000\t7.000000\r\n");
  EXPECT_EQ(readBlock(CF_TEXT).bytes, cols + '\0');
  EXPECT_EQ(readBlock(CF_TEXT).bytes.size(), 37u);
  // The line of names counts as a row, hence 3R for two rows of cells.
  EXPECT_EQ(readBlock(CF_DSPTEXT).bytes, std::string("Copy 3R x 2C") + '\0');
  EXPECT_EQ(GetClipboardOwner(), hwnd);
  EXPECT_TRUE(t.HasMarks());

  selectRows({{2, 2}});
  t.Copy(dc);
  EXPECT_EQ(readBlock(CF_TEXT).bytes, std::string("S2\t5.000000\t6.000000\t7.000000\t8.000000\r\n") + '\0');
  // The row's name counts as a column in the same way: one name and four cells make 5C.
  EXPECT_EQ(readBlock(CF_DSPTEXT).bytes, std::string("Copy 1R x 5C") + '\0');

  t.ClearSelection(nullptr, false);
  t.SelectAll(nullptr);
  t.Cut(dc);
  // The empty corner gives the text its leading tab. Searching backwards from position 0 makes
  // rfind a test of the prefix.
  EXPECT_EQ(readBlock(CF_TEXT).bytes.rfind("\tA\tB\tC\tD\r\nS1\t1.000000\t", 0), 0u);
  EXPECT_EQ(readBlock(CF_DSPTEXT).bytes, std::string("Cut 3R x 5C") + '\0');
  EXPECT_TRUE(t.IsCutPending());
  EXPECT_EQ(t.Data().GetValue(1, 1), 1.0f) << "a cut changes nothing until pasted";
}

TEST_F(DataTableClipboardTest, RefusedSelectionsMarkNothing) {
  DataTable& t = open(4, 0, 0, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
  struct Case {
    const char* what;
    std::function<void()> select;
    std::string text;
  };
  std::vector<Case> cases{
      {"mixed kinds",
       [&] {
         // A row range is added to the column range, so the selection holds two kinds at once.
         selectColumns({{1, 1}});
         t.SelectRowHeader(nullptr, 2);
       },
       "Selections for Copy and Cut must all be of the same type."},
      {"no rectangle", [&] { selectBlocks({{1, 1, 2, 1, 3}, {1, 2, 1, 2, 3}}); },
       "Selections do not conform to a rectangle."},
      {"columns apart", [&] { selectColumns({{1, 1}, {3, 3}}); }, qemLangStr(10215)},
      {"rows apart", [&] { selectRows({{1, 1}, {3, 3}}); }, qemLangStr(10275)},
  };
  // The clipboard is empty at the start and no refused copy may fill it, so the format check holds
  // for every case in turn.
  for (const Case& k : cases) {
    k.select();
    ULONG shown = boxesShown();
    t.Copy(dc);
    expectBox(shown, 10201, k.text, 16);
    EXPECT_FALSE(t.HasMarks()) << k.what;
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << k.what;
  }
}

TEST_F(DataTableClipboardTest, CopiesRepeatOverEvenMultiplesOnly) {
  Rows cells(6, std::vector<float>(8));
  // Each value tells its place as ten times the column plus the row: column 3, row 3 holds 33. A
  // pasted cell thus shows which source cell it came from.
  for (ULONG r = 0; r < 6; ++r)
    for (ULONG c = 0; c < 8; ++c) cells[r][c] = float(10 * (c + 1) + r + 1);
  DataTable& t = open(8, 0, 0, cells);
  selectBlocks({{1, 1, 2, 2, 3}});
  t.Copy(dc);
  ULONG shown = boxesShown();
  pasteAt(3, 3, 5, 5);  // 3 rows by 3 columns: no even multiple
  expectBox(shown, 10201, qemLangStr(10213), 16);
  // The refused paste leaves the first destination cell at its own value.
  EXPECT_EQ(t.Data().GetValue(3, 3), 33.0f);

  pasteAt(3, 3, 8, 6);  // 4 rows by 6 columns
  // The 2 by 2 source is laid down twice in height and three times in width. Column 6, row 5 takes
  // source column 1 + 3 % 2 = 2 and source row 1 + 2 % 2 = 1, which gives 21.
  for (ULONG r = 3; r <= 6; ++r)
    for (ULONG c = 3; c <= 8; ++c)
      EXPECT_EQ(t.Data().GetValue(c, r), float(10 * (1 + (c - 3) % 2) + 1 + (r - 3) % 2)) << r << "," << c;
  EXPECT_EQ(t.Data().GetValue(2, 3), 23.0f) << "outside the destination";
  EXPECT_TRUE(t.IsDataChanged());
}

TEST_F(DataTableClipboardTest, PasteGrowsTheTable) {
  DataTable& t = small();
  auto* rec = new VerbRecorder;
  // The test's own reference keeps the recorder readable until the checks are done.
  rec->AddRef();
  for (BROADCAST_VERB v : {BCV_COLUMNS_INSERTED, BCV_ROWS_INSERTED}) qemLibraryState().hub->Subscribe(v, rec);
  selectBlocks({{1, 1, 2, 2, 3}});
  t.Copy(dc);
  // Two columns from column 4 and two rows from row 2 reach column 5 and row 3, one beyond the
  // table each way.
  pasteAt(4, 2, 4, 2);
  EXPECT_EQ(t.Columns(), 5u);
  EXPECT_EQ(t.Rows(), 3u);
  // Columns are inserted before rows, each announced once although one paste causes both.
  EXPECT_EQ(rec->verbs, (std::vector<ULONG>{BCV_COLUMNS_INSERTED, BCV_ROWS_INSERTED}));
  EXPECT_EQ(row(2), (std::vector<float>{5, 6, 7, 1, 2.5f}));
  // The new row is missing wherever the pasted block does not reach.
  EXPECT_EQ(row(3), (std::vector<float>{kMiss, kMiss, kMiss, 5, 6}));
  rec->Release();
}

TEST_F(DataTableClipboardTest, GrowthTheTableCannotTakeIsDeclared) {
  DataTable& t = small();
  selectBlocks({{1, 1, 2, 2, 3}});
  t.Copy(dc);
  t.SetOptions(0x2FF);  // every option but a change of the column count
  // The beep counter runs on through the process, so the tests compare it with a value taken just
  // before the step.
  ULONG beeps = platform::MessageBeepCalls();
  // The two copied columns would need a column 5, which the options forbid.
  pasteAt(4, 1, 4, 1);
  EXPECT_EQ(platform::MessageBeepCalls(), beeps + 1);
  void* error = err_IsError();
  // The check must stop the test here, since the code is read through this pointer.
  ASSERT_NE(error, nullptr);
  ULONG code = 0;
  err_GetCode(error, code);
  EXPECT_EQ(code, 10151u);
  EXPECT_EQ(t.Columns(), 4u);
  // Column 4 could have taken its half of the block, but it keeps its 4: the paste is refused as a
  // whole.
  EXPECT_EQ(row(1), (std::vector<float>{1, 2.5f, kMiss, 4})) << "nothing written";
  EXPECT_FALSE(t.IsDataChanged());
}

TEST_F(DataTableClipboardTest, PastedCutMovesOnce) {
  DataTable& t = small();
  selectBlocks({{1, 1, 2, 1, 3}});
  t.Cut(dc);
  EXPECT_TRUE(t.CanPaste());
  // The cut values 1 and 2.5 replace 7 and 8 in row 2, and their old cells become missing. Column
  // 3 of row 1 was missing from the start.
  pasteAt(3, 2, 3, 2);
  EXPECT_EQ(row(1), (std::vector<float>{kMiss, kMiss, kMiss, 4}));
  EXPECT_EQ(row(2), (std::vector<float>{5, 6, 1, 2.5f}));
  EXPECT_FALSE(t.HasMarks());
  // The finished move empties the clipboard, so the same cut cannot be pasted a second time; the
  // next attempt just beeps.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(t.CanPaste());
  ULONG beeps = platform::MessageBeepCalls();
  pasteAt(1, 2, 1, 2);
  EXPECT_EQ(platform::MessageBeepCalls(), beeps + 1);
  EXPECT_EQ(t.Data().GetValue(1, 2), 5.0f);
}

// A star or an empty cell reads as missing, a text without a leading number as 0, and a number
// beyond the float range as missing. The words nan and inf count as text, so they give 0 as well.
TEST_F(DataTableClipboardTest, TextsOfOtherPrograms) {
  struct Case {
    std::string text;
    std::vector<float> row1;
    bool beep;
  };
  std::string blanks(120, ' ');
  std::vector<Case> cases{
      {"1", {1, 2, 3}, true},  // no line end: no rows
      {"9\r\n", {9, 2, 3}, false},
      {"*x\r\n", {kMiss, 2, 3}, false},
      {"\t\r\n", {kMiss, kMiss, 3}, false},
      {"abc\r\n", {0, 2, 3}, false},
      {"1e39\r\n", {kMiss, 2, 3}, false},
      {"nan\tinf\r\n", {0, 0, 3}, false},
      {blanks + "7\r\n", {7, 2, 3}, false},  // a cell longer than any fixed buffer
      {"7\t8\n", {7, 8, 3}, false},            // a line feed alone ends the line
  };
  for (const Case& k : cases) {
    // The table is opened anew for each case, so cells the text does not reach show their first
    // values.
    DataTable& t = open(3, 0, 0, {{1, 2, 3}, {4, 5, 6}});
    putText(other, k.text);
    ULONG beeps = platform::MessageBeepCalls();
    // Whether a paste is offered depends on the text having a complete line, the same condition
    // that decides between pasting and beeping.
    EXPECT_EQ(t.CanPaste(), !k.beep) << k.text;
    pasteAt(1, 1, 1, 1);
    EXPECT_EQ(row(1), k.row1) << k.text;
    EXPECT_EQ(platform::MessageBeepCalls(), beeps + (k.beep ? 1 : 0)) << k.text;
    EXPECT_EQ(row(2), (std::vector<float>{4, 5, 6})) << k.text;
  }
  DataTable& t = open(2, 0, 0, {{1, 2}, {3, 4}});
  // The first line ends in a bare line feed and the second in a pair, so both endings must work
  // within one text.
  putText(other, "5\t6\n7\t8\r\n");
  pasteAt(1, 1, 1, 1);
  EXPECT_EQ(row(1), (std::vector<float>{5, 6}));
  EXPECT_EQ(row(2), (std::vector<float>{7, 8}));
  (void)t;
}

TEST_F(DataTableClipboardTest, WholeColumnsPasteBackWithTheirNames) {
  DataTable& t = small();
  selectColumns({{1, 2}});
  t.Copy(dc);
  selectColumns({{3, 4}});
  // Columns 3 and 4 are selected whole, so the names' line lands in the headers and not in row 1.
  t.Paste(dc);
  EXPECT_EQ(row(1), (std::vector<float>{1, 2.5f, 1, 2.5f}));
  EXPECT_EQ(row(2), (std::vector<float>{5, 6, 5, 6}));
  // The name is overwritten together with the cells; a name already in use by column 1 is
  // accepted.
  EXPECT_STREQ(t.Data().GetColName(3), "A");
  EXPECT_STREQ(t.Data().GetRowName(1), "S1") << "no row names travel with whole columns";
}

// The whole table's copy brings its corner and names' row, and lands where it came from; a block
// without a corner, pasted over everything, starts at the first row of cells.
TEST_F(DataTableClipboardTest, TheWholeTablePastesBackOverItself) {
  DataTable& t = small();
  const std::vector<float> row1 = row(1), row2 = row(2);
  const ULONG rows = t.Rows(), columns = t.Columns();
  t.ClearSelection(nullptr, false);
  t.SelectAll(nullptr);
  t.Copy(dc);
  const std::string copied = readBlock(CF_TEXT).bytes;
  ASSERT_EQ(copied.rfind("\tA\tB\tC\tD\r\nS1\t", 0), 0u);
  // Everything is still selected, so the copied corner meets the table's corner. Starting at the
  // first cell instead would push the block out by one row and one column and make the table grow.
  t.Paste(dc);
  EXPECT_EQ(t.Rows(), rows);
  EXPECT_EQ(t.Columns(), columns);
  EXPECT_EQ(row(1), row1);
  EXPECT_EQ(row(2), row2);
  EXPECT_STREQ(t.Data().GetColName(1), "A");
  EXPECT_STREQ(t.Data().GetRowName(1), "S1");
  // A second copy with identical bytes shows that names, values and missing cells all survived the
  // round trip.
  t.Copy(dc);
  EXPECT_EQ(readBlock(CF_TEXT).bytes, copied);

  // This text begins with a name and not with an empty corner, so it is placed from row 1: R9
  // becomes the row's name and the column names stay.
  putText(other, "R9\t7\t8\r\n");
  t.Paste(dc);
  EXPECT_STREQ(t.Data().GetRowName(1), "R9");
  EXPECT_EQ(row(1)[0], 7.0f);
  EXPECT_EQ(row(1)[1], 8.0f);
  EXPECT_STREQ(t.Data().GetColName(1), "A");
}

TEST_F(DataTableClipboardTest, OutlineMovesUntilAnotherOwnerTakesTheClipboard) {
  TableDrawingSet& s = TableDrawing();
  // The drawing set is shared by the grids, so its colours are kept here and restored at the end.
  std::vector<ULONG> kept{s.normalColour, s.selectedColour, s.excludedColour};
  // A COLORREF holds blue in its highest colour byte, so 0x800000 is a dark blue.
  constexpr COLORREF kNavy = 0x800000, kWhite = 0xFFFFFF;
  s.SetColours(kWhite, kNavy, 0xC0C0C0);
  WNDCLASS wc{0, markProc, 0, 0, 0, "GridMarkWindow"};
  RegisterClass(&wc);
  HWND w = CreateWindowEx(0, "GridMarkWindow", "", WS_VISIBLE, 0, 0, 640, 400, 0, 0, 0, nullptr);
  // The test clock must be in place before the copy starts the marks' timer, or the first interval
  // would be measured by another clock.
  platform::SetTickSource(nowTick);
  MvDC wdc;
  wdc.Set(w, 0, 0);
  DataTable& t = open(4, 0, 0, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
  g_grid = &t;
  HDC screen = GetDC(w);
  RECT cell = t.CellArea();
  // This is the top edge of the copied block, one row height below the start of the cells. The x
  // range leaves out a pixel at each end to avoid the corners: with columns 50 wide it covers
  // offsets 51 to 148 of the block's 50 to 149.
  int y = cell.top + t.RowHeight(1);
  int x0 = cell.left + t.ColumnWidth(1) + 1, x1 = x0 + t.ColumnWidth(2) + t.ColumnWidth(3) - 2;
  auto line = [&] {
    std::vector<COLORREF> px;
    for (int x = x0; x < x1; ++x) px.push_back(GetPixel(screen, x, y));
    return px;
  };
  // Handles everything that is due. The clock stands still meanwhile, so the loop ends once the
  // waiting messages are taken.
  auto pump = [] {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  };
  selectBlocks({{2, 2, 3, 3, 3}});
  t.Copy(wdc);
  pump();
  std::vector<std::vector<COLORREF>> phases{line()};
  for (int tick = 0; tick < 2; ++tick) {
    g_now += 100;
    pump();
    phases.push_back(line());
  }
  EXPECT_EQ(g_timers, 2) << "timer 0 ticks every 100 ms";
  // The pattern is back after two ticks, so the outline alternates between two states.
  EXPECT_EQ(phases[0], phases[2]);
  int gaps = 0;
  for (size_t i = 0; i < phases[0].size(); ++i) {
    COLORREF a = phases[0][i], b = phases[1][i];
    EXPECT_TRUE(a == kNavy || a == kWhite) << i;
    // A pixel that changes must swap one of the two colours for the other; a third colour would
    // mean the line was not drawn as an inversion of the cells below.
    if (a != b) {
      EXPECT_TRUE((a == kNavy && b == kWhite) || (a == kWhite && b == kNavy)) << i;
      ++gaps;
    }
  }
  EXPECT_GT(gaps, 0) << "some pixels of the dotted line alternate";

  ASSERT_TRUE(OpenClipboard(other));
  // Emptying the clipboard makes the other window its owner. The marks are checked after one
  // further tick.
  EmptyClipboard();
  CloseClipboard();
  g_now += 100;
  pump();
  EXPECT_FALSE(t.HasMarks());
  // The count is taken after that tick, so the next 1000 ms, ten intervals long, must add nothing.
  int seen = g_timers;
  g_now += 1000;
  pump();
  EXPECT_EQ(g_timers, seen) << "the timer stopped with the marks";

  // New marks are needed, because the last ones ended with the change of owner.
  t.Copy(wdc);
  ASSERT_TRUE(t.HasMarks());
  MvTextEvent esc;
  esc.key = VK_ESCAPE;
  esc.dc.Create(w);
  t.KeyDown(esc);
  EXPECT_FALSE(t.HasMarks());

  // The grid is detached before the window goes, so a late timer message cannot reach it.
  g_grid = nullptr;
  ReleaseDC(w, screen);
  platform::SetTickSource(nullptr);
  DestroyWindow(w);
  UnregisterClass("GridMarkWindow", 0);
  s.SetColours(kept[0], kept[1], kept[2]);
}

}  // namespace
