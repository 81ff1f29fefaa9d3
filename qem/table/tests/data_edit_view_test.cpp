/*
 * Drives the table view through its entry points (verbs, pointer, text and scroll events, drawing,
 * printing, menu and ribbon lists) and checks the outcome in the grid, the edit bar, the selection
 * and exclusion sets or the pixels of a canvas. A test usually calls open for a view over the main
 * data, or openChart where an active chart is needed, and then sends verbs to the view in server.
 * A selection made before open or InitPlot is there when the grid is bound. The preference set,
 * printer and application are shared library state, so a test that swaps one puts the former value
 * back before it ends.
 */
#include "qem/table/data_edit_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "grafon/drawing/font.h"
#include "grafon/windows/mv_event.h"
#include "platform/kernel/ini_file.h"
#include "platform/user/icon_resource.h"
#include "platform/user/menu.h"
#include "platform/user/window.h"
#include "grafon/printing/framework_print.h"
#include "grafon/printing/mv_printer.h"
#include "platform/gdi/printer.h"
#include "platform/user/clipboard.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/mv_application.h"
#include "qem/frame/mv_ribbon.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/table/table_drawing_set.h"
#include "qem/table/tests/data_edit_view_fixture.h"
#include "qem/tests/chart_fixture.h"
#include "qem/tests/selection_fixture.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "testing/mv_canvas.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/list.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

using tabletest::Texts;

// The widest character of the grid's normal font, measured in a context of the test's own.
int widestCharacter() {
  // The font has to be in use in the context for the metrics to be its own, and is returned before
  // the probe goes. The metrics start at zero and the result is at least 1, so the widths the
  // tests multiply from it are never zero.
  testkit::MvCanvas probe(8, 8);
  Font& font = TableDrawing().normalFont;
  font.Use(probe.dc);
  TEXTMETRICA tm{};
  GetTextMetricsA(probe.dc.GetHDC(), &tm);
  font.Return(probe.dc);
  return std::max<int>(tm.tmMaxCharWidth, 1);
}

// Uses up the answer: the texts are copied out first and the answer is not touched after Shake. A
// null answer, or one that is not a name list, gives an empty result, because the loop tests the
// pointer before it asks for a size. The list is read from its own base index, and a null name
// becomes an empty text.
Texts textsOf(DataType* answer) {
  Texts out;
  auto* names = dynamic_cast<MvNames*>(answer);
  for (ULONG k = 0; names && k < names->Size(); ++k) {
    const char* t = names->Ref(names->GetBaseIndex() + k);
    out.push_back(t ? t : "");
  }
  if (answer) answer->Shake();
  return out;
}

class DataEditViewTest : public tabletest::DataEditViewFixture {};

// The verb table and the view's identity do not depend on a chart, so a view without a plot will
// do. Places count from 0: the view's four verbs take 113 to 116, the end of a table of 117.
TEST_F(DataEditViewTest, TheVerbTableHoldsTheViewsFourPlaces) {
  DataEditView bare(nullptr);
  ASSERT_NE(bare.VerbNames(), nullptr);
  EXPECT_EQ(bare.VerbNames()->Size(), 117u);
  const std::pair<const char*, ULONG> places[] = {
      {"GotoIndependent", 113}, {"GotoClass", 114}, {"GotoDependent", 115}, {"SelectClass", 116}, {"SelChange", 83}};
  for (auto& p : places) EXPECT_EQ(bare.TranslateVerb(p.first), p.second) << p.first;
  EXPECT_EQ(bare.GetViewID(), 6u);
  EXPECT_STREQ(bare.GetViewName(), "Table");
  EXPECT_FALSE(bare.IsMetafileCaptureAllowed());
  // Only kind 2, the one the fixture gives its settings, is accepted; a null pointer is refused as
  // well. The reference taken and released in each pass disposes of the settings.
  for (ULONG kind : {0u, 1u, 2u, 3u, 4u}) {
    ViewInfo* info = new ViewInfo(kind);
    info->AddRef();
    EXPECT_EQ(bare.CanShowData(info), kind == 2) << "class " << kind;
    info->Release();
  }
  EXPECT_FALSE(bare.CanShowData(nullptr));
  for (const char* name : {"DTBL_ICON_REGULAR", "DTBL_ICON_SMALL"})
    EXPECT_TRUE(IsIconResourceRegistered(qemHInstance(), name)) << name;
  // A loaded bitmap belongs to the test and is deleted here, while the icons above are only looked
  // up.
  for (const char* name : {"DTBL_BMP_GOTO_X", "DTBL_BMP_GOTO_C", "DTBL_BMP_GOTO_Y"}) {
    HBITMAP bitmap = LoadBitmapA(qemHInstance(), name);
    EXPECT_NE(bitmap, HBITMAP{}) << name;
    if (bitmap) DeleteObject(bitmap);
  }
}

// DoCommand is called directly so that the answer asking for the base class can be seen.
// "SelectClass" has a place in the verb table and is still passed on, just like a verb that no
// table knows. The dialog verbs are checked by the topics the host recorded, in the order they
// were sent.
TEST_F(DataEditViewTest, VerbsItLeavesToTheBaseAndTheDialogsItAsksTheHostFor) {
  open();
  for (const char* text : {"SelectClass", "NoPtLabel", "NoSuchVerb"}) {
    DataType* answer = server->DoCommand(server->TranslateVerb(text), text, withDC());
    EXPECT_TRUE(IsTryBaseClass(answer)) << text;
    if (answer) answer->Shake();
  }
  for (const char* text : {"GotoDlg", "SortDlg", "FillValueDlg", "FindMissingValsDlg", "ColumnWidthDlg"}) verb(text);
  EXPECT_EQ(topics(), (Texts{"EditGoto", "EditSort", "FillWithValue", "FindMissingValsDlg", "SetColumnWidth"}));
}

// The record holds a width and a cell that differ from the present ones. If a verb went on without
// a context, column 1 would change its width or the cursor would leave row 2, column 2.
TEST_F(DataEditViewTest, VerbsOfAContextDoNothingWithoutOne) {
  open(Cell{2, 2});
  const int before = grid().ColumnWidth(1);
  ViewVerbInfo* bare = withDC(false);
  bare->SetColumnWidth(9);
  bare->SetRect(3, 4, 3, 4);
  for (const char* text : {"SetColumnWidth", "EditGoto", "EditClear", "EditPaste", "FillZero", "Timer", "Activate"})
    verb(text, bare);
  EXPECT_EQ(grid().ColumnWidth(1), before);
  EXPECT_EQ(grid().CursorRow(), 2u);
  EXPECT_EQ(grid().CursorColumn(), 2u);
}

// A cell is given as row, then column. The bar takes 19 pixels from the top of the plot's
// rectangle, so with a top of 20 the grid starts at 39. After the second InitPlot it is still 39
// and not 58: the rectangle is worked out afresh, not taken from the grid before.
TEST_F(DataEditViewTest, InitPlotPutsTheGridBelowTheBarAtTheSavedCursor) {
  open(Cell{3, 2}, RECT{10, 20, 610, 420});
  ASSERT_NE(server->GetTable(), nullptr);
  ASSERT_NE(server->GetEditBar(), nullptr);
  EXPECT_EQ(grid().GetRect().top, 20 + 19);
  EXPECT_EQ(server->GetEditBar()->GetRect().top, 20);
  EXPECT_EQ(server->GetEditBar()->GetRect().bottom, 39);
  EXPECT_EQ(grid().CursorRow(), 3u);
  EXPECT_EQ(grid().CursorColumn(), 2u);
  // Again: a new grid and bar, from the same settings.
  view->CursorCellDtblSet(Cell{4, 1});
  EXPECT_EQ(server->InitPlot(withDC()), 1);
  EXPECT_EQ(grid().CursorRow(), 4u);
  EXPECT_EQ(grid().CursorColumn(), 1u);
  EXPECT_EQ(grid().GetRect().top, 39);
}

// A numeric vector is stored where InitPlot expects a bitmap of rows. The call reports 0, but only
// after the grid and the bar were made, so a caller must not take a non-null grid as a sign of
// success.
TEST_F(DataEditViewTest, ASelectionOfAnotherTypeFailsInitPlotWithGridAndBarMade) {
  open();
  Vector* notBits = new Vector(5, 0);
  notBits->AddRef();
  qemSSMUnmarshalledSelSet("Sample", notBits);
  notBits->Release();
  EXPECT_EQ(server->InitPlot(withDC()), 0);
  EXPECT_NE(server->GetTable(), nullptr);
  EXPECT_NE(server->GetEditBar(), nullptr);
}

// Answer 0 means the event was not taken and the caller may handle it, 1 that the view took it.
TEST_F(DataEditViewTest, PointerKindsTheViewDoesNotTake) {
  open();
  MvPointerEvent e;
  for (ULONG kind : {2u, 3u, 4u, 5u, 8u}) {
    e.kind = kind;
    EXPECT_EQ(server->PointerEvt(e), 0) << "kind " << kind;
  }
  // A cursor query is taken only with hit-test 1, the client area; with any other code tried here
  // it goes back to the caller.
  e.kind = kPointerCursorQuery;
  for (uint16_t hit : {0, 1, 2}) {
    e.hitTest = hit;
    EXPECT_EQ(server->PointerEvt(e), hit == 1 ? 1 : 0) << "hit-test " << hit;
  }
  // A system key is left alone, whereas a character counts as taken even though no edit is under
  // way.
  MvTextEvent key;
  key.kind = kTextSysKeyDown;
  EXPECT_EQ(server->TextEvt(key), 0);
  key.kind = kTextChar;
  EXPECT_EQ(server->TextEvt(key), 1);
}

TEST_F(DataEditViewTest, NumbersAndNamesOfTheLines) {
  open();
  // Each block numbers its columns from 1. X columns have the bare number, class and Y columns a
  // letter in front, so table columns 3 and 4 read "C1" and "Y1".
  DataType* cols = server->DoVerb("GetColumnNumbers", withDC());
  EXPECT_EQ(textsOf(cols), (Texts{"1", "2", "C1", "Y1"}));
  EXPECT_EQ(textsOf(server->DoVerb("GetRowNumbers", withDC())), (Texts{"1", "2", "3", "4", "5"}));
  // Compared by pointer: the verb hands out the list the grid itself uses, so this answer is not
  // put through textsOf, which would call Shake on it.
  DataType* names = server->DoVerb("GetColumnNames", withDC());
  EXPECT_EQ(names, grid().Data().GetColNames()) << "the grid's own list";
  ViewVerbInfo* r = withDC();
  r->SetRect(0, 0, 100, 60);
  EXPECT_EQ(verb("GetBestSize", r), 2);
}

// A count of n characters makes a column n + 1 widest characters wide: 5 gives 6 * wide, and
// GetColumnWidth turns that back into 5. Draw takes the count from the preferences again, so the
// verb's width is gone and 1 gives 2 * wide.
TEST_F(DataEditViewTest, ColumnWidthFromAVerbLastsUntilTheNextDraw) {
  open();
  const int wide = widestCharacter();
  ViewVerbInfo* r = withDC();
  r->SetColumnWidth(5);
  verb("SetColumnWidth", r);
  for (ULONG c = 1; c <= 4; ++c) EXPECT_EQ(grid().ColumnWidth(c), 6 * wide) << "column " << c;
  EXPECT_EQ(verb("GetColumnWidth"), 5);
  server->Draw(&canvas.dc);
  for (ULONG c = 1; c <= 4; ++c) EXPECT_EQ(grid().ColumnWidth(c), 2 * wide) << "the preference's 1";
  // A count beyond any window is kept to the widest coordinate.
  r->SetColumnWidth(0xFFFFFFFFu);
  // Adding one to this count in 32 bits would wrap round to 0. The width ends at 32767, the
  // largest signed 16-bit value, instead.
  verb("SetColumnWidth", r);
  EXPECT_EQ(grid().ColumnWidth(1), 32767);
}

// With two X, one class and one Y column the blocks start at columns 1, 3 and 4, and each verb
// makes its block's first column the first visible one.
TEST_F(DataEditViewTest, TheGotoVerbsScrollToTheirBlocks) {
  open();
  verb("GotoClass");
  EXPECT_EQ(grid().FirstVisibleColumn(), 3u);
  verb("GotoClass");
  EXPECT_EQ(grid().FirstVisibleColumn(), 3u) << "already in the class block";
  verb("GotoDependent");
  EXPECT_EQ(grid().FirstVisibleColumn(), 4u);
  verb("GotoIndependent");
  EXPECT_EQ(grid().FirstVisibleColumn(), 1u);
  // A new main table closes the views made so far, so open has to follow before server or grid()
  // is used again.
  table(2, 1, 0, 5);
  open();
  verb("GotoDependent");
  EXPECT_EQ(grid().FirstVisibleColumn(), 1u) << "no Y block";
}

// The table is far larger than the window, so row 30 is out of sight at first and the verb has to
// scroll as well as move the cursor.
TEST_F(DataEditViewTest, EditGotoMovesTheCursorIntoView) {
  table(10, 0, 0, 40);
  open(Cell{1, 1}, RECT{0, 0, 400, 200});
  ViewVerbInfo* r = withDC();
  // The verb takes the cell from the rectangle's corner: left is the column and top the row, so
  // this asks for row 30, column 7.
  r->SetRect(7, 30, 7, 30);
  verb("EditGoto", r);
  EXPECT_EQ(grid().CursorRow(), 30u);
  EXPECT_EQ(grid().CursorColumn(), 7u);
  EXPECT_TRUE(grid().IsCellShown(30, 7));
  // A negative cell from the verb is no cell: nothing moves.
  r->SetRect(-1, 3, -1, 3);
  verb("EditGoto", r);
  EXPECT_EQ(grid().CursorRow(), 30u);
  EXPECT_EQ(grid().CursorColumn(), 7u);
}

// The centre of a cell's fill, left of its text.
COLORREF fillOf(const testkit::Canvas& c, const DataTable& t, ULONG row, ULONG column) {
  // Two pixels in from the left and three up from the bottom keep clear of the grid lines and of
  // the text, so the pixel shows the cell's background alone.
  RECT r = t.CellRect(row, column);
  return c.at(r.left + 2, r.bottom - 3);
}

TEST_F(DataEditViewTest, ExcludeAndIncludeTheSelectedRows) {
  select("Sample", 5, {2, 3});
  open();
  verb("Exclude");
  // The verb writes into the subset the chart was opened with, so the result is read from the
  // exclusion set itself and not only from the grid.
  DataBitmap* rows = qemXSMRowBitmap(xcl);
  ASSERT_NE(rows, nullptr);
  std::vector<ULONG> out;
  for (ULONG r = 1; r <= 5; ++r)
    if (rows->TestBit(r)) out.push_back(r);
  EXPECT_EQ(out, (std::vector<ULONG>{2, 3}));
  // The rows stay selected in the grid until it hears of the change; drawn unselected they are
  // silver.
  select("Sample", 5, {});
  EXPECT_EQ(server->InitPlot(withDC()), 1);
  server->Draw(&canvas.dc);
  EXPECT_EQ(fillOf(canvas, grid(), 2, 2), 0xC0C0C0u);
  EXPECT_EQ(fillOf(canvas, grid(), 3, 2), 0xC0C0C0u);
  EXPECT_EQ(fillOf(canvas, grid(), 4, 2), 0xFFFFFFu);
  // Include works on the selected rows, so they are selected again and the grid is bound anew
  // before the verb is sent. Afterwards the grid's own view of row 2 is right without another
  // InitPlot.
  select("Sample", 5, {2, 3});
  EXPECT_EQ(server->InitPlot(withDC()), 1);
  verb("Include");
  EXPECT_EQ(qemXSMRowBitmap(xcl)->TotalSet(), 0u);
  EXPECT_FALSE(grid().IsRowExcluded(2));
}

// The verb leaves the chart's subset alone and gives the descriptor a new one, whose number is
// read after the verb. The old subset was empty, so the new one holds exactly the two selected
// rows.
TEST_F(DataEditViewTest, CreateExcludeNamesTheChartAfterTheNewSubset) {
  select("Sample", 5, {2, 3});
  open();
  verb("CreateExclude");
  const ULONG made = plot()->GetPlotDescriptor()->GetExclude();
  ASSERT_NE(made, xcl);
  EXPECT_STREQ(plot()->GetXclName(), qemXSMXclName(made));
  DataBitmap* rows = qemXSMRowBitmap(made);
  ASSERT_NE(rows, nullptr);
  EXPECT_TRUE(rows->TestBit(2) && rows->TestBit(3) && rows->TotalSet() == 2);
  EXPECT_TRUE(grid().IsRowExcluded(2)) << "the grid shows the new subset";
  EXPECT_EQ(qemXSMRowBitmap(xcl)->TotalSet(), 0u) << "the old one stays";
}

TEST_F(DataEditViewTest, PreviewPictureOfThePreferences) {
  testkit::MvCanvas c(300, 200, 0x00FF00);
  // The view has no plot to give it a rectangle; the context's extent is the area the picture is
  // laid out in.
  c.dc.SetExtent(RECT{0, 0, 300, 200});
  DataEditView bare(nullptr);
  bare.ShowOptionPlot(c.dc);
  // The same layout: two headers of 18 and the number column of 24, then columns of two
  // widest characters, the row-name column as wide.
  const int w = 2 * widestCharacter();
  const int left = 24 + w + 2, top = 2 * 18 + 2;
  // Picks a point near the bottom left of a cell's fill. For row 2, top is 38 and the row ends at
  // 38 + 36 = 74, so the pixel is taken at y = 71; in column 2 it lies w + 2 to the right of left.
  auto at = [&](ULONG row, ULONG column) {
    return c.at(left + static_cast<int>(column - 1) * w + 2, top + static_cast<int>(row) * 18 - 3);
  };
  EXPECT_EQ(at(2, 2), 0xC0C0C0u) << "row 2 excluded";
  EXPECT_EQ(at(1, 2), 0xFFFFFFu);
  // Colours are Windows COLORREF values with blue in the high byte, which is why 0x800000 is a
  // dark blue.
  EXPECT_EQ(at(3, 1), 0x800000u) << "selected: navy";
}

// One line per item: depth, kind, order, text, verb, state, accelerator, hint; popups then
// their items.
void dump(MenuItemInfoBuf* list, int depth, std::string& out) {
  // Walks the list depth first, a popup's items following its own line two spaces further in. A
  // separator gives only its order. A null verb is written as "-", which keeps it apart from an
  // empty one.
  for (UINT i = 0; i < MenuItemCount(list); ++i) {
    MenuItemInfo* item = MenuItemAt(list, i);
    out += std::string(static_cast<size_t>(depth) * 2, ' ');
    if (item->GetKind() == MIK_Sep) {
      out += "- " + std::to_string(item->GetOrder()) + "\n";
      continue;
    }
    std::string text = item->GetItemText(nullptr);
    std::string hint = item->GetItemHintText(nullptr);
    char line[512];
    std::snprintf(line, sizeof line, "%s %u \"%s\" %s %d %u/%u (%s)\n", item->GetKind() == MIK_Popup ? "P" : "I",
                  item->GetOrder(), text.c_str(), item->GetVerb() ? item->GetVerb() : "-", item->GetState(),
                  item->GetAccelFlags(), item->GetAccelKey(), hint.c_str());
    out += line;
    if (item->GetPopupMenu()) dump(item->GetPopupMenu(), depth + 1, out);
  }
}

// A row of the menus as written: depth, kind ('P' popup, 'I' item, '-' separator), order, text
// number, verb, enabled, accelerator flags and key; the hint is the next text unless given.
struct MenuRow {
  int depth;
  char kind;
  unsigned order, text;
  const char* verb;
  int enabled;
  // A hint of 0 stands for the text number plus one and 0xFFFF for no hint; any other value is the
  // number itself. A row with text 10439 and hint 10440 therefore means the same as one with hint
  // 0.
  unsigned flags, key, hint;
};

// Has to give the same layout as dump, character for character, since the two results are compared
// as whole strings. A change to the format, the indent or the separator line belongs in both.
std::string written(const std::vector<MenuRow>& rows) {
  std::string out;
  for (const MenuRow& r : rows) {
    out += std::string(static_cast<size_t>(r.depth) * 2, ' ');
    if (r.kind == '-') {
      out += "- " + std::to_string(r.order) + "\n";
      continue;
    }
    const unsigned hint = r.hint ? r.hint : r.text + 1;
    std::string text = qemLangStr(r.text), hintText = hint == 0xFFFF ? "" : qemLangStr(hint);
    char line[512];
    std::snprintf(line, sizeof line, "%c %u \"%s\" %s %d %u/%u (%s)\n", r.kind, r.order, text.c_str(), r.verb, r.enabled,
                  r.flags, r.key, hintText.c_str());
    out += line;
  }
  return out;
}

TEST_F(DataEditViewTest, MenusAsTheyAreWritten) {
  open();
  MenuItemInfoBuf* menu = server->EnumMenuItems();
  ASSERT_NE(menu, nullptr);
  std::string got;
  dump(menu, 0, got);
  // The list can go now: dump copied everything the comparison needs into the string.
  ReleaseMenuList(menu);
  const unsigned C = 9, F = 1;
  // The rows follow the sequence of the list, not the order numbers: the popup with order 540 that
  // holds the fill verbs comes after the item with order 560. Sorting them by order would break
  // the comparison.
  const std::vector<MenuRow> rows = {
      {0, 'P', 300, 10400, "-", 1, 0, 0, 0xFFFF},
      {1, 'I', 100, 10401, "", 0, C, 'Z', 0},
      {1, '-', 120, 0, "", 0, 0, 0, 0},
      {1, 'I', 140, 10405, "EditCut", 1, C, 'X', 0},
      {1, 'I', 160, 10407, "EditCopy", 1, C, 'C', 0},
      {1, 'I', 180, 10415, "EditPaste", 1, C, 'V', 0},
      {1, 'I', 200, 10417, "EditClear", 1, 0, 0, 0},
      {1, '-', 220, 0, "", 0, 0, 0, 0},
      {1, 'I', 240, 10419, "EditInsert", 1, 0, 0, 0},
      {1, 'I', 260, 10421, "DeleteSel", 1, 0, 0, 0},
      {1, '-', 280, 0, "", 0, 0, 0, 0},
      {1, 'I', 300, 10423, "ActivateClass", 1, C, 'K', 0},
      {1, 'I', 320, 10425, "NoClass", 0, 0, 0, 0},
      {1, '-', 340, 0, "", 0, 0, 0, 0},
      {1, 'I', 360, 10429, "Exclude", 0, 0, 0, 0},
      {1, 'I', 380, 10431, "Include", 0, 0, 0, 0},
      {1, 'I', 400, 10433, "CreateExclude", 0, C, 'E', 0},
      {1, 'I', 420, 10435, "CreateInclude", 0, C, 'I', 0},
      {1, '-', 440, 0, "", 0, 0, 0, 0},
      {1, 'I', 450, 10465, "FindMissingValsDlg", 0, 0, 0, 0},
      {1, 'I', 460, 10437, "GotoDlg", 1, 0, 0, 0},
      {1, 'P', 480, 10439, "-", 1, 0, 0, 10440},
      {2, 'I', 100, 10441, "ColumnClassVar", 0, 0, 0, 0},
      {2, 'I', 101, 10443, "ColumnIndependentVar", 0, 0, 0, 0},
      {2, 'I', 102, 10445, "ColumnDependentVar", 0, 0, 0, 0},
      {1, '-', 540, 0, "", 0, 0, 0, 0},
      {1, 'I', 560, 10447, "SortDlg", 0, 0, 0, 0},
      {1, 'P', 540, 10449, "-", 1, 0, 0, 10450},
      {2, 'I', 100, 10451, "FillZero", 0, 0, 0, 0},
      {2, 'I', 101, 10453, "FillMean", 0, 0, 0, 0},
      {2, 'I', 102, 10455, "FillInterpolated", 0, 0, 0, 0},
      {2, 'I', 103, 10459, "FillMedian", 0, 0, 0, 0},
      {2, 'I', 104, 10463, "FillSVD", 0, 0, 0, 0},
      {2, '-', 105, 0, "", 0, 0, 0, 0},
      {2, 'I', 106, 10461, "FillValueDlg", 0, 0, 0, 0},
      {2, 'I', 107, 10457, "FillAsMask", 0, 0, 0, 0},
      {0, 'P', 900, 10500, "-", 1, 0, 0, 0xFFFF},
      {1, 'P', 100, 10501, "-", 1, 0, 0, 10502},
      {2, 'I', 100, 10503, "NoPtLabel", 0, 0, 0, 0},
      {2, 'I', 101, 10505, "NumPtLabel", 0, 0, 0, 0},
      {2, 'I', 102, 10507, "NamePtLabel", 0, 0, 0, 0},
      {2, 'I', 103, 10556, "ClassPtLabel", 0, 0, 0, 10557},
      {1, 'P', 120, 10509, "-", 1, 0, 0, 10510},
      {2, 'I', 100, 10511, "NumLabel", 0, 0, 0, 0},
      {2, 'I', 101, 10513, "NameLabel", 0, 0, 0, 0},
      {1, 'P', 140, 10515, "-", 1, 0, 0, 10516},
      {2, 'I', 100, 10517, "RangeScaling", 0, 0, 0, 0},
      {2, 'I', 101, 10519, "DataScaling", 0, 0, 0, 0},
      {2, '-', 102, 0, "", 0, 0, 0, 0},
      {2, 'I', 103, 10521, "ScaleAllPts", 0, 0, 0, 0},
      {2, 'I', 104, 10523, "ScaleIncPts", 0, 0, 0, 0},
      {1, '-', 160, 0, "", 0, 0, 0, 0},
      {1, 'I', 180, 10547, "ExpandSubPlot", 0, 0, 0, 0},
      {1, 'I', 200, 10549, "ShrinkSubPlot", 0, 0, 0, 0},
      {1, '-', 220, 0, "", 0, 0, 0, 0},
      {1, 'P', 240, 10525, "-", 1, 0, 0, 10526},
      {2, 'I', 100, 10527, "", 0, F, 0x70, 0},
      {2, 'I', 101, 10529, "", 0, F, 0x71, 0},
      {2, 'I', 102, 10531, "", 0, F, 0x72, 0},
      {2, 'I', 103, 10533, "", 0, F, 0x73, 0},
      {1, 'P', 260, 10537, "-", 1, 0, 0, 10538},
  };
  EXPECT_EQ(got, written(rows));
}

// The three goto buttons are made with their block's column count as the enabled value, here 2, 1
// and 1. A block without columns would so give 0, a disabled button.
TEST_F(DataEditViewTest, RibbonButtonsWithTheBlockCountsAsTheirStates) {
  open();
  RibbonGadgetInfoBuf* buffer = server->EnumRibbonGadgets(nullptr);
  ASSERT_NE(buffer, nullptr);
  std::vector<std::string> seen;
  // Get answers null past the last gadget, which ends the loop. A gadget that is not a button
  // leaves only its precedence, and a button without a hint ends in the blank after its state, as
  // the expected lines do.
  for (unsigned k = 0; buffer->Get(k); ++k) {
    RibbonGadgetInfo* g = buffer->Get(k);
    std::string line = std::to_string(buffer->GetPrecedence(k));
    if (g->isButton())
      line += std::string(" ") + g->GetBitmapName() + " " + g->GetVerb() + " " + std::to_string(g->GetEnabled()) + " " +
              (g->GetHintText() ? g->GetHintText() : "");
    seen.push_back(line);
  }
  delete buffer;
  const std::vector<std::string> want = {"40000",
                                         "40600 SHARED_BMP_CUT EditCut 1 ",
                                         "40700 SHARED_BMP_COPY EditCopy 1 ",
                                         "40800 SHARED_BMP_PASTE EditPaste 1 ",
                                         "70000",
                                         std::string("70100 DTBL_BMP_GOTO_X GotoIndependent 2 ") + qemLangStr(10700),
                                         std::string("70200 DTBL_BMP_GOTO_C GotoClass 1 ") + qemLangStr(10702),
                                         std::string("70300 DTBL_BMP_GOTO_Y GotoDependent 1 ") + qemLangStr(10701)};
  EXPECT_EQ(seen, want);
}

// SetUp makes a new preference set, so the nine "Table" entries come from opening the view.
TEST_F(DataEditViewTest, AFreshPreferenceSetGainsTheTableKeys) {
  open();
  UserPref* prefs = qemLibraryState().prefs;
  EXPECT_EQ(prefs->EntryCount("Table"), 9u);
  auto entry = [&](const char* key) {
    // The generated text is the caller's to free with i_free, so it is copied into a string first.
    // An absent text reads as an empty string.
    char* text = prefs->GenPrefEntry(prefs->GetPrefEntry("Table", key));
    std::string out = text ? text : "";
    if (text) i_free(text);
    return out;
  };
  EXPECT_EQ(entry("Decimal Places"), "4/0/6");
  EXPECT_EQ(entry("Column Width"), "1/1/16");
}

// Only the first view reloads its preferences; the second does no more than draw. It shows the new
// colour because both take their brushes from the one TableDrawing set. Row 4 is neither selected
// nor excluded, so its fill is the normal colour.
TEST_F(DataEditViewTest, AColourReloadedInOneChartShowsInAnother) {
  DataEditView* first = open();
  DataEditView* second = open();
  ASSERT_TRUE(qemUserPrefColRefSet("Table", "Normal Bkgd Color", 0x00FFFF));
  server = first;
  verb("ReloadPrefs");
  server = second;
  server->Draw(&canvas.dc);
  EXPECT_EQ(fillOf(canvas, grid(), 4, 2), 0x00FFFFu);
  // White goes back into the preference and, through the reload, into the shared brushes.
  ASSERT_TRUE(qemUserPrefColRefSet("Table", "Normal Bkgd Color", 0xFFFFFF));
  verb("ReloadPrefs");
}

// The rule list over fixtures: a class active or not, whole rows selected or not, a subset or
// none, the original data or not.
TEST_F(DataEditViewTest, CommandStatesByTheirRules) {
  struct Fixture {
    const char* name;
    bool classActive, rowsSelected, subset, original;
  } fixtures[] = {{"plain", false, false, true, true},
                  {"class active", true, false, true, true},
                  {"whole rows", false, true, true, true},
                  {"whole rows, no subset", false, true, false, true},
                  {"computed data", false, false, true, false}};
  struct Want {
    const char* verb;
    // One state per fixture, in the order of the fixtures above; -1 means the view has no rule for
    // the verb. "Exclude" reads 0, 0, 1, 0, 0: it needs whole rows selected, a subset and the
    // original data together, while "CreateExclude" does without the subset.
    int states[5];
  } wants[] = {{"NoClass", {0, 1, 0, 0, 0}},       {"Exclude", {0, 0, 1, 0, 0}},
               {"Include", {0, 0, 1, 0, 0}},       {"CreateExclude", {0, 0, 1, 1, 0}},
               {"CreateInclude", {0, 0, 1, 1, 0}}, {"FindMissingValsDlg", {1, 1, 1, 1, 0}},
               {"EditCopy", {1, 1, 1, 1, 1}},      {"NoPtLabel", {-1, -1, -1, -1, -1}}};
  for (size_t f = 0; f < sizeof fixtures / sizeof fixtures[0]; ++f) {
    const Fixture& fx = fixtures[f];
    // Every pass starts from a new table, which also sets xcl to a new subset, so the number put
    // into it for a case without one does not reach the next pass.
    table(2, 1, 1, 5);
    select("Sample", 5, fx.rowsSelected ? std::vector<ULONG>{2, 3} : std::vector<ULONG>{});
    qemACActivate(fx.classActive ? 1 : 0);
    ASSERT_EQ(qemACGet() != 0, fx.classActive) << fx.name;
    // No exclusion set has this number. It must be in place before open, which builds the plot
    // descriptor from xcl.
    if (!fx.subset) xcl = 0xFFFFFFF0u;
    open();
    if (!fx.original) {
      // The same chart over settings that show computed data.
      ViewInfo* computed = new ViewInfo(2);
      // The settings count as computed data because OriginalDataMark is not called on them.
      // InitPlot then has to run again for the view to take them up.
      computed->NamesTypeXSet(LNT_Variables);
      computed->NamesTypeYSet(LNT_Samples);
      plot()->GetPlotDescriptor()->SetViewInfo(computed);
      ASSERT_EQ(server->InitPlot(withDC()), 1);
    }
    for (const Want& w : wants) EXPECT_EQ(server->RuleState(w.verb), w.states[f]) << w.verb << ", " << fx.name;
  }
  // The active class outlives the charts of this test, so it is switched off for the tests that
  // follow.
  qemACActivate(0);
}

// The view's menus as the host shows them: an id answers from the rules, a popup from its
// children, 0 and -1 never.
TEST_F(DataEditViewTest, GetEnabledAnswersThroughTheHostsMenu) {
  open();
  // The items are looked up by menu id below, so the host's frame first gets a real menu bar for
  // UpdateMenu to fill.
  HMENU bar = CreateMenu();
  host().GetFrame()->SetMenu(bar);
  MenuItemInfoBuf* menu = server->EnumMenuItems();
  // The list is held by a reference of the test's own while the host takes it in.
  menu->AddRef();
  host().UpdateMenu(menu);
  menu->Release();
  auto enabledById = [&](ULONG id) {
    ViewVerbInfo* info = withDC();
    info->SetMenuID(id);
    return verb("GetEnabled", info);
  };
  auto idOf = [&](const char* text) {
    MenuItemInfo* item = host().GetMenuItem(text);
    return item ? static_cast<ULONG>(item->GetMenuID()) : 0u;
  };
  EXPECT_EQ(enabledById(idOf("EditCopy")), 1);
  EXPECT_EQ(enabledById(idOf("Exclude")), 0);
  EXPECT_EQ(enabledById(idOf("NoPtLabel")), 0) << "no rule: the host's initial state";
  EXPECT_EQ(enabledById(0), 0);
  EXPECT_EQ(enabledById(0xFFFFFFFFu), 0);
  MenuItemInfoBuf* mine = host().GetVarMenuInfo();
  MenuItemInfo* edit = nullptr;
  MenuItemInfo* fills = nullptr;
  MenuItemInfo* labels = nullptr;
  // A popup has no verb to look it up by, so it is found by its order: 300 is the edit menu, and
  // the first item under 900 is the point label popup.
  for (UINT i = 0; i < MenuItemCount(mine); ++i) {
    MenuItemInfo* top = MenuItemAt(mine, i);
    if (top->GetOrder() == 300 && top->GetKind() == MIK_Popup) edit = top;
    if (top->GetOrder() == 900 && top->GetKind() == MIK_Popup) labels = MenuItemAt(top->GetPopupMenu(), 0);
  }
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(labels, nullptr);
  // Each popup found replaces the one before, so the last one stays. That is the popup with the
  // fill verbs, not the column type popup further up.
  for (UINT i = 0; i < MenuItemCount(edit->GetPopupMenu()); ++i)
    if (MenuItemAt(edit->GetPopupMenu(), i)->GetKind() == MIK_Popup) fills = MenuItemAt(edit->GetPopupMenu(), i);
  ASSERT_NE(fills, nullptr);
  // A popup is on as soon as one of its items is. EditCopy is enough for the edit menu, while no
  // fill verb is on in a freshly opened table.
  EXPECT_EQ(enabledById(static_cast<ULONG>(edit->GetMenuID())), 1) << "through EditCopy";
  EXPECT_EQ(enabledById(static_cast<ULONG>(fills->GetMenuID())), 0) << "no fill is on";
  EXPECT_EQ(enabledById(static_cast<ULONG>(labels->GetMenuID())), 0) << "no label item is answered";
  // The host lets go of the menu and the frame of the bar before the bar is destroyed.
  host().RemoveMenuInfo();
  host().GetFrame()->SetMenu(0);
  DestroyMenu(bar);
}

// A host with a ribbon in place of the recording one while the test runs.
TEST_F(DataEditViewTest, EnableRibbonItemSetsTheGotoButtons) {
  TModule module{"host", 0x5252};
  TDecoratedFrame* frame = new TDecoratedFrame(nullptr, "frame", nullptr, false, &module);
  ASSERT_TRUE(frame->Create());
  MvRibbon* ribbon = new MvRibbon(frame, MvRibbonHorizontal, &module);
  // The test keeps a reference of its own, so the ribbon is still there after the application has
  // been deleted.
  ribbon->AddRef();
  MvApplication* withRibbon = new MvApplication(nullptr, frame, ribbon, 0);
  MvApplication* kept = qemLibraryState().application;
  // Swapped before the view is opened and its gadgets are listed, so that the verbs find this
  // ribbon through the library's application.
  qemLibraryState().application = withRibbon;
  table(2, 1, 0, 5);
  open();
  RibbonGadgetInfoBuf* buffer = server->EnumRibbonGadgets(nullptr);
  buffer->AddRef();
  ribbon->SetInfo(buffer);
  buffer->Release();
  auto idOf = [&](const char* text) {
    // Ids run on from kRibbonFirstCommand without a gap, and the first one without a gadget ends
    // the search. Separators have no verb to compare and are skipped.
    for (int id = kRibbonFirstCommand; ribbon->GetInfo(id); ++id)
      if (ribbon->GetInfo(id)->isButton() && std::string(ribbon->GetInfo(id)->GetVerb()) == text) return id;
    return 0;
  };
  // Sends the verb with the button's id and then reads the state from the ribbon itself, since the
  // result is what the verb left there and not its answer.
  auto enable = [&](const char* text) {
    ViewVerbInfo* info = withDC();
    info->SetMenuID(static_cast<ULONG>(idOf(text)));
    verb("EnableRibbonItem", info);
    return ribbon->GetInfo(idOf(text))->GetEnabled();
  };
  EXPECT_EQ(enable("GotoIndependent"), 1);
  EXPECT_EQ(enable("GotoClass"), 1) << "from the count 1 it was made with, and so it stays";
  EXPECT_EQ(enable("GotoDependent"), 0) << "no Y variable";
  EXPECT_EQ(enable("EditCopy"), 1);
  // This button is made with state 1, so the 0 shows that the verb has set it.
  EXPECT_EQ(enable("EditCut"), 0) << "the clipboard rule";
  // Neither value is the id of a button; the verb has to come back from both without a gadget to
  // work on.
  for (ULONG id : {0ul, 0xFFFFFFFFul}) {
    ViewVerbInfo* info = withDC();
    info->SetMenuID(id);
    verb("EnableRibbonItem", info);
  }
  // The views go while their application is still in place. After that the former application
  // returns, and the application, the ribbon and last the frame they were built on are taken down.
  closeAll();
  qemLibraryState().application = kept;
  delete withRibbon;
  ribbon->Release();
  delete frame;
}

// Here the library creates the view from view number 6, where open constructs it directly. The
// four columns are the two X, one class and one Y column.
TEST_F(DataEditViewTest, TheChartShowsTheTableView) {
  ASSERT_NE(openChart(), nullptr);
  ASSERT_NE(server->GetTable(), nullptr);
  EXPECT_EQ(server->GetTable()->Columns(), 4u);
  EXPECT_EQ(server->GetTable()->Rows(), 5u);
}

TEST_F(DataEditViewTest, EditCopyOfARangePastTheLastRowCopiesTheChartsPicture) {
  ASSERT_NE(openChart(), nullptr);
  ASSERT_NE(grid().CurrentRange(), nullptr);
  *grid().CurrentRange() = TableRange{1, 4, 2, 9, 3};
  // The table has five rows and the range above reaches to 9. The clipboard is emptied first, so
  // the formats found afterwards were put there by the verb.
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  CloseClipboard();
  verb("EditCopy");
  // A range that does not fit the table is not copied as text; the chart's picture takes its
  // place.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

// What the preview saw while it was open.
struct Seen {
  // Stays at -1 if the callback never runs, which keeps that case apart from the expected 0
  // pixels.
  int drawnPixels = -1;
  RECT gridRect{0, 0, 0, 0};
  RECT sizedRect{0, 0, 0, 0};
};
// The modal hook is a plain function that is handed only the frame, so the view under test and
// what was seen pass through these two globals.
Seen seen;
DataEditView* previewed = nullptr;

// Runs while the preview is open. It tries to draw and to resize the view, and records whether
// either took effect: each pixel that is no longer the canvas's green counts as drawn, and a size
// of 50 would show in the view's rectangle.
void whilePreviewing(TModalFrame&) {
  testkit::MvCanvas c(64, 64, 0x00FF00);
  previewed->Draw(&c.dc);
  seen.drawnPixels = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) seen.drawnPixels += c.at(x, y) != 0x00FF00u;
  previewed->SetSize(0, 0, 50, 50, 0);
  seen.sizedRect = previewed->GetViewRect();
  seen.gridRect = previewed->GetTable()->GetRect();
}

TEST_F(DataEditViewTest, PreviewThroughTheChartLeavesTheGridAsItWas) {
  platform::PagePrinter page;
  page.width = 2480;
  page.height = 3508;
  page.colours = 256;
  platform::SetPagePrinter(page);
  MvPrinter printer;
  MvPrinter* kept = qemLibraryState().printer;
  // The printer is a local object, so the former pointer has to be back in the library state
  // before this function returns.
  qemLibraryState().printer = &printer;
  ASSERT_NE(openChart(), nullptr);
  // Taken before any print verb, because printing lays the grid out for the page and these are the
  // values it must come back to.
  const RECT before = grid().GetRect(), view = server->GetViewRect();
  const ULONG first = grid().FirstVisibleRow(), last = grid().LastVisibleRow();
  ViewVerbInfo* r = withDC();
  verb("GetPrintSize", r);
  // A copy, since the same record goes to the next verb.
  const _IRC printRect = r->RefRect();
  verb("GetPrintPages", r);
  EXPECT_EQ(r->GetNumPages(), grid().PageCount());
  EXPECT_GT(printRect.right - printRect.left, 0);
  previewed = server;
  MvPrinter::SetModalUser(whilePreviewing);
  server->PrintPreview(nullptr);
  // The hook is removed at once so that no later modal frame calls back into this view.
  MvPrinter::SetModalUser(nullptr);
  EXPECT_EQ(seen.drawnPixels, 0) << "no drawing while printing";
  EXPECT_EQ(seen.sizedRect.right, view.right) << "no size change while printing";
  EXPECT_EQ(grid().GetRect().top, before.top);
  EXPECT_EQ(grid().GetRect().bottom, before.bottom);
  EXPECT_EQ(grid().GetRect().right, before.right);
  EXPECT_EQ(grid().FirstVisibleRow(), first);
  EXPECT_EQ(grid().LastVisibleRow(), last);
  closeAll();
  qemLibraryState().printer = kept;
  platform::SetPagePrinter(platform::PagePrinter{});
}

// The stored rows win over the saved cursor. The view was opened at row 4, column 3, but the
// neighbouring rows 2 and 3 become a single range of whole rows and the cursor goes to its first
// cell, row 2, column 1.
TEST_F(DataEditViewTest, InitPlotRebuildsTheRangesFromTheStoredRows) {
  select("Sample", 5, {2, 3});
  open(Cell{4, 3});
  List* ranges = grid().Ranges();
  ASSERT_EQ(ranges->GetNodeCount(), 1u);
  const TableRange* r = static_cast<const TableRange*>(ranges->FirstListNode()->Content());
  EXPECT_EQ(r->kind, 2);
  EXPECT_EQ(r->firstRow, 2);
  EXPECT_EQ(r->lastRow, 3);
  EXPECT_EQ(grid().CursorRow(), 2u);
  EXPECT_EQ(grid().CursorColumn(), 1u);
}

LRESULT plainProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) { return DefWindowProc(hwnd, message, w, l); }

// A window of the test's own over a canvas, minimised or not.
struct TestWindow {
  explicit TestWindow(DWORD style) {
    WNDCLASS wc{0, plainProc, 0, 0, 0, "DataEditViewTestWindow"};
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "DataEditViewTestWindow", "", WS_VISIBLE | style, 0, 0, 640, 400, 0, 0, 0, nullptr);
    // The context is tied to the window, so the view can ask about its state, while the drawing
    // lands in the canvas, where pixels can be read.
    dc.Set(hwnd, canvas.dc, 0);
  }
  ~TestWindow() {
    // The window goes first: Windows does not unregister a class that still has a window.
    DestroyWindow(hwnd);
    UnregisterClass("DataEditViewTestWindow", 0);
  }
  // Declared before dc, so it is destroyed after it; dc was set from this canvas's context.
  testkit::Canvas canvas{640, 400, 0x00FF00};
  HWND hwnd = 0;
  MvDC dc;
};

TEST_F(DataEditViewTest, AMinimisedChartDrawsOnlyItsIcon) {
  open();
  TestWindow w(WS_MINIMIZE);
  ASSERT_TRUE(IsIconic(w.hwnd));
  server->Draw(&w.dc);
  int inked = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      // Green is the untouched background. Anything else has to lie in the 32 by 32 pixels of the
      // icon, which start at 2 and so end before 34 in both directions.
      if (w.canvas.at(x, y) == 0x00FF00u) continue;
      ++inked;
      EXPECT_TRUE(x >= 2 && y >= 2 && x < 34 && y < 34) << x << "," << y;
    }
  EXPECT_GT(inked, 0);
  EXPECT_NE(w.canvas.at(2, 2), 0x00FF00u) << "the icon's corner at (2, 2)";
}

// A press in the grid decides where the release goes: over the bar it still ends the grid's drag.
TEST_F(DataEditViewTest, APressInTheGridAndAReleaseOverTheBarReachTheGrid) {
  open(Cell{1, 1}, RECT{0, 0, 640, 400});
  TestWindow w(0);
  // The point lies five pixels inside column 3 in the band of column headers, where a press
  // selects the whole column.
  const RECT band = grid().ColumnBand();
  const LONG x = grid().ColumnLeft(3) + 5, y = band.top + 5;
  auto event = [&](ULONG kind, LONG px, LONG py) {
    auto* e = new MvPointerEvent;
    e->kind = kind;
    e->x = px;
    e->y = py;
    e->dc = w.dc;
    return std::unique_ptr<MvPointerEvent>(e);
  };
  EXPECT_EQ(server->PointerEvt(*event(kPointerLeftDown, x, y)), 1);
  EXPECT_TRUE(grid().IsColumnSelected(3));
  const RECT barRect = server->GetEditBar()->GetRect();
  EXPECT_EQ(server->PointerEvt(*event(kPointerLeftUp, x, barRect.top + 5)), 1);
  // The release is what stores the selection, so this proves it reached the grid. Column 3 is the
  // third bit, two past the bitmap's base index.
  DataBitmap* stored = dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel("Variable"));
  ASSERT_NE(stored, nullptr) << "the release broadcast the columns";
  EXPECT_TRUE(stored->TestBit(stored->GetBaseIndex() + 2));
}

// The verbs whose operation shows in the grid: each case from a fresh chart.
TEST_F(DataEditViewTest, VerbsReachTheirOperations) {
  // One verb with the record it needs and the test of its effect. The checks ask for server and
  // grid() when they run, so they look at the view opened in that pass.
  struct Case {
    const char* verb;
    std::function<void(ViewVerbInfo*)> prepare;
    std::function<bool()> done;
    const char* what;
  } cases[] = {
      {"SetDisplaySize", [](ViewVerbInfo* r) { r->SetViewSize(1); r->SetRect(0, 0, 300, 200); },
       [this] { return grid().GetDisplayMode() == 1 && server->GetDisplaySize() == 1 && grid().GetRect().right == 300; },
       "display mode 1 and the verb's rectangle"},
      {"Shrink", [](ViewVerbInfo*) {}, [this] { return !grid().IsExpanded(); }, "shrunk"},
      {"Deactivate", [](ViewVerbInfo*) {}, [this] { return !grid().HasFocus(); }, "focus lost"},
  };
  for (const Case& c : cases) {
    // A new view for each case, as a verb such as "Deactivate" would spoil the starting state of
    // the next.
    open();
    ASSERT_TRUE(grid().HasFocus()) << "activated by InitPlot";
    ViewVerbInfo* r = withDC();
    c.prepare(r);
    verb(c.verb, r);
    EXPECT_TRUE(c.done()) << c.verb << ": " << c.what;
  }
  open();
  verb("Shrink");
  verb("Expand");
  EXPECT_TRUE(grid().IsExpanded()) << "Expand after Shrink";
  ViewVerbInfo* r = withDC();
  verb("GetPrintPages", r);
  EXPECT_EQ(r->GetNumPages(), grid().PageCount());
  EXPECT_EQ(verb("GetSorts"), 0);
}

// A count that cannot be read (no preference set) leaves the grid's width, not the failure value.
TEST_F(DataEditViewTest, AnUnreadableCountLeavesTheGridsOwn) {
  // The width was read from the preferences when the view opened, one character plus one. With no
  // set to read, both the reload and the draw have to keep that width.
  open();
  UserPref* kept = qemLibraryState().prefs;
  qemLibraryState().prefs = nullptr;
  verb("ReloadPrefs");
  server->Draw(&canvas.dc);
  // Put back before the checks, so that the set is in place again whatever they find.
  qemLibraryState().prefs = kept;
  EXPECT_EQ(grid().ColumnWidth(1), 2 * widestCharacter()) << "the width read before";
}

// These two answer in place of the user in the print dialog: true goes on to print, false cancels.
bool printEverything(TPrintData&) { return true; }
bool cancelPrint(TPrintData&) { return false; }

// The active chart prints; afterwards the grid has its screen rectangle and the plot is drawn
// again, only when it printed.
TEST_F(DataEditViewTest, PrintRunsTheActiveChartsPrint) {
  platform::PagePrinter page;
  page.width = 2480;
  page.height = 3508;
  page.colours = 256;
  platform::SetPagePrinter(page);
  MvPrinter printer;
  MvPrinter* kept = qemLibraryState().printer;
  qemLibraryState().printer = &printer;
  ASSERT_NE(openChart(), nullptr);
  HWND pane = chart->GetRootPlot()->GetWindowHandle();
  const RECT before = grid().GetRect();
  struct Case {
    bool (*user)(TPrintData&);
    bool redrawn;
  };
  for (const Case& c : {Case{printEverything, true}, Case{cancelPrint, false}}) {
    TPrinter::SetDialogUser(c.user);
    // Clears whatever is waiting to be painted, so that an update region found after Print was
    // caused by Print.
    ValidateRect(pane, nullptr);
    server->Print(nullptr);
    RECT dirty{0, 0, 0, 0};
    // FALSE keeps the query from erasing the background. A printed chart leaves its pane to be
    // redrawn, a cancelled one does not, and in both cases the grid is back in its screen
    // rectangle.
    EXPECT_EQ(GetUpdateRect(pane, &dirty, FALSE) != 0, c.redrawn) << (c.redrawn ? "printed" : "cancelled");
    EXPECT_EQ(grid().GetRect().top, before.top);
    EXPECT_EQ(grid().GetRect().right, before.right);
    EXPECT_EQ(grid().GetRect().bottom, before.bottom);
  }
  TPrinter::SetDialogUser(nullptr);
  closeAll();
  qemLibraryState().printer = kept;
  platform::SetPagePrinter(platform::PagePrinter{});
}

// Keys go to the grid while it has the focus; scroll events to the scroll bar of their orientation.
TEST_F(DataEditViewTest, KeysAndScrollingReachTheGrid) {
  // Ten columns and forty rows do not fit into this window, so there is room to scroll both ways.
  table(10, 0, 0, 40);
  open(Cell{1, 1}, RECT{0, 0, 300, 200});
  TestWindow w(0);
  MvTextEvent key;
  key.kind = kTextKeyDown;
  key.key = VK_DOWN;
  key.dc = w.dc;
  EXPECT_EQ(server->TextEvt(key), 1);
  EXPECT_EQ(grid().CursorRow(), 2u);
  MvScrollEvent down;
  down.scrollCode = SB_LINEDOWN;
  down.dc = w.dc;
  EXPECT_EQ(server->ScrollEvt(down), 1);
  EXPECT_EQ(grid().FirstVisibleRow(), 2u);
  MvScrollEvent right;
  // Windows uses one value for a line down and a line right, so only the horizontal flag set next
  // sends this event to the other scroll bar. The first visible row stays at 2.
  right.scrollCode = SB_LINEDOWN;
  right.horizontal = 1;
  right.dc = w.dc;
  server->ScrollEvt(right);
  EXPECT_EQ(grid().FirstVisibleColumn(), 2u);
  EXPECT_EQ(grid().FirstVisibleRow(), 2u);
  // Once the grid has lost the focus the key is offered to the edit bar, and as no edit is under
  // way there, the cursor stays in row 2.
  verb("Deactivate");
  key.key = VK_DOWN;
  server->TextEvt(key);
  EXPECT_EQ(grid().CursorRow(), 2u) << "without the focus a key goes to the bar, which is not editing";
}

// Another chart grows the table; "DataChange" brings this grid's bitmaps and widths to its size.
TEST_F(DataEditViewTest, DataChangeFollowsTheTablesSize) {
  DataEditView* first = open();
  DataEditView* second = open();
  // The second view makes the shared table six columns wide. The first grid's selection bitmap
  // still has four bits until the verb tells that view of the change.
  ASSERT_TRUE(second->GetTable()->Resize(canvas.dc, 6, 5));
  ASSERT_EQ(qemGetMainDataMatrix()->GetCols(), 6u);
  // The helpers verb and grid() work on server, which open left at the second view.
  server = first;
  EXPECT_EQ(grid().ColumnSelection()->NumBits(), 4u) << "not yet told";
  verb("DataChange");
  EXPECT_EQ(grid().ColumnSelection()->NumBits(), 6u);
  server->Draw(&canvas.dc);
  // Makes the next check mean something: column 1 no longer has the default width, so an equal
  // column 6 must have taken its width from the preference as well.
  ASSERT_NE(grid().ColumnWidth(1), DataTable::kDefaultWidth);
  EXPECT_EQ(grid().ColumnWidth(6), grid().ColumnWidth(1)) << "the new columns take the preference's width";
}

}  // namespace
