// What the server draws into the host's DC: background, title, shaded positions, axes, curves,
// reference lines, information box and outlines, each clipped to its area.
#include <algorithm>

#include "lendrow/mcurve_server.h"
#include "platform/kernel/performance_counter.h"
#include "platform/kernel/process.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"

namespace lendrow {
namespace {

using ondrel::MvDC;
using ondrel::MvPoint;
using ondrel::MvRect;

// Gives raw counter ticks, the unit in which kRedrawSpacing is counted.
int64_t counterNow() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// A missing bitmap or a position outside it reads as clear. With base 1 and 10 bits, positions 1
// to 10 are tested. The check against the base must come first, because i - base is unsigned and
// would wrap.
bool bitOn(DataBitmap* bitmap, ULONG i) {
  if (!bitmap) return false;
  ULONG base = bitmap->GetBaseIndex();
  return i >= base && i - base < bitmap->NumBits() && bitmap->TestBit(i);
}

// Takes one pixel off each side, so that what is drawn inside leaves the outline's pixels alone.
MvRect inset(const MvRect& r) { return MvRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1); }

bool same(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

void MCurveServer::Draw(MvDC& dc, bool titled) {
  int64_t now = counterNow();
  // With the last draw at tick 1000, a window draw at 1267 is dropped and one at 1268 goes ahead.
  if (!titled && now < m_lastDraw + kRedrawSpacing) {
    m_context->InvalidateView();
    return;
  }
  drawAll(dc);
  // The time is read again after drawing, so the spacing runs from the end of a draw and a slow
  // one does not use it up. Titled draws leave it alone and so never hold back a window paint.
  if (!titled) m_lastDraw = counterNow();
}

// Later steps paint over earlier ones, so the order is fixed: background, shading, axes, then
// curves and reference lines. At frame size only the two outlines are drawn.
void MCurveServer::drawAll(MvDC& dc) {
  MCurveViewContext& ctx = *m_context;
  if (ctx.GetDisplaySize() != kViewSizeFrame) {
    if (restrict(dc, m_savedClientClip, inset(ctx.GetClientRect()))) {
      ctx.PrepareToDraw();
      drawBackground(dc);
      drawTitle(dc);
      if (restrict(dc, m_savedPlotClip, ctx.GetPlotRect())) {
        shadeExcluded(dc);
        if (DataBitmap* range = ctx.GetRangeSelections())
          shadePositions(dc, range, ctx.GetColor(ondrel::PC_SELECTED_RANGE, 0));
        restore(dc, m_savedPlotClip);
      }
      drawAxes(dc);
      // Shading may use the whole plot rectangle, but curves and reference lines are kept one
      // pixel inside it.
      if (restrict(dc, m_savedPlotClip, inset(ctx.GetPlotRect()))) {
        drawCurves(dc);
        drawRefLines(dc);
        restore(dc, m_savedPlotClip);
        // The plot clip is lifted first, so the box may reach beyond the plot rectangle.
        ctx.GetInfoBox().Show(dc, false);
      }
      restore(dc, m_savedClientClip);
    } else {
      err_PostMessage("RestrictPlotDrawing failed in MCurveServer :: Draw");
    }
  }
  // The outlines come last, after the client clip is lifted, because that clip leaves out the
  // client rectangle's own edge. They are drawn even when clipping failed.
  dc.Outline(ctx.GetPlotRect());
  dc.Outline(ctx.GetClientRect());
}

// Notes the present clip box in saved, then makes area the clip. The box comes in logical units
// but a clip region takes device units, hence the conversion. The new region replaces the old clip
// instead of narrowing it. False means that the region could not be made or selected; saved is
// filled in either case.
bool MCurveServer::restrict(MvDC& dc, MvRect& saved, const MvRect& area) {
  RECT box{};
  dc.GetClipBox(&box);
  saved = MvRect(box);
  POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
  dc.LPtoDP(corners, 2);
  ondrel::MvRgn region;
  if (!region.CreateRectRgnIndirect(MvRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y))) return false;
  return dc.SelectClipRgn(&region) != 0;
}

// Converts the saved logical box back to device units, so the mapping must be the same as when
// restrict ran. Only the bounding box was saved: a clip of another shape comes back as its
// rectangle. Nested clips must be undone innermost first.
void MCurveServer::restore(MvDC& dc, const MvRect& saved) {
  POINT corners[2] = {{saved.left, saved.top}, {saved.right, saved.bottom}};
  dc.LPtoDP(corners, 2);
  ondrel::MvRgn region;
  if (region.CreateRectRgnIndirect(MvRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y)))
    dc.SelectClipRgn(&region);
}

void MCurveServer::drawBackground(MvDC& dc) {
  MCurveViewContext& ctx = *m_context;
  if (ctx.GetDisplaySize() == kViewSizeFull) {
    if (ondrel::MvBrush* exterior = ctx.GetBrush(ondrel::VS_FILL, 0)) {
      MvRect r = inset(ctx.GetClientRect());
      dc.FillRect(&r, exterior);
      // The brushes, pens and fonts fetched from the context here are deleted by the caller.
      delete exterior;
    }
  }
  ondrel::MvPen* border = ctx.GetPen(ondrel::PC_BORDER, 0);
  ondrel::MvBrush* interior = ctx.GetBrush(ondrel::PC_INTERIOR, 0);
  if (border) ctx.SelectPen(dc, border);
  if (interior) {
    ctx.SelectBrush(dc, interior);
    MvRect plot = ctx.GetPlotRect();
    // FillRect leaves out the right and bottom edges. With the plot from 10 to 110, the extra
    // pixel makes the fill reach column 110.
    plot.right += 1;
    plot.bottom += 1;
    dc.FillRect(&plot, interior);
    ctx.ReturnBrush(dc);
  }
  if (border) ctx.ReturnPen(dc);
  // Deleting waits until the brush and pen have been taken out of the DC, since GDI objects must
  // not be deleted while selected.
  delete interior;
  delete border;
}

void MCurveServer::drawTitle(MvDC& dc) {
  MCurveViewContext& ctx = *m_context;
  if (ctx.GetDisplaySize() != kViewSizeFull) return;
  ondrel::MvFont* font = ctx.GetFont(ondrel::PC_TITLE, 0);
  if (font) ctx.SelectFont(dc, font);
  // Colour, alignment and background mode are remembered and put back below, so that the title's
  // settings do not leak into the axes and other text drawn later.
  COLORREF colour = dc.SetTextColor(ctx.GetColor(ondrel::PC_TITLE, 0));
  UINT align = dc.SetTextAlign(6);
  int mode = dc.SetBkMode(TRANSPARENT);
  MvRect plot = ctx.GetPlotRect();
  const char* title = ctx.GetPlotTitle();
  // The title is placed by the middle of the plot, not of the client area: a plot from 50 to 250
  // gives x = 150, two units below the client's top.
  dc.TextOutA(MvPoint(plot.left + plot.Width() / 2, ctx.GetClientRect().top + 2), title ? title : "");
  dc.SetTextAlign(align);
  dc.SetBkMode(mode);
  dc.SetTextColor(colour);
  if (font) ctx.ReturnFont(dc);
  delete font;
}

void MCurveServer::shadeExcluded(MvDC& dc) {
  MCurveViewContext& ctx = *m_context;
  ondrel::LabelNamesType type = ctx.GetHorizontalAxisType();
  ViewDataTR* record = ctx.ViewInfoRef();
  NMark* marks = record ? record->VertexExclBitmapLineP() : nullptr;
  // Exclusions are shaded only when the horizontal axis shows samples or variables and the record
  // supplies marks for it.
  if ((type != ondrel::LN_SAMPLE && type != ondrel::LN_VARIABLE) || !marks) return;
  auto* excluded = new DataBitmap(marks, 1, false);
  excluded->IncRef();
  if (excluded->TotalSet() > 0) shadePositions(dc, excluded, ctx.GetColor(ondrel::PC_EXCLUDED_RANGE, 0));
  excluded->Release();
}

// Bands over the runs of set positions, from half a step left of a run's first pixel to half a
// step left of the first clear one after it.
void MCurveServer::shadePositions(MvDC& dc, DataBitmap* positions, COLORREF colour) {
  // Walks the positions once, opening a band at the first set one and closing it at the next clear
  // one. With pixels at 100 + 10 * i and positions 3 and 4 set, h is 5, the band opens at 130 - 5
  // = 125 and closes at position 5 with 150 - 5 = 145.
  MCurveViewContext& ctx = *m_context;
  ULONG n = ctx.GetMaxNumPlotVertices();
  if (n == 0) return;
  ondrel::PlotAxis* x = ctx.GetXAxis();
  auto pixel = [x](ULONG i) { return static_cast<int>(x->ScaleCoord(static_cast<double>(i))); };
  MvRect plot = ctx.GetPlotRect();
  // Half a step is measured between positions 1 and 2 and used for all, so it suits evenly spaced
  // positions. Integer division makes it 0 when the step is a single pixel.
  int h = (pixel(2) - pixel(1)) / 2;
  ondrel::MvBrush brush(colour);
  ctx.SelectBrush(dc, &brush);
  bool open = false;
  int left = 0;
  auto fill = [&](int right) {
    MvRect band(left, plot.top + 1, right, plot.bottom);
    dc.FillRect(&band, &brush);
    open = false;
  };
  for (ULONG i = 1; i <= n; ++i) {
    bool set = bitOn(positions, i);
    if (set && !open) {
      left = pixel(i) - h;
      // Half a step left of position 1 can fall outside the plot, so the band is held inside its
      // left edge.
      if (i == 1) left = std::max(left, static_cast<int>(plot.left + 1));
      open = true;
    } else if (!set && open) {
      int right = pixel(i) - h;
      if (i == n) right = std::min(right, static_cast<int>(plot.right));
      fill(right);
    }
  }
  // A run that reaches the last position meets no clear one to close it. It ends half a step right
  // of that position, or at the plot's edge if that comes first.
  if (open) fill(std::min(pixel(n) + h, static_cast<int>(plot.right)));
  // The brush is a local object and must leave the DC before it is destroyed.
  ctx.ReturnBrush(dc);
}

void MCurveServer::drawAxes(MvDC& dc) {
  MCurveViewContext& ctx = *m_context;
  ondrel::PlotAxis* x = ctx.GetXAxis();
  if (ViewDataTR* record = ctx.ViewInfoRef()) {
    x->SetLabelMode(static_cast<LONG>(record->AxisLabelTypeLineP()));
    if (NStringChar* store = record->VertexNamesLineP_Ref()) {
      auto* names = new MvNames(store, 1, false);
      ULONG n = ctx.GetMaxNumPlotVertices();
      // The axis gets one name entry per plotted vertex, whatever number the store held.
      if (names->Size() != n) names->Resize(n);
      x->SetXAxisTickNames(names);  // the axis holds the only reference
    }
  }
  x->Draw(dc);
  ctx.GetYAxis()->Draw(dc);
}

// The curve number is looked up in the trace map, and the entry found there is the position tested
// in the selection. Curve 3 reads map element 2; if that holds 7, bit 7 decides. A missing map or
// selection, a curve out of range or an entry of 0 or less means not selected.
bool MCurveServer::curveSelected(ULONG curve) const {
  DataBitmap* selection = m_context->GetCurveSelections();
  ViewDataTR* record = m_context->ViewInfoRef();
  NVectorInt* map = record ? record->TracesMap_ForTraces_Ref() : nullptr;
  if (!selection || !map || curve < 1 || curve > map->DimensionSize(0)) return false;
  int entry = map->Get(curve - 1);
  return entry > 0 && bitOn(selection, static_cast<ULONG>(entry));
}

void MCurveServer::drawCurves(MvDC& dc) {
  MCurveViewContext& ctx = *m_context;
  dc.SetROP2(13);
  ULONG delay = ctx.StrobePlot() ? ctx.GetStrobeDelay() : 0;
  ondrel::MvPen** ordinary = ctx.GetPenColorSequence(0);
  ondrel::MvPen** thick = ctx.GetPenColorSequence(3);
  // The sequence ends with a null pen. Only the ordinary one is counted, yet the slot found from
  // it also indexes the thick one, which must therefore be at least as long.
  ULONG pens = 0;
  while (ordinary[pens]) ++pens;
  ColorBuffer* colours = ctx.GetColorSequence();
  CUIntArray* assignments = ctx.GetColorAssignments();
  // Selecting the first pen serves to learn which pen the DC held, so that it can be put back
  // before the sequences are freed.
  CPen* remembered = pens ? dc.SelectObject(ordinary[0]) : nullptr;
  VertexArray* array = nullptr;
  ULONG curves = ctx.GetViewData() ? ctx.GetViewData()->GetMaxNumCurves() : 0;
  for (ULONG c = 1; c <= curves; ++c) {
    if (!ctx.TraceIsCurrentlyShown(c)) continue;
    const UINT k = assignments ? assignments->GetAt(static_cast<int>(c)) : 0;
    // Assignments beyond the number of pens wrap round: 7 with 5 pens uses slot 2.
    const ULONG slot = pens ? k % pens : 0;
    bool selected = curveSelected(c);
    bool blanked = selected ? ctx.IsBlankingState(ondrel::BS_SELECTED_HIDDEN) : ctx.IsBlankingState(ondrel::BS_UNSELECTED_HIDDEN);
    if (!blanked && pens) {
      ondrel::MvPen** set = selected ? thick : ordinary;
      dc.SelectObject(set[slot]);
      // The first curve drawn creates the array and later ones refill it, so the shared x values
      // are stored once.
      array = ctx.BuildVertexArray(array, c);
      array->colour = colours ? (*colours)[k] : 0;
      if (selected)
        drawVertexByVertex(dc, *array);
      else
        drawByRuns(dc, *array);
    }
    // Blanked curves wait as well; curves that are not shown were skipped above without a delay.
    if (delay > 0) Sleep(delay);
  }
  if (remembered) dc.SelectObject(remembered);
  ondrel::MatrixViewContext::FreePenColorSequence(ordinary);
  ondrel::MatrixViewContext::FreePenColorSequence(thick);
  MCurveViewContext::FreeVertexArray(array);
}

// Runs of lines go out as one polyline each, over the plotted X range only.
void MCurveServer::drawByRuns(MvDC& dc, VertexArray& a) {
  ULONG n = a.count;
  if (n == 0) return;
  ULONG first = 1, last = n;
  m_context->GetPlottedDataVertexRange(first, last);
  // The range grows by one vertex on each side so that the lines crossing the plot's edges are
  // drawn and cut by the clip. A range of 20 to 40 becomes 19 to 41, held within 1 to n.
  first = first > 1 ? first - 1 : 1;
  last = std::min(last + 1, n);
  for (ULONG i = first; i <= last;) {
    const POINT& p = a.points[i];
    switch (a.codes[i]) {
      case VC_LINE: {
        // Finds the last vertex j of an unbroken run of lines. With a point at 4 and lines at 5 to
        // 9, i is 5 and j is 9, and the polyline takes 9 - 5 + 2 = 6 points starting from vertex
        // 4.
        ULONG j = i;
        while (j < last && a.codes[j + 1] == VC_LINE) ++j;
        // A line code always follows a vertex; the range may start past it.
        if (i == first) dc.CDC::MoveTo(a.points[i - 1].x, a.points[i - 1].y);
        if (j == i) {
          // A single line starts from the current position, so every branch must leave that
          // position at the vertex it has just handled.
          dc.CDC::LineTo(p.x, p.y);
        } else if (!same(a.points[i - 1], a.points[i])) {
          dc.Polyline(&a.points[i - 1], static_cast<int>(j - i + 2));
        } else {
          // When a run begins with a repeated pixel, its points are copied without consecutive
          // repeats. Each is compared with the last one kept.
          m_runScratch.clear();
          for (ULONG k = i - 1; k <= j; ++k)
            if (m_runScratch.empty() || !same(m_runScratch.back(), a.points[k])) m_runScratch.push_back(a.points[k]);
          dc.Polyline(m_runScratch.data(), static_cast<int>(m_runScratch.size()));
        }
        // Polyline neither uses nor moves the current position, so it is set by hand for what
        // follows.
        dc.CDC::MoveTo(a.points[j].x, a.points[j].y);
        i = j + 1;
        break;
      }
      case VC_POINT:
        dc.CDC::MoveTo(p.x, p.y);
        dc.CDC::LineTo(p.x, p.y);
        // SetPixel does not use the selected pen, which is why the array carries the curve's
        // colour. It makes a vertex without neighbours visible.
        dc.SetPixel(p.x, p.y, a.colour);
        ++i;
        break;
      default:
        dc.CDC::MoveTo(p.x, p.y);
        ++i;
        break;
    }
  }
}

// Handles every vertex of the curve, without narrowing to the plotted range, and needs no MoveTo
// before a line because it starts at vertex 1.
void MCurveServer::drawVertexByVertex(MvDC& dc, VertexArray& a) {
  for (ULONG i = 1; i <= a.count; ++i) {
    const POINT& p = a.points[i];
    switch (a.codes[i]) {
      case VC_LINE:
        // Of several line vertices on one pixel only the last is drawn: if 5, 6 and 7 coincide, 5
        // and 6 are skipped. The current position has not moved meanwhile, so the line still
        // starts at the right place.
        if (i < a.count && a.codes[i + 1] == VC_LINE && same(a.points[i + 1], p)) break;
        dc.CDC::LineTo(p.x, p.y);
        break;
      case VC_POINT:
        dc.CDC::MoveTo(p.x, p.y);
        dc.CDC::LineTo(p.x, p.y);
        dc.SetPixel(p.x, p.y, a.colour);
        break;
      default: dc.CDC::MoveTo(p.x, p.y); break;
    }
  }
}

void MCurveServer::drawRefLines(MvDC& dc) {
  MCurveViewContext& ctx = *m_context;
  for (UINT i = 0; i < ctx.GetRefLineTotal(); ++i) {
    ondrel::RefLine* line = ctx.GetRefLine(i);
    MvPoint a, b;
    // A line that is absent or for which no end points can be computed is passed over, and the
    // others are still drawn.
    if (!line || !ctx.ComputeRefLine(line, a, b)) continue;
    MvRect plot = ctx.GetPlotRect();
    line->SetRect(plot);
    line->Draw(dc, &ctx, a, b);
  }
}

}  // namespace lendrow
