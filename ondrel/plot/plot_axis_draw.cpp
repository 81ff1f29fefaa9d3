// The axis's ticks, tick labels and drawing.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ondrel/drawing/mv_drawing_objects.h"
#include "ondrel/plot/plot_axis.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/distributions.h"

namespace ondrel {
namespace {

constexpr double kLn10 = 2.30258509299;
// A walk over a step far finer than the range it covers stops here.
constexpr int kMostTicks = 10000;

// The next tick of a walk: false when the step is not positive and finite, when the value no
// longer moves on, or after the most ticks a draw makes.
// The power of ten of |x| as a whole number: 0 for zero and for what is not finite, where the
// limits a host or a zoom gave leave no decade.
int decadeOf(double x) {
  double k = std::floor(std::log10(std::fabs(x)));
  return std::isfinite(k) ? static_cast<int>(k) : 0;
}

bool nextTick(double first, double step, int n, double previous, double& v) {
  if (!(step > 0) || !std::isfinite(step) || n >= kMostTicks) return false;
  // Multiplying from the first tick keeps rounding errors from adding up over the walk. previous
  // is a copy, so callers can pass one variable as both previous and v.
  v = first + n * step;
  return n == 0 || v != previous;
}

void copyCut(char* text, const char* from) {
  std::snprintf(text, PlotAxis::kTickLabelChars + 1, "%s", from ? from : "");
}

// Selects a font made from the description, when there is one, and puts the previous one back.
class FontChoice {
 public:
  FontChoice(MvDC& dc, const LOGFONTA* description) : dc_(dc) {
    if (!description || !font_.CreateFontIndirect(description)) return;
    previous_ = dc.SelectObject(&font_);
    chosen_ = true;
  }
  // Runs before font_ is destroyed, so the font is out of the DC by then. When none was made, the
  // DC's font was never changed.
  ~FontChoice() {
    if (chosen_) dc_.SelectObject(previous_);
  }
  FontChoice(const FontChoice&) = delete;
  FontChoice& operator=(const FontChoice&) = delete;

 private:
  MvDC& dc_;
  MvFont font_;
  CFont* previous_ = nullptr;
  bool chosen_ = false;
};

class PenChoice {
 public:
  PenChoice(MvDC& dc, CPen* pen) : dc_(dc) {
    // A pen without a handle is passed over, so callers may leave theirs uncreated and draw with
    // the DC's current pen.
    if (pen && pen->GetSafeHandle()) previous_ = dc.SelectObject(pen), chosen_ = true;
  }
  ~PenChoice() {
    if (chosen_) dc_.SelectObject(previous_);
  }
  PenChoice(const PenChoice&) = delete;
  PenChoice& operator=(const PenChoice&) = delete;

 private:
  MvDC& dc_;
  CPen* previous_ = nullptr;
  bool chosen_ = false;
};

// Text colour, background mode, alignment and font for the time of a label run.
class TextSetting {
 public:
  // Each setter answers the old value, which the destructor sets back; the font follows when font_
  // is destroyed after that.
  TextSetting(MvDC& dc, const LOGFONTA* font, COLORREF colour, UINT align)
      : dc_(dc), font_(dc, font), colour_(dc.SetTextColor(colour)), mode_(dc.SetBkMode(TRANSPARENT)),
        align_(dc.SetTextAlign(align)) {}
  ~TextSetting() {
    dc_.SetTextAlign(align_);
    dc_.SetBkMode(mode_);
    dc_.SetTextColor(colour_);
  }
  TextSetting(const TextSetting&) = delete;
  TextSetting& operator=(const TextSetting&) = delete;

 private:
  MvDC& dc_;
  FontChoice font_;
  COLORREF colour_;
  int mode_;
  UINT align_;
};

}  // namespace

// Rounds up to 1, 2, 5 or 10 times a power of ten: 0.3 gives 0.5 and 7 gives 10. Exactly 1 and 2
// stay, but exactly 5 goes to 10. A range that is empty, reversed or not finite gives 1.
double PlotAxis::NiceNumber(double x) {
  if (!(x > 0) || !std::isfinite(x)) return 1;
  double k = std::trunc(std::floor(std::log10(x)));
  double p = std::pow(10.0, k), f = x / p;
  if (f <= 1) return p;
  if (f <= 2) return 2 * p;
  if (f < 5) return 5 * p;
  return 10 * p;
}

void PlotAxis::ComputeVerticalTicks() {
  tickScale_.Compute(low_, high_, false, 1);
  vFirst_ = tickScale_.GetFirstTick();
  vStep_ = tickScale_.GetStep();
  vDecimals_ = static_cast<LONG>(tickScale_.GetDecimals());
  vExponent_ = tickScale_.GetExponent();
  vExpPresent_ = vExponent_ != 0;
  vFactor_ = vExpPresent_ ? std::exp(-kLn10 * vExponent_) : 1.0;
  // The tick scale's first tick and step are in units of 10^exponent; dividing by the factor
  // brings them to data units, as ScaleCoord needs. With exponent 4 the factor is 0.0001, a step
  // of 0.5 becomes 5000, and FormatTickLabel multiplies a tick of 15000 back to 1.5.
  if (vExpPresent_) vFirst_ /= vFactor_, vStep_ /= vFactor_;
  if (halveStep_) vStep_ /= 2;
}

void PlotAxis::ComputeHorizontalTicks(double a, double b, ULONG count, bool whole) {
  int p = decadeOf(b);
  // Leaves three digits before the point: 250000 has decade 5, so an exponent of 3 is taken out
  // and 250 remains.
  hExponent_ = std::abs(p) > 3 && !whole ? p - 2 : 0;
  hExpPresent_ = hExponent_ != 0;
  hFactor_ = hExpPresent_ ? std::exp(-kLn10 * hExponent_) : 1.0;
  // From 0.5 to 10.5 with count 5 and whole set, the range 10 over 6 gives 1.67, rounded to a step
  // of 2; the first tick is 0 and the last 12. These may lie beyond a and b, and the drawing loops
  // drop ticks that fall off the axis.
  double step = NiceNumber(b - a) / (static_cast<double>(count) + 1);
  // Whole labels would repeat themselves with a step under 1.
  if (whole) step = std::max(1.0, std::round(step));
  hStep_ = step;
  hFirst_ = std::floor(a / step) * step;
  hLast_ = std::ceil(b / step) * step;
  int d = -decadeOf(step);
  hDecimals_ = d > 0 ? d : 0;
}

void PlotAxis::FormatTickLabel(double v, char* text) const {
  if (vExpPresent_) v *= vFactor_;
  if (labelMode_ == 1 && tickNames_) {
    double r = Round(v);
    double n = static_cast<double>(tickNames_->Size()) + tickNames_->GetBaseIndex();
    // A name appears only where a whole number lies within a third of a step: with step 0.5 the
    // tick 2 can be named, while 1.5 is left blank.
    bool named = 0 < r && r < n && v - vStep_ / 3 <= r && r <= v + vStep_ / 3;
    copyCut(text, named ? tickNames_->Ref(static_cast<ULONG>(r)) : "");
    return;
  }
  std::snprintf(text, kTickLabelChars + 1, "%.*f", static_cast<int>(vDecimals_), v);
}

int PlotAxis::GetWidestTickLabel(MvDC& dc) {
  if (!widest_) return 0;
  FontChoice font(dc, tickFont_);
  int widest = 0;
  double v = 0;
  char text[kTickLabelChars + 1];
  for (int n = 0; nextTick(vFirst_, vStep_, n, v, v) && IsLessOrNearlyEqual(v, high_); ++n) {
    // The odd ticks are the ones halving added between the scale's own, and they are not measured.
    if (IsDefinitelyLess(v, low_) || (halveStep_ && n % 2 != 0)) continue;
    FormatTickLabel(v, text);
    widest = std::max(widest, static_cast<int>(dc.GetTextExtent(text).cx));
  }
  return widest;
}

void PlotAxis::Draw(MvDC& dc) {
  // scaled_ is set through MarkScaled, not by ComputeScale, so a caller needs both before anything
  // is drawn.
  if (!scaled_) return;
  MvPen gridPen;
  if (grid_) gridPen.CreatePen(PS_SOLID, 0, gridColour_);
  if (vertical_) {
    drawVertical(dc, &gridPen);
    if (displaySize_ != 2) {
      drawVerticalLabels(dc);
      drawZeroLine(dc);
    }
  } else if (!(std::floor(high_) < std::ceil(low_))) {
    // Reached when the limits hold at least one whole number; 2.2 to 2.8 does not, and gets no
    // ticks.
    ComputeHorizontalTicks(low_ + margin_, high_ - margin_, labelCount_, true);
    drawHorizontal(dc, &gridPen);
    if (displaySize_ != 2) {
      drawHorizontalLabels(dc);
      drawZeroLine(dc);
    }
  }
  drawAxisLabel(dc);
}

void PlotAxis::drawHorizontal(MvDC& dc, MvPen* grid) {
  MvPen pen;
  if (axisPen_) pen.CreatePenIndirect(axisPen_);
  PenChoice chosen(dc, &pen);
  double v = 0;
  // Half a step of slack keeps the last tick when rounding puts it just above hLast_.
  for (int n = 0; nextTick(hFirst_, hStep_, n, v, v) && v <= hLast_ + hStep_ / 2; ++n) {
    int p = ScaleCoord(v);
    // first_ has to be the left end here, unlike in drawVertical, which tests against the ordered
    // lowest_ and highest_.
    if (p < first_.x || p > second_.x) continue;
    dc.MoveTo(p, first_.y + 1);
    dc.LineTo(p, first_.y + tickLength_);
    horizontalGridLine(dc, grid, p);
  }
}

void PlotAxis::horizontalLabel(double v, char* text) const {
  LONG f = Round(v);
  if (labelMode_ == 1) {
    ULONG names = tickNames_ ? tickNames_->Size() : 0;
    bool named = f > 0 && static_cast<ULONG>(f) <= names;
    // Position 1 is the first name, held at the base index; positions outside the list get an
    // empty label.
    copyCut(text, named ? tickNames_->Ref(static_cast<ULONG>(f) - 1 + tickNames_->GetBaseIndex()) : "");
    return;
  }
  if (hExpPresent_) f = static_cast<LONG>(f * hFactor_);
  std::snprintf(text, kTickLabelChars + 1, "%i", f);
}

void PlotAxis::drawHorizontalLabels(MvDC& dc) {
  TextSetting setting(dc, tickFont_, tickLabelColour_, TA_CENTER | TA_TOP);
  char text[kTickLabelChars + 1];
  double v = 0;
  for (int n = 0; nextTick(hFirst_, hStep_, n, v, v) && v <= hLast_ + hStep_ / 2; ++n) {
    int p = ScaleCoord(v);
    if (p < first_.x || p > second_.x) continue;
    horizontalLabel(v, text);
    dc.TextOutA(p, first_.y + tickLength_, text);
  }
}

void PlotAxis::drawVertical(MvDC& dc, MvPen* grid) {
  MvPen pen;
  if (axisPen_) pen.CreatePenIndirect(axisPen_);
  PenChoice chosen(dc, &pen);
  const int x = first_.x;
  double v = 0;
  for (int n = 0; nextTick(vFirst_, vStep_, n, v, v) && IsLessOrNearlyEqual(v, high_); ++n) {
    // The walk can begin below low_; those ticks are skipped yet still counted, since
    // verticalGridLine rebuilds the value from n.
    if (IsDefinitelyLess(v, low_)) continue;
    int p = ScaleCoord(v);
    if (p < lowest_ || p > highest_) continue;
    dc.MoveTo(x - 1, p);
    dc.LineTo(x + tickLength_, p);
    verticalGridLine(dc, grid, n);
  }
}

void PlotAxis::drawVerticalLabels(MvDC& dc) {
  const int h = GetTickLabelHeight(dc) / 2;
  TextSetting setting(dc, tickFont_, tickLabelColour_, TA_RIGHT | TA_TOP);
  char text[kTickLabelChars + 1];
  double v = 0;
  for (int n = 0; nextTick(vFirst_, vStep_, n, v, v) && IsLessOrNearlyEqual(v, high_); ++n) {
    if (IsDefinitelyLess(v, low_)) continue;
    int p = ScaleCoord(v);
    if (p < lowest_ || p > highest_) continue;
    FormatTickLabel(v, text);
    dc.TextOutA(first_.x + tickLength_, p - h, text);
  }
}

void PlotAxis::horizontalGridLine(MvDC& dc, MvPen* grid, int p) {
  if (!grid_ || p == first_.x || p == second_.x) return;
  int lo = std::min(gridFrom_, gridTo_), hi = std::max(gridFrom_, gridTo_);
  // Dots of one pixel, four apart; past 1500 pixels the gap grows to hold a line to about 400
  // dots, so 3000 pixels give a gap of 8.
  int spacing = hi - lo > 1500 ? (hi - lo) / 400 + 1 : 4;
  PenChoice chosen(dc, grid);
  for (int y = lo; y < hi; y += spacing) {
    dc.MoveTo(p, y);
    dc.LineTo(p, y + 1);
  }
}

void PlotAxis::verticalGridLine(MvDC& dc, MvPen* grid, int n) {
  if (!grid_) return;
  double value = vFirst_ + n * vStep_;
  int p = ScaleCoord(value);
  if (p <= lowest_ || p >= highest_) return;
  int lo = std::min(gridFrom_, gridTo_), hi = std::max(gridFrom_, gridTo_);
  // The phase shifts the dots: 0 starts at lo - 1, 1 at lo + 2 and 2 at lo + 1.
  int start = (gridPhase_ % 2 == 0 ? lo - 1 : lo + 1) + gridPhase_;
  int spacing = hi - start > 1500 ? (hi - start) / 400 + 1 : 4;
  PenChoice chosen(dc, grid);
  for (int x = start; x < hi; x += spacing) {
    if (x == first_.x) continue;
    dc.MoveTo(x, p);
    dc.LineTo(x + 1, p);
  }
  // After a draw this is the highest value that got a grid line; it keeps its earlier value when
  // none did.
  lastGridValue_ = value;
}

void PlotAxis::drawZeroLine(MvDC& dc) {
  if (!zeroLine_ || !(low_ < 0 && 0 < high_)) return;
  MvPen pen;
  if (zeroPen_) pen.CreatePenIndirect(zeroPen_);
  PenChoice chosen(dc, &pen);
  LONG d = Round((0 - low_) * scale_);
  LONG e = along(first_) + d;
  if (e < lowest_ || e > highest_) return;
  if (vertical_) {
    dc.MoveTo(gridFrom_, e);
    dc.LineTo(gridTo_, e + 1);
  } else {
    dc.MoveTo(e, gridFrom_);
    dc.LineTo(e + 1, gridTo_);
  }
}

std::string PlotAxis::GetAxisLabelText() const {
  std::string text = GetLabel();
  bool present = vertical_ ? vExpPresent_ : hExpPresent_ && labelMode_ == 2;
  if (present) {
    LONG e = vertical_ ? vExponent_ : hExponent_;
    char suffix[32];
    // The sign is printed apart because %02d counts a minus in its width and would give -3 rather
    // than -03.
    std::snprintf(suffix, sizeof suffix, " (E %s%02d)", e < 0 ? "-" : "+", std::abs(e));
    text += suffix;
  }
  return text;
}

void PlotAxis::drawAxisLabel(MvDC& dc) {
  if (displaySize_ == 2 || !axisLabel_) return;
  LOGFONTA font{};
  if (labelFont_) font = *labelFont_;
  MvPoint at(labelStrip_.CenterPoint().x, labelStrip_.bottom - 2);
  UINT align = TA_CENTER | TA_BOTTOM;
  if (tickSide_ == 1 || tickSide_ == 2) {
    // Side 1 turns the text to read upwards and side 2 downwards, on a copy that leaves labelFont_
    // alone.
    font.lfEscapement = tickSide_ == 1 ? 900 : 2700;
    at = MvPoint(labelStrip_.left + 2, labelStrip_.CenterPoint().y);
    align = TA_CENTER;
  }
  std::string text = GetAxisLabelText();
  TextSetting setting(dc, labelFont_ ? &font : nullptr, axisColour_, align);
  dc.TextOutA(at, text.c_str());
}

}  // namespace ondrel
