/*
 * Maps data values to pixels along a horizontal or vertical axis and draws its ticks, labels, grid
 * and origin line. Limits enter through SetLimits, which chooses round tick values by way of
 * tickCore and place. Calc then derives direction, scale and tick length, and has to run after the
 * end points, fonts or limits change and before anything is drawn. Tick values are first_ plus a
 * multiple of step_, so measuring and drawing walk the same series. Rescale, ShiftLimits and
 * OffsetScale renew limits and ticks but leave scale_ as it was.
 */
#include "grafon/plot/plot_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "grafon/drawing/drawing.h"
#include "velmar/numerics/distributions.h"
#include "velmar/data/mv_names.h"
#include "velmar/containers/string_utils.h"
#include "velmar/errors/no_memory.h"

namespace {

// Limits and ticks compare with a tolerance relative to the larger magnitude.
float tol(float a, float b) { return 1.1920929e-6f * std::max(std::fabs(a), std::fabs(b)); }
// The slack absorbs rounding in sums such as first_ + i * step_: near 100 it is about 0.00012, so
// 100 and 100.0001 count as equal.
bool approxEqual(float a, float b) { return std::fabs(a - b) <= tol(a, b); }
bool defGreater(float a, float b) { return a > b + tol(a, b); }
bool defLess(float a, float b) { return a < b - tol(a, b); }

constexpr size_t kTickNameWidth = 37;  // names keep 36 characters, a cut one ending in '~'
constexpr int kRaiseLimit = 40;        // a raise can never need more; NaN limits never get there

// The power of ten of the leading digit: 250 gives 2 and 0.03 gives -2. Zero, infinities and NaN
// give 0, which keeps log10 results that are not finite out of the integer cast.
int decade(float x) {
  if (x == 0 || !std::isfinite(x)) return 0;
  return static_cast<int>(std::floor(std::log10(std::fabs(x))));
}

// Steps below the resolution of the limits would leave the tick walks standing still.
constexpr int kWalkLimit = 1000;

// Rounds to 1, 2, 4, 5 or 10 times a power of ten: 3.33 becomes 4, 18.75 becomes 20 and 80 becomes
// 100.
float niceStep(float x) {
  float p = x == 0 ? 1.0f : std::pow(10.0f, static_cast<float>(decade(x)));
  float q = x / p;
  if (q < 1.5f) return p;
  if (q < 3.0f) return 2 * p;
  if (q < 4.5f) return 4 * p;
  if (q < 7.5f) return 5 * p;
  return 10 * p;
}

int decimalsOf(float step) {
  double l = std::log10(static_cast<double>(step));
  if (!(l < 0)) return 0;
  double whole = std::trunc(std::fabs(l));
  return static_cast<int>(whole) + (std::fabs(l) > whole ? 1 : 0);
}

// A string without a point acts as if the point stood just after its last digit.
size_t pointAt(const std::string& s) {
  size_t p = s.find('.');
  return p == std::string::npos ? s.size() : p;
}

// The digits up to j, later integer digits zeroed and the fraction dropped.
float cutAt(const std::string& s, size_t j) {
  // "1234" cut at j = 1 becomes "12" plus two zeros, 1200; "12.34" cut at j = 3 gives 12.3.
  size_t point = pointAt(s);
  std::string t = s.substr(0, j + 1);
  if (j < point) t += std::string(point - j - 1, '0');
  return std::strtof(t.c_str(), nullptr);
}

// One unit more at position j, carrying left over the point; j follows a prepended digit.
void raiseAt(std::string& s, size_t& j) {
  for (size_t i = j + 1; i-- > 0;) {
    if (s[i] == '.') continue;
    if (s[i] != '9') {
      ++s[i];
      return;
    }
    s[i] = '0';
  }
  // Every digit was a 9: "99" raised at j = 1 turns into "100" with j = 2, so j still names the
  // same decimal place.
  s.insert(s.begin(), '1');
  ++j;
}

struct Placement {
  float first = 0, last = 0, step = 1;
  int ticks = 0, decimals = 0, pointPos = 0;
};

// Tries 4, 5 and 6 ticks and keeps the step whose intervals best fill the range. For 0 to 10 these
// give steps 4, 2 and 2, spanning 12, 8 and 10, so 6 ticks with step 2 win. On a tie the smaller
// count stays. The range must be positive, since the misfit divides by it.
void chooseStep(float a, float b, Placement& out) {
  float r = b - a, best = 1e38f;
  for (int n = 4; n <= 6; ++n) {
    float s = niceStep(r / static_cast<float>(n - 1));
    float misfit = std::fabs(static_cast<float>(n - 1) * s - r) / r;
    if (misfit < best) {
      best = misfit;
      out.step = s;
      out.ticks = n;
    }
  }
  out.decimals = decimalsOf(out.step);
}

// Ticks on (a, b) with 0 <= a < b.
Placement place(float a, float b) {
  Placement out;
  float r = b - a;
  // An empty or NaN range returns here with both ends at a, zero ticks and the default step of 1,
  // before anything divides by r.
  if (!(r > 0)) return out.first = a, out.last = a, out;
  chooseStep(a, b, out);
  char* da = ConstructDigitString(a);
  char* db = ConstructDigitString(b);
  NormalizeDigitStrings(da, db);
  std::string A = da, B = db;
  // The start position has to be read before the digit arrays are freed below; the strings A and B
  // keep copies of both.
  size_t v = static_cast<size_t>(GetDigitStringVariationStartPosition(da, db));
  delete[] da;
  delete[] db;
  out.pointPos = static_cast<int>(pointAt(A));
  float loC = a;
  std::string raised = B;
  size_t pos = v;
  int coverage = 0;
  // Cuts both ends at one digit position, moving right until the data fill 95 percent of the
  // interval between the cuts. With "12" and "87" from position 0 the cuts are 10 and 90, 75 of 80
  // or 93 percent, so a second pass cuts at 12 and 87.
  for (int pass = 0; pass < 10 && coverage < 95; ++pass) {
    if (pass > 0) pos += (pos + 1 < A.size() && A[pos + 1] == '.') ? 2 : 1;
    if (pos >= A.size()) continue;
    loC = cutAt(A, pos);
    raised = B;
    size_t j = pos;
    float hiC = cutAt(raised, j);
    // The comma expression raises the string before j is read, because a prepended digit moves j.
    for (int k = 0; k < kRaiseLimit && !(hiC >= b); ++k) hiC = cutAt(raised, (raiseAt(raised, j), j));
    float span = std::fabs(hiC - loC);
    coverage = span > 0 ? static_cast<int>(std::min(r / span * 100, 1000.0f)) : 100;
  }
  float first = a;
  if (v < A.size() && v < raised.size()) {
    int hiDigit = raised[v] - '0', loDigit = A[v] - '0';
    // The added 10 covers a digit that wrapped past 9: from 8 up to 2 there are five candidates,
    // 8, 9, 0, 1 and 2.
    int count = hiDigit - loDigit + 1 + (hiDigit < loDigit ? 10 : 0);
    std::string anchor = A;
    size_t j = v;
    first = cutAt(anchor, j);
    float bestGap = 1e38f;
    // Each candidate is walked down by whole steps to loC or below, and the one landing closest
    // becomes the first tick. For 12 to 87 with step 20, candidate 20 lands on 0 and 30 lands on
    // 10, so the first tick is 10.
    for (int i = 0; i < count; ++i) {
      if (i > 0) raiseAt(anchor, j);
      float c = cutAt(anchor, j);
      if (!(c >= loC)) continue;
      while (c > loC) c -= out.step;
      // A range that lies above zero must not get a negative first tick.
      if (a > 0 && c < 0) c = 0;
      if (std::fabs(c - loC) < bestGap) bestGap = std::fabs(c - loC), first = c;
    }
  }
  out.first = first;
  out.last = first + static_cast<float>(out.ticks - 1) * out.step;
  // The last tick grows until another step would reach b, and the first moves up while its
  // successor is still not above a. Both walks are capped because adding a step too small for the
  // float would change nothing.
  for (int k = 0; k < kWalkLimit && out.last + out.step < b; ++k) out.last += out.step;
  for (int k = 0; k < kWalkLimit && out.first + out.step <= a; ++k) out.first += out.step;
  return out;
}

struct TickCore {
  Placement p;
  int exponent = 0;
};

TickCore tickCore(float lo, float hi) {
  TickCore out;
  // Zero counts as decade 0, so 0 to 0.00002 has m = 0 and takes no exponent.
  int m = std::max(decade(lo), decade(hi));
  if (std::abs(m) > 3) {
    // 20000 to 50000 gets exponent 4 and is placed as 2 to 5. With large values the exponent is at
    // least 2, so 0 to 50000 is placed as 0 to 500.
    out.exponent = m > 3 ? std::max(decade(lo), 2) : decade(lo);
    float f = std::pow(10.0f, static_cast<float>(out.exponent));
    lo /= f;
    hi /= f;
  }
  if (lo >= 0) {
    out.p = place(lo, hi);
  } else if (hi <= 0) {
    // A range below zero is placed as its mirror image; the negated last tick then becomes the
    // first and is walked down until it is not above lo.
    out.p = place(std::fabs(hi), std::fabs(lo));
    out.p.first = -out.p.last;
    for (int k = 0; k < kWalkLimit && out.p.first > lo; ++k) out.p.first -= out.p.step;
  } else {
    out.p = place(std::fabs(lo), std::fabs(lo) + (hi - lo));
    // place normally leaves first + step above its low end, so the negated sum falls below lo: for
    // lo = -3, a first of 2 with step 2 becomes -4.
    out.p.first = -out.p.first - out.p.step;
  }
  return out;
}

// One buffer serves the labels of all axes: a text from TickString must be used before the next
// call overwrites it.
char tickText[256];

}  // namespace

PlotAxis::PlotAxis(const PlotAxis& other) { CopyFrom(other); }

PlotAxis& PlotAxis::operator=(const PlotAxis& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

PlotAxis::~PlotAxis() { delete tickNames_; }

void PlotAxis::CopyFrom(const PlotAxis& o) {
  // Each axis deletes its own name list, so a copy needs a list of its own. It is made before the
  // old one goes, so a throwing allocation leaves this axis unchanged.
  MvNames* names = o.tickNames_ ? new MvNames(*o.tickNames_) : nullptr;
  delete tickNames_;
  reserveTickRoom_ = o.reserveTickRoom_, alternate_ = o.alternate_, ticksOn_ = o.ticksOn_, bit9_ = o.bit9_;
  endIndent_ = o.endIndent_, axisLabelOn_ = o.axisLabelOn_, side_ = o.side_, gridOn_ = o.gridOn_;
  originOn_ = o.originOn_, flags_ = o.flags_, extendMax_ = o.extendMax_, extendMin_ = o.extendMin_;
  integerLabels_ = o.integerLabels_, rescale_ = o.rescale_;
  TakeDrawingObjects(o);
  gridColour_ = o.gridColour_;
  std::copy(o.lastTick_, o.lastTick_ + 2, lastTick_);
  std::copy(o.lastGrid_, o.lastGrid_ + 2, lastGrid_);
  std::memcpy(label_, o.label_, sizeof label_);
  vertical_ = o.vertical_, ticksDefined_ = o.ticksDefined_, p1_ = o.p1_, p2_ = o.p2_;
  length_ = o.length_, start_ = o.start_, end_ = o.end_;
  scrollFraction_ = o.scrollFraction_, margin_ = o.margin_, lowMargin_ = o.lowMargin_, highMargin_ = o.highMargin_;
  exponent_ = o.exponent_, hasExponent_ = o.hasExponent_, factor_ = o.factor_, ticks_ = o.ticks_;
  orientation_ = o.orientation_, max_ = o.max_, min_ = o.min_, first_ = o.first_, step_ = o.step_;
  scale_ = o.scale_, tickLength_ = o.tickLength_, labelMode_ = o.labelMode_, tickNames_ = names;
  gridFrom_ = o.gridFrom_, gridTo_ = o.gridTo_, gridPhase_ = o.gridPhase_;
}

void PlotAxis::TakeDrawingObjects(const PlotAxis& o) {
  // Callers' pens and fonts are shared; the other's own ones die with it, so they are copied.
  auto pen = [&](Pen* theirs, const Pen& theirOwn, Pen& mine) -> Pen* {
    if (theirs != &theirOwn) return theirs;
    mine.Set(theirOwn);
    return &mine;
  };
  auto font = [&](Font* theirs, const Font& theirOwn, Font& mine) -> Font* {
    if (theirs != &theirOwn) return theirs;
    mine.Set(theirOwn);
    return &mine;
  };
  axisPen_ = pen(o.axisPen_, o.ownAxisPen_, ownAxisPen_);
  tickPen_ = pen(o.tickPen_, o.ownTickPen_, ownTickPen_);
  gridPen_ = pen(o.gridPen_, o.ownGridPen_, ownGridPen_);
  originPen_.Set(o.originPen_);
  tickFont_ = font(o.tickFont_, o.ownTickFont_, ownTickFont_);
  labelFont_ = font(o.labelFont_, o.ownLabelFont_, ownLabelFont_);
}

// Resets the settings, limits and scale, but not the end points, the grid extent or the last
// values drawn. Pens and fonts become null, and the methods that draw the axis line, ticks and
// labels return at once until these are set again.
void PlotAxis::Init() {
  reserveTickRoom_ = alternate_ = ticksOn_ = bit9_ = false;
  endIndent_ = 1;
  axisLabelOn_ = gridOn_ = originOn_ = false;
  side_ = true;
  flags_ = 0;
  extendMax_ = extendMin_ = integerLabels_ = false;
  rescale_ = kRescaleNone0;
  axisPen_ = tickPen_ = gridPen_ = nullptr;
  tickFont_ = labelFont_ = nullptr;
  gridColour_ = 0xC0C0C0;
  label_[0] = 0;
  vertical_ = ticksDefined_ = false;
  scrollFraction_ = 0.25f, margin_ = 0, lowMargin_ = 0, highMargin_ = 20;
  exponent_ = 0, hasExponent_ = false, factor_ = 1.0f;
  ticks_ = TickDefinition();
  orientation_ = 0;
  max_ = min_ = first_ = step_ = 0;
  scale_ = 1.0f;
  tickLength_ = labelMode_ = 0;
  delete tickNames_;
  tickNames_ = nullptr;
  gridPhase_ = 0;
}

int PlotAxis::SetAxis(_IPT p1, _IPT p2) {
  p1_ = p1, p2_ = p2;
  vertical_ = p1.x == p2.x;
  int a = vertical_ ? p1.y : p1.x, b = vertical_ ? p2.y : p2.x;
  // start_ and end_ are sorted for range checks, while p1_ and p2_ keep their order, from which
  // the sign of the scale and the label side are taken.
  start_ = std::min(a, b), end_ = std::max(a, b);
  return length_ = end_ - start_;
}

void PlotAxis::SetAxisPen(ULONG colour, UINT width, UINT style) {
  ownAxisPen_.Set(colour, width, style, TRANSPARENT);
  axisPen_ = &ownAxisPen_;
}

void PlotAxis::SetTickPen(ULONG colour, UINT width, UINT style) {
  ownTickPen_.Set(colour, width, style, TRANSPARENT);
  tickPen_ = &ownTickPen_;
}

void PlotAxis::SetGridPen(ULONG colour, UINT width, UINT style) {
  ownGridPen_.Set(colour, width, style, TRANSPARENT);
  gridPen_ = &ownGridPen_;
  // The dotted grid is set pixel by pixel from this colour. The line through zero uses originPen_,
  // which stays solid whatever style the grid has.
  gridColour_ = colour;
  originPen_.Set(colour, width, PS_SOLID, TRANSPARENT);
}

void PlotAxis::SetTickFont(ULONG colour, UINT face, UINT width, UINT height) {
  ownTickFont_.Set(face, colour, width, height, 0, TRANSPARENT);
  tickFont_ = &ownTickFont_;
}

void PlotAxis::SetLabelFont(ULONG colour, UINT face, UINT width, UINT height) {
  ownLabelFont_.Set(face, colour, width, height, 0, TRANSPARENT);
  labelFont_ = &ownLabelFont_;
}

void PlotAxis::SetLabel(const char* text) {
  std::snprintf(label_, sizeof label_, "%s", text ? text : "");
}

void PlotAxis::SetFlags(UINT f) {
  flags_ = f;
  // The bits rank 0x2, then 0x4, then 0x1, so 0x5 selects scrolling. With none of them set,
  // rescale_ keeps its earlier value.
  if (f & 0x2) rescale_ = kRescaleNone;
  else if (f & 0x4) rescale_ = kRescaleScroll;
  else if (f & 0x1) rescale_ = kRescaleExpand;
  alternate_ = (f & 0x80) != 0;
  reserveTickRoom_ = (f & 0xC0) != 0;
  bit9_ = (f & 0x200) != 0;
  ticksOn_ = (f & 0x300) != 0;
  axisLabelOn_ = (f & 0x400) != 0;
  side_ = (f & 0x800) != 0;
  gridOn_ = (f & 0x1000) != 0;
  originOn_ = (f & 0x2000) != 0;
}

void PlotAxis::SetTickNames(MvNames* names) {
  delete tickNames_;
  tickNames_ = nullptr;
  labelMode_ = 0;
  if (!names) return;
  tickNames_ = new MvNames();
  if (NoMemoryFor(tickNames_, "PlotAxis::SetTickNames")) return;
  tickNames_->CopyCharTruncated(*names, names->Size(), kTickNameWidth, '~');
  // Set only once the copy exists; after a failed allocation the mode stays 0 and the ticks are
  // labelled with numbers.
  labelMode_ = 1;
}

void PlotAxis::SetLimits(float min, float max) {
  if (min == 0 && max == 0) {
    min = -0.1f, max = 0.1f;
  } else if (approxEqual(min, max)) {
    // Equal limits open by 5 percent on each side, 200 becoming 190 to 210, since the scale
    // divides by the range.
    min -= std::fabs(0.05f * min);
    max += std::fabs(0.05f * max);
  }
  float larger = std::max(std::fabs(min), std::fabs(max));
  // The number of decades between magnitude and range: 100000 to 100001 gives 5 and is widened to
  // about 10 on each side of its centre. The second condition confines this to an axis that has no
  // range yet.
  float t = std::fabs(std::log10(std::fabs(max - min)) - std::log10(larger));
  if (defGreater(t, 4.0f) && max_ == min_) {
    // A range this narrow for its magnitude is widened just enough for the label digits to
    // tell the ticks apart, keeping the data inside.
    float centre = (min + max) / 2, h = 1e-4f * larger;
    min = centre - h, max = centre + h;
  }
  min_ = min, max_ = max;
  DefineTicks();
}

void PlotAxis::DefineTicks() {
  TickCore core = tickCore(min_, max_);
  ticks_.low = min_, ticks_.high = max_, ticks_.range = max_ - min_;
  ticks_.first = core.p.first, ticks_.last = core.p.last, ticks_.step = core.p.step;
  ticks_.ticks = core.p.ticks, ticks_.decimals = core.p.decimals, ticks_.pointPos = core.p.pointPos;
  ticks_.exponent = exponent_ = core.exponent;
  first_ = core.p.first, step_ = core.p.step;
  hasExponent_ = exponent_ != 0;
  // Ten to the power of minus the exponent. The fields of ticks_ stay in the scaled units, while
  // first_ and step_ return to data units: with exponent 4 a step of 1 becomes 10000.
  factor_ = static_cast<float>(std::exp(exponent_ * -2.30258509299));
  if (hasExponent_) first_ /= factor_, step_ /= factor_;
  // Halving the step puts a minor tick between labelled ones, so odd indices are the minor ticks.
  if (alternate_) step_ *= 0.5f;
  ticksDefined_ = true;
}

void PlotAxis::Calc(MvDC& dc) {
  DefineTicks();
  // This must precede ComputeTickDimensions, which takes the sign of the tick length from the
  // orientation.
  DetermineOrientation();
  ComputeScaleFactor();
  ComputeTickDimensions(dc);
}

void PlotAxis::ComputeScaleFactor() {
  // The span is signed. From p1_.y = 300 to p2_.y = 100 with limits 0 to 50 the scale is -4, so
  // larger values move up the screen.
  float span = static_cast<float>(vertical_ ? p2_.y - p1_.y : p2_.x - p1_.x);
  scale_ = span / (max_ - min_);
}

void PlotAxis::DetermineOrientation() {
  // 1 puts labels left of the axis, 2 right, 3 above and 4 below. With side_ set they lie to the
  // right of someone walking from p1_ to p2_, otherwise to the left.
  if (vertical_) orientation_ = (side_ ? p1_.y > p2_.y : p1_.y < p2_.y) ? 2 : 1;
  else orientation_ = (side_ ? p1_.x < p2_.x : p1_.x > p2_.x) ? 4 : 3;
}

void PlotAxis::ComputeTickDimensions(MvDC& dc) {
  int len = GetTickLength(dc);
  tickLength_ = (orientation_ == 1 || orientation_ == 3) ? -len : len;
}

int PlotAxis::ScaleCoord(float v) const {
  double offset = (static_cast<double>(v) - min_) * scale_;
  float t = static_cast<float>(Origin()) + (v - min_) * scale_;
  // Written as a negation so that NaN also ends at the low clamp instead of reaching Round.
  if (!(t > -536870912.0f)) return kPixelClampLow;
  if (t >= 536870912.0f) return kPixelClampHigh;
  return Origin() + Round(offset);
}

int PlotAxis::ScaleCoordNoLimit(float v) const {
  return Origin() + Round((static_cast<double>(v) - min_) * scale_);
}

float PlotAxis::UnscaleCoord(int pixel) const {
  if (scale_ == 0) return min_;
  return static_cast<float>(pixel - Origin()) / scale_ + min_;
}

namespace {
int textHeight(MvDC& dc, Font* font, const char* text) {
  if (!font) return 0;
  font->Use(dc);
  int h = GetTextHt(dc, text);
  font->Return(dc);
  return h;
}
int textWidth(MvDC& dc, Font* font, const char* text) {
  if (!font) return 0;
  font->Use(dc);
  int w = GetTextWd(dc, text);
  font->Return(dc);
  return w;
}
}  // namespace

int PlotAxis::GetLabelHeight(MvDC& dc) { return textHeight(dc, labelFont_, label_) * 3 / 2; }
int PlotAxis::GetLabelWidth(MvDC& dc) { return textWidth(dc, labelFont_, label_) * 7 / 5; }
int PlotAxis::GetTickLabelHeight(MvDC& dc) { return textHeight(dc, tickFont_, "0") * 3 / 2; }
// Half the height of a digit, rounded down: 13 pixels give 6. Without a tick font the length is 0.
int PlotAxis::GetTickLength(MvDC& dc) {
  return static_cast<int>(static_cast<unsigned>(textHeight(dc, tickFont_, "0")) >> 1);
}

void PlotAxis::UpdateFontSizes(MvDC& dc) {
  for (Font* font : {tickFont_, labelFont_})
    if (font && font->GetHandle()) {
      font->Use(dc);
      font->Return(dc);
    }
}

int PlotAxis::GetTickLabelWidth(MvDC& dc) {
  int widest = 0;
  for (int i = 0; i <= LastTickIndex(); ++i) {
    float value = first_ + static_cast<float>(i) * step_;
    // Skips the ticks that TickLabelsDraw leaves without text, so that they cannot widen the
    // result.
    if (!TickVisible(value) || (alternate_ && i % 2)) continue;
    widest = std::max(widest, textWidth(dc, tickFont_, TickString(value)));
  }
  return widest * 7 / 5;
}

int PlotAxis::TickPixel(float value) const { return Round((static_cast<double>(value) - min_) * scale_) + Origin(); }

int PlotAxis::LastTickIndex() const {
  if (!(step_ > 0)) return -1;
  // The extra index makes up for a quotient truncated just under a whole number; callers drop
  // ticks beyond max_ themselves. The -1 above makes their loops run zero times.
  return std::min(static_cast<int>((max_ - first_) / step_) + 1, 10000);
}

bool PlotAxis::TickVisible(float value) const { return !defLess(value, min_) && !defGreater(value, max_); }

const char* PlotAxis::TickString(float value) const {
  int decimals = ticks_.decimals;
  if (hasExponent_) {
    value *= factor_;
    if (exponent_ > 3) decimals = 3;
  }
  float step = hasExponent_ ? step_ * factor_ : step_;
  tickText[0] = 0;
  if (labelMode_ == 1 && tickNames_) {
    LONG i = Round(value);
    char* name = (i >= 0 && static_cast<ULONG>(i) <= tickNames_->Size()) ? tickNames_->Ref(static_cast<ULONG>(i)) : nullptr;
    if (name && value - step <= static_cast<float>(i) && static_cast<float>(i) <= value + step)
      std::snprintf(tickText, sizeof tickText, "%s", name);
  } else if (integerLabels_) {
    LONG i = Round(value);
    // A tick more than one step from its nearest whole number keeps the empty text: with step 0.2,
    // the value 0.4 gets no label. Named ticks follow the same rule.
    if (std::fabs(static_cast<float>(i) - value) <= step) std::snprintf(tickText, sizeof tickText, "%d", static_cast<int>(i));
  } else {
    char format[16];
    // Builds the format first, so 2 decimals give "%.2f".
    std::snprintf(format, sizeof format, "%%.%uf", static_cast<unsigned>(decimals));
    std::snprintf(tickText, sizeof tickText, format, static_cast<double>(value));
  }
  return tickText;
}

void PlotAxis::AxisLabelText(char* out, size_t size) const {
  if (hasExponent_)
    std::snprintf(out, size, "%s (E %s%02d)", label_, exponent_ < 0 ? "-" : "+", std::abs(exponent_));
  else
    std::snprintf(out, size, "%s", label_);
}

// The axis line itself is not part of this; AxisLineDraw has to be called for it.
void PlotAxis::Draw(MvDC& dc) {
  TicksDraw(dc, 0);
  TickLabelsDraw(dc);
  AxisLabelDraw(dc);
  GridDraw(dc, 0);
  OriginDraw(dc);
}

void PlotAxis::AxisLineDraw(MvDC& dc) {
  if (!axisPen_) return;
  axisPen_->Use(dc);
  Line(dc, p1_, p2_);
  axisPen_->Return(dc);
}

void PlotAxis::TicksDraw(MvDC& dc, int skipRepeats) {
  if (!ticksOn_ || !tickPen_) return;
  tickPen_->Use(dc);
  float& last = lastTick_[vertical_ ? 1 : 0];
  for (int i = 0; i <= LastTickIndex(); ++i) {
    float value = first_ + static_cast<float>(i) * step_;
    if (defGreater(value, max_)) break;
    if (defLess(value, min_)) continue;
    // lastTick_ holds the last value drawn, one entry per direction. After 40, a pass with
    // skipRepeats draws only ticks above 40.
    if (skipRepeats && !defGreater(value, last)) continue;
    int pixel = TickPixel(value);
    if (pixel < start_ || pixel > end_) continue;
    int len = tickLength_;
    // Minor ticks get half the length and one pixel more, away from the axis: 6 becomes 4 and -6
    // becomes -4.
    if (alternate_ && i % 2) len = len / 2 + (len > 0 ? 1 : -1);
    if (vertical_) Line(dc, _IPT{p1_.x, pixel}, _IPT{p1_.x + len, pixel});
    else Line(dc, _IPT{pixel, p1_.y}, _IPT{pixel, p1_.y + len});
    last = value;
  }
  tickPen_->Return(dc);
}

void PlotAxis::TickLabelsDraw(MvDC& dc) {
  if (!ticksOn_ || !tickFont_) return;
  tickFont_->Use(dc);
  HDC h = dc.GetHDC();
  int half = GetTextHt(dc, "0") / 2;
  int lastIndex = step_ > 0 ? Round((max_ - first_) / step_) : 0;
  for (int i = 0; i <= LastTickIndex(); ++i) {
    float value = first_ + static_cast<float>(i) * step_;
    if (defGreater(value, max_)) break;
    if (defLess(value, min_) || (alternate_ && i % 2)) continue;
    const char* text = TickString(value);
    int pixel = TickPixel(value), x, y;
    UINT align;
    if (vertical_) {
      x = p1_.x + tickLength_, y = pixel - half;
      align = orientation_ == 1 ? TA_RIGHT : TA_LEFT;
      if (endIndent_ && i == 0 && p1_.y < y + half) y -= half;
      if (endIndent_ && i == lastIndex && y - half < p2_.y) y += half;
    } else {
      x = pixel, y = p1_.y + tickLength_;
      align = TA_CENTER;
      int w = GetTextWd(dc, text) / 2;
      bool rising = p1_.x < p2_.x;
      // A first label hanging over the axis start is moved inside: with p1_.x = 50, a half width
      // of 20 and x = 55, it is centred at 70 instead.
      if (endIndent_ && i == 0 && (rising ? p1_.x >= x - w : p1_.x <= x + w)) x = rising ? p1_.x + w : p1_.x - w;
      if (endIndent_ && i == lastIndex && (rising ? x + w >= p2_.x : x - w <= p2_.x)) x = rising ? p2_.x - w : p2_.x + w;
      if (orientation_ == 3) align |= TA_BOTTOM;
    }
    UINT old = SetTextAlign(h, align);
    TextOutA(h, x, y, text, static_cast<int>(std::strlen(text)));
    SetTextAlign(h, old);
  }
  tickFont_->Return(dc);
}

void PlotAxis::AxisLabelDraw(MvDC& dc) {
  if (!axisLabelOn_ || !labelFont_) return;
  char text[160];
  AxisLabelText(text, sizeof text);
  // The room is measured before the label font is selected, because measuring tick labels selects
  // and returns the tick font on the same dc.
  int room = 0;
  if (reserveTickRoom_ || ticksOn_)
    room = std::abs(tickLength_) + (vertical_ ? GetTickLabelWidth(dc) : GetTickLabelHeight(dc));
  int x0 = std::min(p1_.x, p2_.x), y0 = std::min(p1_.y, p2_.y), x = x0, y = y0;
  UINT align = TA_BOTTOM | TA_CENTER, escapement = 0;
  switch (orientation_) {
    case 1: x = x0 - room, y = y0 + length_ / 2, escapement = 900; break;
    case 2: x = x0 + room, y = y0 + length_ / 2, escapement = 2700; break;
    case 3: x = x0 + length_ / 2, y = y0 - room; break;
    default: x = x0 + length_ / 2, y = y0 + room, align = TA_TOP | TA_CENTER; break;
  }
  labelFont_->Rotate(escapement);
  labelFont_->Use(dc);
  HDC h = dc.GetHDC();
  if (orientation_ == 1 && labelFont_->GetLogFont().lfCharSet == 255) {
    int w = GetTextWd(dc, text), ht = GetTextHt(dc, text);
    x += w / 2, y += ht / 2 - w / 4;
  }
  UINT old = SetTextAlign(h, align);
  TextOutA(h, x, y, text, static_cast<int>(std::strlen(text)));
  SetTextAlign(h, old);
  labelFont_->Return(dc);
  // The font may be shared with other users, and the label is measured unrotated, so the rotation
  // is undone.
  labelFont_->Rotate(0);
}

void PlotAxis::GridDraw(MvDC& dc, int skipRepeats) {
  if (!gridOn_ || !(step_ > 0)) return;
  int last = static_cast<int>((max_ - first_) / step_);
  for (int i = 0; i <= std::min(last, 10000); ++i) DrawDottedLine(dc, static_cast<UINT>(i), 0, skipRepeats);
}

void PlotAxis::DrawDottedLine(MvDC& dc, UINT tick, int force, int skipRepeats) {
  float value = first_ + static_cast<float>(tick) * step_;
  float& last = lastGrid_[vertical_ ? 1 : 0];
  if (skipRepeats && !defGreater(value, last)) return;
  int pixel = TickPixel(value);
  if (pixel < start_ || pixel > end_ || (!force && (pixel == start_ || pixel == end_))) return;
  int from = std::min(gridFrom_, gridTo_), to = std::max(gridFrom_, gridTo_);
  // Shifts the dots along the line by phase: with from = 100, phase 0 begins at 99, which is
  // skipped, and draws from 103, while phase 1 draws from 102.
  int begin = vertical_ ? from + gridPhase_ + (gridPhase_ % 2 ? 1 : -1) : from;
  HDC h = dc.GetHDC();
  for (int p = begin; p <= to; p += 4) {
    if (p < from) continue;
    if (vertical_) SetPixel(h, p, pixel, gridColour_);
    else SetPixel(h, pixel, p, gridColour_);
  }
  last = value;
}

void PlotAxis::DrawExtentLine(MvDC& dc, UINT tick, int force) {
  // Tick 0xFFFF stands for the value zero, which need not fall on a tick.
  float value = tick == 0xFFFF ? 0.0f : first_ + static_cast<float>(tick) * step_;
  int pixel = TickPixel(value);
  if (pixel < start_ || pixel > end_ || (!force && (pixel == start_ || pixel == end_))) return;
  originPen_.Use(dc);
  if (vertical_) Line(dc, _IPT{gridFrom_, pixel}, _IPT{gridTo_, pixel});
  else Line(dc, _IPT{pixel, gridFrom_}, _IPT{pixel, gridTo_});
  originPen_.Return(dc);
}

void PlotAxis::OriginDraw(MvDC& dc) {
  if (originOn_ && min_ < 0 && 0 < max_) DrawExtentLine(dc, 0xFFFF, 1);
}

float PlotAxis::ValueWidth(int pixels) const { return std::fabs(UnscaleCoord(pixels) - UnscaleCoord(0)); }

void PlotAxis::ShiftLimits(int pixels) {
  // The sign follows the scale: at -4 pixels per unit, a shift of 20 pixels moves both limits by
  // -5.
  float d = UnscaleCoord(pixels) - UnscaleCoord(0);
  SetLimits(min_ + d, max_ + d);
}

void PlotAxis::OffsetScale(float centre) {
  float h = (max_ - min_) / 2;
  SetLimits(centre - h, centre + h);
}

float PlotAxis::ComputeShift(int a, int b) {
  return std::pow(10.0f, static_cast<float>(b == -1 ? a : a + b - 1));
}

void PlotAxis::AdjustExtendLimits() {
  // Both sides use the width measured before either limit changes. The flags are cleared below, so
  // a second call adds nothing.
  float w = ValueWidth(20);
  if (extendMax_) max_ += w;
  if (extendMin_) min_ -= w;
  if (extendMax_ || extendMin_) ComputeScaleFactor();
  extendMax_ = extendMin_ = false;
}

bool PlotAxis::WillRescale(float v) const {
  if (rescale_ == kRescaleExpand) return !defGreater(v, min_) || !defLess(v, max_);
  if (rescale_ == kRescaleScroll) return !defLess(v, max_ - ValueWidth(20));
  return false;
}

bool PlotAxis::Rescale(float v) {
  if (length_ == 0) return false;
  float lo = min_, hi = max_;
  if (rescale_ == kRescaleExpand) {
    float low = vertical_ ? ValueWidth(static_cast<int>(lowMargin_)) : 0;
    float high = vertical_ ? ValueWidth(static_cast<int>(highMargin_)) : 0;
    float pixel = (max_ - min_) / static_cast<float>(length_);
    lo = std::min(lo, v), hi = std::max(hi, v);
    float range = hi - lo;
    // The end that v touches or passes gets the margin. For 0 to 100 over 200 horizontal pixels, v
    // = 120 and margin_ = 10, the range grows to 120 and hi ends at 132.
    if (min_ + pixel >= v - low) lo -= range * margin_ / 100 + low;
    else if (max_ - pixel <= v + high) hi += range * margin_ / 100 + high;
  } else if (rescale_ == kRescaleScroll) {
    float w = ValueWidth(20);
    float move = std::max(ValueWidth(static_cast<int>(scrollFraction_ * static_cast<float>(length_))), ValueWidth(1));
    // Moves both limits together until v is more than 20 pixels below the top. For 0 to 100 over
    // 200 pixels with fraction 0.25, v = 95 leads to 25 to 125.
    for (int k = 0; k < 100000 && move > 0 && !defLess(v, hi - w); ++k) lo += move, hi += move;
  } else {
    return false;
  }
  if (lo == min_ && hi == max_) return false;
  // scale_ still belongs to the old limits after this, so a caller that gets true has to run Calc
  // before drawing.
  SetLimits(lo, hi);
  return true;
}
