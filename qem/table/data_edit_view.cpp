/*
 * Presents a plot's matrix as an editable grid with an edit bar beside it, and answers the verbs
 * sent to that view. SetPlotData takes the matrix and the two selection names, and InitPlot then
 * builds the bar and the grid from them, so that order matters. Pointer, key and scroll events go
 * to whichever of the two is under the pointer or has the focus, while DoCommand turns verbs into
 * grid calls. Drawing and printing are kept apart by the printing flag, and column widths are
 * measured again only when the remembered ones no longer hold. Changes of exclusion go through the
 * view's exclusion handle and end by refreshing the grid, the view switches and the menus.
 */
#include "qem/table/data_edit_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "grafon/drawing/font.h"
#include "grafon/windows/mv_event.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/frame_functions.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/table/table_drawing_set.h"
#include "qem/views/view_info.h"
#include "qem/views/view_server_shared.h"
#include "qem/views/view_set_manager.h"
#include "qem/views/view_verb_info.h"
#include "qem/views/view_verbs.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/rule_functions.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/list.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr const char* kSection = "Table";
// Has to agree with the 6 that GetViewID returns in the header, since the set manager is given
// this one.
constexpr ULONG kViewId = 6;

// Takes the pointer by reference and clears it, so a second call on the same slot does nothing.
template <class T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

template <class T>
void hold(T*& slot, T* object) {
  // The new reference is taken before the old one is dropped. If slot and object are the same,
  // releasing first could destroy the object about to be stored.
  if (object) object->AddRef();
  release(slot);
  slot = object;
}

// Left and top belong to the rectangle, right and bottom do not: with left 0 and right 10, x = 9
// is inside and x = 10 is not. Neighbours that share an edge never both claim a point, and an
// empty rectangle claims none.
bool inside(const RECT& r, LONG x, LONG y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

_IRC ircOf(const RECT& r) { return _IRC{r.left, r.top, r.right, r.bottom}; }

MvDC* dcOf(ViewVerbInfo* info) { return info ? info->GetMvDC() : nullptr; }

// A memory context for the verbs that measure the font without a context of their own.
struct ScratchDC {
  // The initializer creates hdc before the body hands it to dc. The struct owns that handle and
  // deletes it when the verb has its answer.
  ScratchDC() : hdc(CreateCompatibleDC(0)) { dc.Set(0, hdc, 0); }
  ~ScratchDC() { DeleteDC(hdc); }
  HDC hdc;
  MvDC dc;
};

}  // namespace

DataEditView::DataEditView(MvPlot* plot) : ViewServer(plot) {
  // The verb numbers are offsets from the list's base index. The last one is 116, so kVerbCount
  // must stay at least 117, and a new verb needs a larger count as well as a name here.
  if (MvNames* verbs = VerbNames()) {
    verbs->Resize(kVerbCount);
    const ULONG base = verbs->GetBaseIndex();
    verbs->Set(base + kVerbGotoIndependent, "GotoIndependent");
    verbs->Set(base + kVerbGotoClass, "GotoClass");
    verbs->Set(base + kVerbGotoDependent, "GotoDependent");
    verbs->Set(base + kVerbSelectClass, "SelectClass");
  }
  // Called from a constructor, this reaches the version of this class and not an override further
  // down.
  PostConstruct();
}

DataEditView::~DataEditView() {
  dropGrid();
  release(data_);
  release(rowSelName_);
  release(colSelName_);
}

void DataEditView::dropGrid() {
  // The grid was built with a plain pointer to the bar, so it goes first and never outlives what
  // it points to.
  grid_.reset();
  bar_.reset();
}

bool DataEditView::CanShowData(ViewInfo* view) { return view && view->ClassGet() == 2; }

MvNames* DataEditView::GetPlotInfo() { return GetBasicPlotInfo(qemLangStr(10585), 0); }

void DataEditView::SetMvPlot(MvPlot* plot) {
  // A null plot is passed on, but viewRect_ then keeps the last rectangle.
  SetVSPlot(plot);
  if (plot) {
    const _IRC& r = plot->GetRect();
    viewRect_ = RECT{r.left, r.top, r.right, r.bottom};
  }
}

bool DataEditView::SetPlotData() {
  MvPlot* plot = GetVSPlot();
  PlotDescriptor* pd = plot ? plot->GetMemberPlotDesc(plot->GetPlotHandle()) : nullptr;
  // Data that is not a Matrix comes out of the cast as null, which also lets go of the matrix held
  // before. hold takes a reference of the view's own for each of the three; the destructor gives
  // them back.
  hold(data_, dynamic_cast<Matrix*>(qemGetPlotData(pd)));
  hold(rowSelName_, GetSelID(SEL_SAMPLES));
  hold(colSelName_, GetSelID(SEL_VARIABLES));
  return true;
}

void DataEditView::layout() {
  if (!grid_) return;
  RECT r = viewRect_;
  // The bar is laid out first on a local copy and the grid takes that rectangle as it stands
  // afterwards, so viewRect_ itself stays whole for the next layout.
  if (bar_) bar_->Layout(r);
  grid_->SetRect(r.left, r.top, r.right, r.bottom);
}

// Can run again on the same view: the old pair is dropped and a new one is built from data_ and
// the selection names as SetPlotData left them. Returns 0 when the grid refuses a selection name
// and 1 otherwise.
int DataEditView::InitPlot(ViewVerbInfo* info) {
  dropGrid();
  // The remembered widths belong to the grid just dropped. Without this, a new grid with the same
  // font and column count would pass for measured and be painted without its widths being set.
  applied_.valid = false;
  MvPlot* plot = GetVSPlot();
  ViewInfo* view = ViewInfoRef();
  // Built before the grid, whose constructor takes the bar's pointer. The other direction is
  // closed later by SetTable, once the grid exists.
  bar_ = std::make_unique<InfoBar>(qemHInstance(), info ? info->GetWindow() : nullptr, view && view->EditFlagged());
  PlotDescriptor* pd = plot ? plot->GetMemberPlotDesc(plot->GetPlotHandle()) : nullptr;
  grid_ = std::make_unique<DataTable>(viewRect_.left, viewRect_.top, viewRect_.right, viewRect_.bottom, bar_.get(),
                                      qemHInstance(), pd);
  grid_->SetSampleMap(GetSampleMap());
  MvNames* xNames = view ? view->AxisNamesXGenRef() : nullptr;
  MvNames* yNames = view ? view->AxisNamesYGenRef() : nullptr;
  // The exclusion bitmaps are passed only when the view shows the original data; otherwise the
  // grid gets null for both.
  const bool original = view && view->OriginalData();
  const ULONG h = exclusion();
  grid_->SetData(data_, xNames, yNames, static_cast<LabelNamesType>(view ? view->NamesTypeX() : 0),
                 static_cast<LabelNamesType>(view ? view->NamesTypeY() : 0), original ? qemXSMColBitmap(h) : nullptr,
                 original ? qemXSMRowBitmap(h) : nullptr, original, view && view->IntegerDisplay());
  // The references obtained with the axis names end here, after SetData has had its use of them.
  // Both may be null when there is no view, which release accepts.
  release(xNames);
  release(yNames);
  // A failure on either axis stops here, before the cursor, the ranges, the link from the bar and
  // the layout are set.
  if (!grid_->SetSelectionName(rowSelName_, 0) || !grid_->SetSelectionName(colSelName_, 1)) return 0;
  grid_->SetInvalidationId(GetInvalidateID(SEL_SAMPLES));
  if (view) {
    // Cursor and visible cells are kept by the view and not by the grid, so a rebuilt grid opens
    // at the place the view recorded.
    Cell cursor = view->CursorCellDtbl();
    grid_->SetCursorCell(cursor.row, cursor.column);
    RECT shown = view->CellsShownDtbl();
    grid_->SetShownCells(static_cast<ULONG>(shown.left), static_cast<ULONG>(shown.top),
                         static_cast<ULONG>(shown.right), static_cast<ULONG>(shown.bottom));
  }
  grid_->RebuildRanges();
  bar_->SetTable(grid_.get());
  grid_->SetDisplayMode(displaySize_);
  layout();
  if (MvDC* dc = dcOf(info)) grid_->Activate(*dc, false);
  ApplyPrefs(*grid_);
  ApplyNumberFormat(*grid_);
  return 1;
}

int DataEditView::SetSize(int left, int top, int right, int bottom, int invalidate) {
  // While printing, a new size is ignored yet reported as handled, so the screen layout stays as
  // it was.
  if (IsPrinting()) return 1;
  SetRect(left, top, right, bottom);
  MvPlot* plot = GetVSPlot();
  if (invalidate && plot) plot->InvalidatePlotRect();
  viewRect_ = RECT{left, top, right, bottom};
  layout();
  return 1;
}

int DataEditView::PointerEvt(MvPointerEvent& e) {
  switch (e.kind) {
    case kPointerLeftDown:
      // Kept for the release, which is routed by this point and not by where the button comes up.
      press_ = POINT{e.x, e.y};
      if (grid_ && inside(grid_->GetRect(), e.x, e.y)) grid_->ButtonDown(e);
      if (bar_ && inside(bar_->GetRect(), e.x, e.y)) bar_->Press(e);
      return 1;
    case kPointerLeftUp:
      // The press decides where the release goes, so a drag out of the grid still ends there.
      if (grid_ && inside(grid_->GetRect(), press_.x, press_.y)) grid_->ButtonUp(e);
      if (bar_ && inside(bar_->GetRect(), press_.x, press_.y)) bar_->Release(e);
      return 1;
    case kPointerMove:
      // A grid with the focus gets moves from outside its rectangle too, so a drag can go on
      // beyond the edge. The bar gets only those above itself.
      if (grid_ && (inside(grid_->GetRect(), e.x, e.y) || grid_->HasFocus())) grid_->MouseMove(e);
      if (bar_ && inside(bar_->GetRect(), e.x, e.y)) bar_->Move(e);
      return 1;
    case kPointerCursorQuery: return e.hitTest == 1 ? 1 : 0;
    default: return 0;
  }
}

int DataEditView::TextEvt(MvTextEvent& e) {
  // Other kinds return 0 as not handled. The three key kinds return 1 even when neither part takes
  // them, and the grid comes before the bar when both could.
  if (e.kind != kTextKeyDown && e.kind != kTextKeyUp && e.kind != kTextChar) return 0;
  if (grid_ && grid_->HasFocus()) {
    if (e.kind == kTextKeyDown) grid_->KeyDown(e);
    else if (e.kind == kTextKeyUp) grid_->KeyUp(e);
    else grid_->Char(e);
  } else if (bar_ && bar_->IsEditing()) {
    if (e.kind == kTextKeyDown) bar_->KeyDown(e);
    else if (e.kind == kTextKeyUp) bar_->KeyUp(e);
    else bar_->Char(e);
  }
  return 1;
}

int DataEditView::ScrollEvt(MvScrollEvent& e) {
  if (grid_) {
    if (e.horizontal) grid_->HorizontalScroll(e);
    else grid_->VerticalScroll(e);
  }
  return 1;
}

void DataEditView::Draw(MvDC* dc) {
  // Nothing is drawn on the screen while printing; pages are drawn by VV_PrintDraw, which does not
  // look at this flag.
  if (!dc || IsPrinting()) return;
  if (dc->GetHWND() && IsIconic(dc->GetHWND())) {
    if (HICON icon = LoadIconA("DTBL_ICON_REGULAR")) {
      DrawIcon(dc->GetHDC(), 2, 2, icon);
      DestroyIcon(icon);
    }
    return;
  }
  if (!grid_) return;
  // The widths come from the preference at every drawing; measuring the font is the costly part,
  // so it is done again only when the font, the column count or a verb's width changed them.
  if (!widthsCurrent()) {
    grid_->ApplyColumnWidth(*dc, 0);
    rememberWidths();
  }
  grid_->Paint(*dc);
  MvDC copy(*dc);
  if (bar_) bar_->Paint(copy);
}

bool DataEditView::widthsCurrent() const {
  const Font& f = TableDrawing().normalFont;
  // The valid flag is tested first, so empty remembered values are never compared. The byte
  // comparison covers the whole LOGFONTA, including bytes after the end of the face name; a
  // difference there costs one more measurement but cannot leave wrong widths in place.
  return applied_.valid && grid_ && applied_.columns == grid_->Columns() && applied_.face == f.GetFace() &&
         applied_.width == f.GetWidth() && applied_.height == f.GetHeight() &&
         std::memcmp(&applied_.font, &f.GetLogFont(), sizeof(LOGFONTA)) == 0;
}

void DataEditView::rememberWidths() {
  const Font& f = TableDrawing().normalFont;
  // The values are matched to AppliedWidths by position. Face, width and height are all UINT
  // there, so changing the order of the fields without changing this line could go unnoticed by
  // the compiler. Needs a grid, which Draw has checked.
  applied_ = AppliedWidths{true, f.GetFace(), f.GetWidth(), f.GetHeight(), f.GetLogFont(), grid_->Columns()};
}

void DataEditView::Print(ViewVerbInfo*) {
  // Keeps Draw and SetSize from acting until the print is over. The flag is cleared whether or not
  // DoPrint succeeds, but the grid's print state is ended and the plot repainted only after a
  // success.
  SetPrinting(true);
  MvChart* chart = qemGetActiveChart();
  if (chart && chart->DoPrint()) {
    if (grid_) grid_->EndPrint();
    if (MvPlot* plot = GetVSPlot()) plot->InvalidatePlotRect();
  }
  SetPrinting(false);
}

void DataEditView::PrintPreview(ViewVerbInfo*) {
  MvChart* chart = qemGetActiveChart();
  // Leaves before the printing flag is set, so an early return cannot leave the view unable to
  // draw.
  if (!grid_ || !chart) return;
  SetPrinting(true);
  RECT r = grid_->GetPrintRect();
  chart->DoPrintPreview(ircOf(r), static_cast<unsigned>(grid_->PageCount()));
  grid_->EndPrint();
  if (MvPlot* plot = GetVSPlot()) plot->InvalidatePlotRect();
  SetPrinting(false);
}

void DataEditView::ApplyPrefs(DataTable& grid) {
  grid.SetColours(qemUserPrefColRefGet(kSection, "Normal Bkgd Color", 0xFFFFFF),
                  qemUserPrefColRefGet(kSection, "Selected Bkgd Color", 0x800000),
                  qemUserPrefColRefGet(kSection, "Excluded Bkgd Color", 0xC0C0C0));
  // One object serves all three reads, and each setter runs only if its own read succeeded. A
  // failed read therefore never passes the previous style's font on to the next.
  Font font;
  if (qemUserPrefFontGet(kSection, "Normal Text", "0, 0, 255, -12, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial", &font))
    grid.SetNormalFont(font);
  if (qemUserPrefFontGet(kSection, "Selected Text", "0, 255, 255, -12, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial",
                         &font))
    grid.SetSelectedFont(font);
  if (qemUserPrefFontGet(kSection, "Excluded Text", "255, 255, 255, -12, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial",
                         &font))
    grid.SetExcludedFont(font);
  ApplyNumberFormat(grid);
  // A count that cannot be read leaves the grid's own, as a font does.
  const ULONG width = qemUserPrefUIntGet(kSection, "Column Width", "1/1/16");
  if (width != kPrefUIntFailed) grid.SetColumnWidthChars(width);
}

// Also run alone by VV_SetNumberFormat, which rereads the number settings and leaves colours,
// fonts and widths as they are.
void DataEditView::ApplyNumberFormat(DataTable& grid) {
  const ULONG places = qemUserPrefUIntGet(kSection, "Decimal Places", "4/0/6");
  if (places != kPrefUIntFailed) grid.SetDecimalPlaces(places);
  grid.SetDataFormat(qemUserPrefBoolGet(kSection, "Data Format", true));
}

// Draws a sample for the options on a temporary grid with no bar and no plot behind it, so the
// preferences can be seen without touching the view's own grid.
void DataEditView::ShowOptionPlot(MvDC& dc) {
  const RECT area = dc.GetExtent();
  DataTable grid(area.left, area.top, area.right, area.bottom, nullptr, qemHInstance(), nullptr);
  auto* matrix = new Matrix(3, 3);
  auto* cols = new MvNames;
  auto* rows = new MvNames;
  auto* excluded = new DataBitmap(3, false, 1);
  // Held here so that they last through SetData whatever it does with its references; the matching
  // loop below gives these up.
  for (RefClass* r : std::initializer_list<RefClass*>{matrix, cols, rows, excluded}) r->AddRef();
  // Set takes the column first, then the row, and each cell is their product: column 2, row 3
  // holds 6.
  for (ULONG c = 1; c <= 3; ++c)
    for (ULONG r = 1; r <= 3; ++r) matrix->Set(c, r, static_cast<float>(r * c));
  for (const char* name : {"VarA", "VarB", "VarC"}) cols->Add(name);
  for (const char* name : {"Samp1", "Samp2", "Samp3"}) rows->Add(name);
  // The bitmap goes into the row place of SetData, so the sample shows an excluded row among
  // ordinary ones.
  excluded->SetBit(2, true);
  grid.SetData(matrix, cols, rows, LNT_Own, LNT_Own, nullptr, excluded, false, false);
  for (RefClass* r : std::initializer_list<RefClass*>{matrix, cols, rows, excluded}) r->Release();
  // The first column selected down the rows the picture has.
  if (ListNode* first = grid.Ranges() ? grid.Ranges()->FirstListNode() : nullptr)
    *static_cast<TableRange*>(first->Content()) = TableRange{1, 1, 1, static_cast<int32_t>(std::min<ULONG>(12, grid.Rows())), 3};
  // The fonts must be in place before ApplyColumnWidth measures them, and the line bitmaps must
  // exist while Paint runs.
  ApplyPrefs(grid);
  grid.ApplyColumnWidth(dc, 0);
  grid.MakeLineBitmaps(dc);
  grid.Paint(dc);
  grid.FreeLineBitmaps();
}

// Passes a topic to the host application, or drops it when there is none. The result is always
// null, so a verb can return it directly as its own answer.
DataType* DataEditView::hostTopic(const char* topic) {
  if (MvApplication* app = qemApp()) app->Update(const_cast<char*>(topic), nullptr);
  return nullptr;
}

void DataEditView::updateSwitches() {
  // Buttons and menu items get the same handle and view, so they agree. The menu states below are
  // updated even without a set manager.
  if (ViewSetManager* views = qemVSMGetSetManager()) {
    views->UpdateViewSelectionGadgets(exclusion(), ViewInfoRef(), kViewId);
    views->UpdateViewSelectionMenuItems(exclusion(), ViewInfoRef(), kViewId);
  }
  qemUpdateMenuStates();
}

void DataEditView::RefreshSelection(MvDC* dc) {
  // Without a device context only the redraw is skipped; the switches are still updated.
  if (grid_ && dc) grid_->RedrawSelection(*dc);
  updateSwitches();
}

void DataEditView::RefreshEdit() {
  updateSwitches();
  if (grid_) grid_->SetDataChanged(true);
}

void DataEditView::RefreshCursor(MvDC* dc) {
  if (grid_ && dc) grid_->RedrawSelection(*dc);
  qemUpdateMenuStates();
}

namespace {

const char* textOf(MvName* name) { return name && name->Text() ? name->Text() : nullptr; }

// The comparison is exact, capitals included, and a missing name or text matches nothing, which
// also keeps null away from strcmp.
bool names(MvName* name, const char* text) { return textOf(name) && std::strcmp(textOf(name), text) == 0; }

}  // namespace

// Makes a new subset from the current selection and, where the view still shows what it was made
// from, moves the plot on to it.
void DataEditView::createSubset(MvDC* dc, bool exclude) {
  MvPlot* plot = GetVSPlot();
  PlotDescriptor* pd = plot ? plot->GetPlotDescriptor() : nullptr;
  if (!pd) return;
  const ULONG h = exclusion();
  ULONG made;
  if (exclude) {
    // The exclude call takes sample and variable in fixed places, so each is looked for on both
    // axes. With variables down the rows, the arguments come out the same as with samples there; a
    // kind found on neither axis is passed as null.
    const char* sample = names(rowSelName_, "Sample") || names(colSelName_, "Sample") ? "Sample" : nullptr;
    const char* variable = names(rowSelName_, "Variable") || names(colSelName_, "Variable") ? "Variable" : nullptr;
    made = qemSELCreateExclude(h, plot->GetPlotHandle(), sample, variable);
  } else {
    made = qemSELCreateInclude(h, textOf(rowSelName_), textOf(colSelName_));
  }
  auto* title = new MvName(qemXSMXclName(made), 0);
  title->AddRef();
  ViewInfo* view = ViewInfoRef();
  // The plot is switched only if it shows the original data and the creation has not already
  // changed its handle. SetExclude may change what exclusion() returns, hence the second
  // comparison with h below, which gives the grid a new handle only if there is one.
  if (view && view->OriginalData() && exclusion() == h) {
    plot->ForceTitle(title);
    pd->SetExclude(made);
    if (exclude) qemSetChartName(qemDSMGet(pd->GetDataHandle()), title->Text());
  }
  title->Release();
  if (grid_ && exclusion() != h) grid_->SetExclusion(exclusion());
  RefreshSelection(dc);
  qemAppUpdateData();
  qemSerializeCharts();
}

// Excludes or includes the selected rows and columns under the existing handle, where createSubset
// makes a new one.
void DataEditView::changeExclusion(MvDC* dc, bool exclude) {
  if (!grid_) return;
  // Asked before anything changes, so a refusal leaves data, results and selection untouched.
  if (!(exclude ? grid_->ConfirmExclude() : grid_->ConfirmInclude())) return;
  const ULONG h = exclusion();
  DataBitmap* cols = grid_->ColumnSelection();
  DataBitmap* rows = grid_->RowSelection();
  // Affected results are looked up from the selection bitmaps before the selection is applied,
  // while the handle still describes the state they were computed for.
  if (exclude) qemFindAlgResInvalidatedByExclude(h, cols, rows, true);
  else qemFindAlgResInvalidatedByInclude(h, cols, rows, true);
  grid_->AnnounceChange();
  if (exclude) qemSELExclude(h, textOf(rowSelName_), textOf(colSelName_));
  else qemSELInclude(h, textOf(rowSelName_), textOf(colSelName_));
  // The handle is the same but what it excludes is not, so it is set again without the comparison
  // createSubset makes.
  grid_->SetExclusion(h);
  RefreshSelection(dc);
  grid_->AnnounceChange();
}

// The rectangle carries a position, not an area: top is the row and left the column.
void DataEditView::gotoCell(MvDC& dc, const _IRC& r) {
  // A negative position would wrap to a column past any table and the window with it.
  if (r.top < 0 || r.left < 0) return;
  grid_->RedrawSelection(dc);
  const ULONG row = static_cast<ULONG>(r.top), column = static_cast<ULONG>(r.left);
  grid_->SetCursor(&dc, row, column);
  // A cell already in view gets the cursor without any scrolling.
  if (grid_->IsCellShown(row, column)) return;
  grid_->ScrollRowsTo(dc, row);
  grid_->ScrollColumnsTo(dc, column);
}

// Columns count from 1 and run independent, class, dependent. With x = 10 and c = 2 the blocks
// start at 1, 11 and 13.
void DataEditView::gotoBlock(MvDC& dc, ULONG verb) {
  const ULONG x = qemGetNumIndepVars(), c = qemGetNumClassVars(), first = grid_->FirstVisibleColumn();
  ULONG target = 1;
  bool there = false;
  if (verb == kVerbGotoIndependent) {
    there = grid_->IsIndependentColumn(first);
  } else if (verb == kVerbGotoClass) {
    target = x + 1;
    there = grid_->IsClassColumn(first);
  } else {
    target = x + c + 1;
    there = grid_->IsDependentColumn(first);
  }
  // Nothing scrolls when the first visible column already lies in the wanted block, or when the
  // block would start past the table: with 12 columns, a dependent start of 13 is ignored.
  if (there || target > grid_->Columns()) return;
  grid_->ScrollColumnsTo(dc, target);
}

// Null is the answer of a verb that only acts; queries return a new Ulong or one of the grid's
// lists.
DataType* DataEditView::DoCommand(ULONG n, const char*, ViewVerbInfo* info) {
  MvDC* dc = dcOf(info);
  DataTable* g = grid_.get();
  MvPlot* plot = GetVSPlot();
  // The verbs that work in a device context do nothing without one.
  auto withDC = [&](auto operation) -> DataType* {
    // dcOf yields a context only from an info, so a non-null dc proves info non-null too. The
    // operations that read info rely on this and must not be run outside the check.
    if (g && dc) operation(*dc);
    return nullptr;
  };
  switch (n) {
    case VV_Activate:
      if (g && dc) g->Activate(*dc, true);
      return nullptr;
    case VV_ActivateClass:
      ActivateClass(dc);
      return nullptr;
    case VV_ColumnClassVar: return withDC([&](MvDC& d) { g->ToClass(d); });
    case VV_ColumnDependentVar: return withDC([&](MvDC& d) { g->ToDependent(d); });
    case VV_ColumnIndependentVar: return withDC([&](MvDC& d) { g->ToIndependent(d); });
    case VV_CreateExclude:
      createSubset(dc, true);
      return nullptr;
    case VV_CreateInclude:
      createSubset(dc, false);
      return nullptr;
    case VV_ColumnWidthDlg: return hostTopic("SetColumnWidth");
    case VV_CreateClass: return withDC([&](MvDC& d) { g->RedrawSelection(d); });
    case VV_DataChange:
      if (g) {
        g->MarkScrollRangesStale();
        if (plot) plot->InvalidateARect(ircOf(g->GetRect()));
        g->SyncToData();
      }
      return nullptr;
    case VV_Deactivate:
      // Losing the focus must work without a device context, so an empty one stands in. If the
      // grid does not have the focus, the bar commits its text before it gives its own up.
      if (g && g->HasFocus()) {
        MvDC none;
        g->Deactivate(dc ? *dc : none);
      } else if (bar_) {
        bar_->Commit();
        bar_->EndFocus();
      }
      return nullptr;
    case VV_EditClear: return withDC([&](MvDC& d) { g->Clear(d); });
    case VV_EditCopy:
      // With nothing in the grid to copy, the whole chart is copied instead. A grid that can copy
      // but has no context does neither.
      if (g && g->CanCopy()) {
        if (dc) g->Copy(*dc);
      } else {
        vs::CopyActiveChart();
      }
      return nullptr;
    case VV_EditCut: return withDC([&](MvDC& d) { g->Cut(d); });
    case VV_DeleteSel: return withDC([&](MvDC& d) { g->Delete(d); });
    case VV_EditGoto: return withDC([&](MvDC& d) { gotoCell(d, info->RefRect()); });
    case VV_EditInsert: return withDC([&](MvDC& d) { g->Insert(d); });
    case VV_EditPaste: return withDC([&](MvDC& d) { g->Paste(d); });
    case VV_EditSort: return withDC([&](MvDC& d) { g->Sort(d, info->GetSortType()); });
    case VV_EndEdit:
      // Commits the text but, unlike VV_Deactivate, does not end the bar's focus.
      if (bar_ && bar_->IsEditing()) bar_->Commit();
      return nullptr;
    case VV_Exclude:
      changeExclusion(dc, true);
      return nullptr;
    case VV_Expand:
      if (bar_) bar_->Expand();
      if (g) {
        MvDC none;
        g->Expand(dc ? *dc : none);
      }
      return nullptr;
    case VV_FillInterpolated: return withDC([&](MvDC& d) { g->FillInterpolated(d); });
    case VV_FillMean: return withDC([&](MvDC& d) { g->FillMean(d); });
    case VV_FillZero: return withDC([&](MvDC& d) { g->FillZero(d); });
    case VV_GetBestSize: return new Ulong(info ? DataTable::SizeClass(RECT{info->RefRect().left, info->RefRect().top,
                                                                           info->RefRect().right, info->RefRect().bottom})
                                               : 0);
    case VV_GetColumnNames: return g ? g->Data().GetColNames() : nullptr;
    case VV_GetColumnNumbers: return g ? g->ColumnNumberLabels() : nullptr;
    case VV_GetColumnWidth: {
      if (!g) return new Ulong(0);
      if (dc) return new Ulong(g->GetColumnWidthChars(*dc));
      ScratchDC scratch;
      return new Ulong(g->GetColumnWidthChars(scratch.dc));
    }
    case VV_GetEnabled: return new Ulong(info ? static_cast<ULONG>(enabled(info->GetMenuID())) : 0);
    case VV_GetRowNames: return g ? g->Data().GetRowNames() : nullptr;
    case VV_GetRowNumbers: return g ? g->RowNumberLabels() : nullptr;
    case VV_GetSorts: return new Ulong(g ? g->GetAllowedSorts() : 0);
    case VV_GotoDlg: return hostTopic("EditGoto");
    case VV_Help:
      DoHelp(static_cast<MvHelpType>(1));
      return nullptr;
    case VV_Include:
      changeExclusion(dc, false);
      return nullptr;
    case VV_PrintDraw: {
      if (!g || !dc || !info) return nullptr;
      MvName* title = plot ? plot->GenPlotWindowTitle() : nullptr;
      if (title) title->AddRef();
      g->PrintPage(*dc, info->GetPage(), textOf(title));
      if (title) title->Release();
      return nullptr;
    }
    case VV_ReloadPrefs:
      // The width preference is not among the things widthsCurrent compares, so a change of it
      // alone reaches the grid only because the next drawing is forced to measure.
      applied_.valid = false;
      if (g) {
        ApplyPrefs(*g);
        if (plot) plot->InvalidateARect(ircOf(g->GetRect()));
      }
      if (bar_ && plot) plot->InvalidateARect(ircOf(bar_->GetRect()));
      return nullptr;
    case VV_SetColumnWidth:
      return withDC([&](MvDC& d) {
        g->ApplyColumnWidth(d, info->GetColumnWidth());
        // widthsCurrent cannot see a width set by a verb, so the remembered state is given up and
        // the next drawing works the widths out again.
        applied_.valid = false;
      });
    case VV_SetDisplaySize:
      // Stored even when there is no grid yet; InitPlot applies it to the one it builds.
      if (info) displaySize_ = info->GetViewSize();
      if (g && info) {
        g->SetDisplayMode(displaySize_);
        const _IRC& r = info->RefRect();
        SetSize(r.left, r.top, r.right, r.bottom, 0);
      }
      return nullptr;
    case VV_SetNumberFormat:
      if (g) ApplyNumberFormat(*g);
      return nullptr;
    case VV_SelChange:
      ReceiveSelChange(info);
      return nullptr;
    case VV_Shrink:
      if (bar_) bar_->Shrink();
      if (g) {
        MvDC none;
        g->Shrink(dc ? *dc : none);
      }
      return nullptr;
    case VV_SortDlg: return hostTopic("EditSort");
    case VV_Timer: return withDC([&](MvDC& d) { g->MarkTick(d); });
    case VV_EnableRibbonItem:
      if (info) enableRibbonItem(info->GetMenuID());
      return nullptr;
    case VV_GetPrintSize:
      // The answer goes back through the info, so the verb itself still returns null.
      if (g && info) info->SetRect(ircOf(g->GetPrintRect()));
      return nullptr;
    case VV_GetPrintPages:
      if (g && info) info->SetNumPages(g->PageCount());
      return nullptr;
    case VV_FillAsMask: return withDC([&](MvDC& d) { g->FillAsMask(d); });
    case VV_FillMedian: return withDC([&](MvDC& d) { g->FillMedian(d); });
    case VV_FillWithValue: return withDC([&](MvDC& d) { g->FillWithValue(d, info->GetFillValue()); });
    case VV_FillValueDlg: return hostTopic("FillWithValue");
    case VV_FillSVD:
      return withDC([&](MvDC& d) {
        // A failed fill is reported only if an error is pending; otherwise it ends silently.
        if (!g->FillSVD(d))
          if (void* pending = err_IsError()) qemErrReport(pending, true);
      });
    case VV_FindMissingValsDlg: return hostTopic("FindMissingValsDlg");
    case kVerbGotoIndependent:
    case kVerbGotoClass:
    case kVerbGotoDependent: {
      if (!g) return nullptr;
      // Unlike the verbs run through withDC, these still scroll without a context, using an empty
      // one.
      if (dc) {
        gotoBlock(*dc, n);
      } else {
        MvDC none;
        gotoBlock(none, n);
      }
      return nullptr;
    }
    // Null would read as a verb already dealt with, so an unknown one gets an object of its own
    // kind as the answer.
    default: return new TryBaseClass;
  }
}
