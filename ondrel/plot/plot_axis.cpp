/*
 * Holds an axis's state and converts between data values and pixels. SetEndPoints gives the pixel
 * ends and SetLimits the data range; ComputeScale combines them into the scale that ScaleCoord and
 * UnscaleCoord use, so it must run again whenever either changes. SetLimits also computes a
 * vertical axis's ticks, with the step-halving flag as it stands then, so SetFlags belongs before
 * it. Pens and fonts are kept as owned copies, label and tick names as counted references.
 */
#include "ondrel/plot/plot_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ondrel/drawing/mv_drawing_objects.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/distributions.h"

namespace ondrel {
namespace {

constexpr double kTolerance = 1.1920928955078125e-6;

// The allowance grows with the larger magnitude: 1000000 and 1000001 count as equal, since it is
// about 1.19 there. Against 0 it is a small fraction of the other value itself, so only 0 is
// nearly equal to 0.
double tolerance(double a, double b) { return std::max(std::fabs(a), std::fabs(b)) * kTolerance; }

template <class T>
void replaceCopy(T*& held, const T* given) {
  // The copy is made before the old one is deleted, so given may be the held description itself.
  T* copy = given ? new T(*given) : nullptr;
  delete held;
  held = copy;
}

}  // namespace

bool IsNearlyEqual(double a, double b) {
  double t = tolerance(a, b);
  return b - t <= a && a <= b + t;
}
bool IsDefinitelyLess(double a, double b) { return a < b - tolerance(a, b); }
bool IsDefinitelyGreater(double a, double b) { return a > b + tolerance(a, b); }
bool IsLessOrNearlyEqual(double a, double b) { return a <= b + tolerance(a, b); }

PlotAxis::PlotAxis(bool vertical) : vertical_(vertical) { SetLabel(""); }

PlotAxis::~PlotAxis() {
  if (label_) label_->Release();
  if (tickNames_) tickNames_->Release();
  delete axisPen_;
  delete gridPen_;
  delete zeroPen_;
  delete tickFont_;
  delete labelFont_;
}

void PlotAxis::SetLabel(const char* text) {
  if (label_) label_->Release();
  label_ = new MvName(text ? text : "", 0);
  label_->AddRef();
}

const char* PlotAxis::GetLabel() const {
  const char* t = label_ ? label_->Text() : nullptr;
  return t ? t : "";
}

void PlotAxis::SetXAxisTickNames(MvNames* names) {
  // Taking the new reference first keeps the list alive when the same one is set again.
  if (names) names->AddRef();
  if (tickNames_) tickNames_->Release();
  tickNames_ = names;
}

void PlotAxis::SetFlags(ULONG flags) {
  flags_ = flags;
  halveStep_ = (flags & kHalveStep) != 0;
  // kHalveStep switches bit6_ on as well, so after SetFlags(0x80) HasFlag(kBit6) answers true
  // though GetFlags shows 0x80 alone.
  bit6_ = (flags & (kBit6 | kHalveStep)) != 0;
  widestToo_ = (flags & kWidestToo) != 0;
  widest_ = (flags & (kWidest | kWidestToo)) != 0;
  axisLabel_ = (flags & kAxisLabel) != 0;
  tickSideSwitch_ = (flags & kTickSide) != 0;
  grid_ = (flags & kGrid) != 0;
  zeroLine_ = (flags & kZeroLine) != 0;
  // When several are set, 0x2 wins over 0x4 and 0x4 over 0x1; with none of them the previous mode
  // stays.
  if (flags & 0x2) tickMode_ = 3;
  else if (flags & 0x4) tickMode_ = 2;
  else if (flags & 0x1) tickMode_ = 1;
}

bool PlotAxis::HasFlag(ULONG bit) const {
  switch (bit) {
    case kBit6: return bit6_;
    case kHalveStep: return halveStep_;
    case kWidest: return widest_;
    case kWidestToo: return widestToo_;
    case kAxisLabel: return axisLabel_;
    case kTickSide: return tickSideSwitch_;
    case kGrid: return grid_;
    case kZeroLine: return zeroLine_;
    default: return (flags_ & bit) != 0;
  }
}

void PlotAxis::SetAxisPen(const LOGPEN* pen) { replaceCopy(axisPen_, pen); }
void PlotAxis::SetGridPen(const LOGPEN* pen) { replaceCopy(gridPen_, pen); }
void PlotAxis::SetTickLabelFont(const LOGFONTA* font) { replaceCopy(tickFont_, font); }

void PlotAxis::SetLabelFont(const LOGFONTA* font) {
  replaceCopy(labelFont_, font);
  if (labelFont_ && vertical_) labelFont_->lfEscapement = 900;
}

void PlotAxis::SetEndPoints(const MvPoint& first, const MvPoint& second) {
  first_ = first;
  second_ = second;
  // The ordered pair serves bounds checks, while first_ and second_ keep their direction, since
  // first_ is where low_ is drawn. A vertical axis from y 300 to y 20 gets 20, 300 and length 280.
  lowest_ = std::min(along(first), along(second));
  highest_ = std::max(along(first), along(second));
  length_ = highest_ - lowest_;
}

void PlotAxis::GetAxisEndpoints(MvPoint& first, MvPoint& second) const {
  first = first_;
  second = second_;
}

void PlotAxis::GetPixelRange(int& lowest, int& highest, int& length) const {
  lowest = lowest_, highest = highest_, length = length_;
}

// Equal ends are spread so that ComputeScale has a range to divide by: 0 and 0 become -0.1 and
// 0.1, 100 and 100 become 95 and 105. A horizontal axis gets its ticks later, in Draw.
void PlotAxis::SetLimits(double a, double b, double margin) {
  if (IsNearlyEqual(a, 0) && IsNearlyEqual(b, 0)) {
    a = -0.1, b = 0.1;
  } else if (IsNearlyEqual(a, b)) {
    a -= std::fabs(a / 20), b += std::fabs(b / 20);
  }
  double m = std::max(std::fabs(a), std::fabs(b));
  if (IsDefinitelyGreater(std::fabs(std::log10(std::fabs(b - a)) - std::log10(m)), 8) && high_ == low_) {
    double c = (a + b) / 2;
    high_ = c + 1e8 * m;
    low_ = c - 1e8 * m;
  } else {
    high_ = b;
    low_ = a;
    margin_ = margin;
  }
  if (vertical_) ComputeVerticalTicks();
}

void PlotAxis::GetLimits(double& low, double& high, bool base) const {
  low = base ? baseLow_ : low_;
  high = base ? baseHigh_ : high_;
}

void PlotAxis::ComputeScale(MvDC& dc) {
  if (vertical_) {
    bool up = tickSideSwitch_ ? second_.y < first_.y : first_.y < second_.y;
    tickSide_ = up ? 2 : 1;
  } else {
    bool right = tickSideSwitch_ ? first_.x < second_.x : second_.x < first_.x;
    tickSide_ = right ? 4 : 3;
  }
  // Pixels per data unit, negative when the axis runs against the pixel direction: y 300 to 20
  // over limits 0 to 140 gives -2, so ScaleCoord(10) is 280.
  scale_ = (along(second_) - along(first_)) / (high_ - low_);
  int length = GetTickLength(dc);
  // The sign carries the direction: sides 2 and 4 point right and down, 1 and 3 left and up, so
  // the drawing code just adds tickLength_ to the axis position.
  tickLength_ = tickSide_ == 2 || tickSide_ == 4 ? length : -length;
}

LONG PlotAxis::ScaleCoord(double value) const {
  double t = (value - low_) * scale_;
  double o = along(first_);
  // Tested before the conversion, as a double far outside LONG's range has no defined integer
  // value.
  if (o + t <= -536870912.0) return kLowClamp;
  if (o + t >= 536870911.0) return kHighClamp;
  return static_cast<LONG>(o) + Round(t);
}

double PlotAxis::UnscaleCoord(int pixel) const {
  // The scale is 0 before the first ComputeScale and when both ends share a pixel, which would
  // make the division below meaningless.
  if (IsNearlyEqual(scale_, 0)) return low_;
  return (pixel - along(first_)) / scale_ + low_;
}

int PlotAxis::textHeight(MvDC& dc, const LOGFONTA* font, const char* text) const {
  MvFont made;
  CFont* previous = nullptr;
  if (font) {
    made.CreateFontIndirect(font);
    previous = dc.SelectObject(&made);
  }
  int h = dc.GetTextExtent(text).cy;
  if (font) dc.SelectObject(previous);
  return h;
}

int PlotAxis::GetTickLength(MvDC& dc) const { return textHeight(dc, tickFont_, "0") / 2; }
int PlotAxis::GetTickLabelHeight(MvDC& dc) const { return textHeight(dc, tickFont_, "A"); }
int PlotAxis::GetLabelHeight(MvDC& dc) const {
  return static_cast<int>(textHeight(dc, labelFont_, "A") * 1.3);
}

void PlotAxis::GetWholePositionRange(int& first, int& last) const {
  // Limits a host or a zoom gave may lie past any position: such ends are held inside the int range.
  constexpr double kFarthest = 1 << 30;
  // Clamping lets NaN through, hence the two tests that follow. The bound of 2^30 leaves room for
  // the later step of one past either end.
  double u = std::clamp(low_ + margin_, -kFarthest, kFarthest), w = std::clamp(high_ - margin_, -kFarthest, kFarthest);
  if (std::isnan(u)) u = 0;
  if (std::isnan(w)) w = 0;
  first = static_cast<int>(std::ceil(u));
  // A whole end takes in the neighbour beyond it: 0.5 to 10.5 gives 1 to 10, but 1 to 10 gives 0
  // to 11.
  if (IsNearlyEqual(u, std::floor(u))) --first;
  last = static_cast<int>(std::floor(w));
  if (IsNearlyEqual(w, std::ceil(w))) ++last;
}

void PlotAxis::GetVerticalTicks(double& first, double& step, LONG& decimals) const {
  first = vFirst_, step = vStep_, decimals = vDecimals_;
}

void PlotAxis::GetHorizontalTicks(double& first, double& last, double& step, LONG& decimals) const {
  first = hFirst_, last = hLast_, step = hStep_, decimals = hDecimals_;
}

void PlotAxis::GetVerticalExponent(bool& present, LONG& exponent, double& factor) const {
  present = vExpPresent_, exponent = vExponent_, factor = vFactor_;
}

void PlotAxis::GetHorizontalExponent(bool& present, LONG& exponent, double& factor) const {
  present = hExpPresent_, exponent = hExponent_, factor = hFactor_;
}

void PlotAxis::Report(const char* text) const {
  char line[kReportChars + 1];
  std::snprintf(line, sizeof line, "%s Vert:%i X1:%i X2:%i Y1:%i Y2:%i AxMin:%.2f AxMax:%.2f Pad:%.2f MaxTicks:%u",
                text ? text : "", vertical_ ? 1 : 0, first_.x, second_.x, first_.y, second_.y, low_, high_,
                margin_, labelCount_);
  err_PostMessage(line);
}

ULONG PlotAxis::GetArchiveSize() const { return 6 + static_cast<ULONG>(std::strlen(GetLabel())); }

unsigned char* PlotAxis::Archive(unsigned char* buffer) const {
  ULONG size = GetArchiveSize();
  unsigned char* out = buffer ? buffer : static_cast<unsigned char*>(i_malloc(size, 0));
  if (!out) return nullptr;
  ULONG mode = static_cast<ULONG>(labelMode_);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(mode >> (8 * i));
  out[4] = 0;
  std::memcpy(out + 5, GetLabel(), size - 5);
  return out;
}

const unsigned char* PlotAxis::Restore(const unsigned char* position) {
  if (!position) return nullptr;
  ULONG mode = 0;
  for (int i = 0; i < 4; ++i) mode |= static_cast<ULONG>(position[i]) << (8 * i);
  labelMode_ = static_cast<LONG>(mode);
  const char* skipped = reinterpret_cast<const char*>(position + 4);
  // Passes over the zero byte Archive writes, read here as an empty string, to reach the label.
  const char* text = skipped + std::strlen(skipped) + 1;
  SetLabel("");
  if (*text) SetLabel(text);
  return reinterpret_cast<const unsigned char*>(text + std::strlen(text) + 1);
}

void PlotAxis::FreeArchive(unsigned char* block) {
  if (block) i_free(block);
}

}  // namespace ondrel
