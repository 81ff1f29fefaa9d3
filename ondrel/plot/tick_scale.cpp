#include "ondrel/plot/tick_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "ondrel/plot/digit_strings.h"

namespace ondrel {
namespace {

constexpr double kNoError = 9.999999680285692e37;
// A tick walk over limits far finer than its step, or a carry that never settles, stops here.
constexpr int kWalkLimit = 10000;

int decade(double x) { return x == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(x)))); }

std::size_t pointAt(const std::string& s) {
  std::size_t p = s.find('.');
  return p == std::string::npos ? s.size() : p;
}

// The characters up to j; integer digits after j become 0 and the fraction goes.
std::string cutAt(const std::string& s, std::size_t j) {
  std::size_t point = pointAt(s);
  std::string t = s.substr(0, j + 1);
  if (j < point) t += std::string(point - j - 1, '0');
  return t;
}

double valueOf(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// One unit more at j, carried to the left over the point; a carry out of the first digit
// prepends one, which moves j on with it.
void raiseAt(std::string& s, std::size_t& j) {
  for (std::size_t i = j + 1; i-- > 0;) {
    if (s[i] == '.') continue;
    if (s[i] != '9') {
      ++s[i];
      return;
    }
    s[i] = '0';
  }
  s.insert(s.begin(), '1');
  ++j;
}

// One unit less at j; false (and the text unchanged) when it is 0 up to j.
bool lowerAt(std::string& s, std::size_t j) {
  std::string t = s;
  for (std::size_t i = j + 1; i-- > 0;) {
    if (t[i] == '.') continue;
    if (t[i] != '0') {
      --t[i];
      s = t;
      return true;
    }
    t[i] = '9';
  }
  return false;
}

int digitAt(const std::string& s, std::size_t j) {
  return j < s.size() && s[j] >= '0' && s[j] <= '9' ? s[j] - '0' : 0;
}

// The largest value c - k s that is not above low.
double stepDownTo(double c, double low, double s) {
  if (c > low) c -= std::ceil((c - low) / s) * s;
  for (int k = 0; k < 4 && c > low; ++k) c -= s;
  return c;
}

}  // namespace

double TickScale::NiceStep(double x, bool wholeSteps) {
  double r = std::pow(10.0, decade(x));
  double m = x / r, step;
  if (m < 1.5) step = r;
  else if (m < 3) step = 2 * r;
  else if (m < 4.5) step = 4 * r;
  else if (m < 7.5) step = 5 * r;
  else step = 10 * r;
  return wholeSteps && step < 1 ? 1 : step;
}

double TickScale::StepFor(double range, ULONG ticks, bool wholeSteps, double* error) {
  double intervals = static_cast<double>(ticks) - 1;
  double step = NiceStep(range / intervals, wholeSteps);
  if (error) *error = std::fabs(intervals * step - range) / range;
  return step;
}

ULONG TickScale::DecimalsFor(double step) {
  double l = std::log10(step);
  if (!(l < 0)) return 0;
  double whole = std::trunc(std::fabs(l));
  return static_cast<ULONG>(whole) + (std::fabs(l) != whole ? 1 : 0);
}

void TickScale::chooseStep() {
  double best = kNoError;
  step_ = 0;
  count_ = 0;
  for (ULONG k = std::max<ULONG>(fewest_, 2); k <= most_; ++k) {
    double e;
    double s = StepFor(range_, k, wholeSteps_, &e);
    if (e < best && s > 0 && std::isfinite(s)) best = e, step_ = s, count_ = static_cast<LONG>(k);
  }
  decimals_ = step_ > 0 ? DecimalsFor(step_) : 0;
}

void TickScale::align() {
  const double m0 = minimum_, m1 = maximum_, s = step_;
  char* da = ConstructDigitString(m0);
  char* db = ConstructDigitString(m1);
  NormalizeDigitStrings(da, db);
  const std::string a = da, b = db;
  const std::size_t v = static_cast<std::size_t>(GetDigitStringVariationStartPosition(da, db));
  delete[] da;
  delete[] db;

  std::string low = a, high = b;
  std::size_t pos = v, cutPos = v, highPos = v;
  int coverage = 0;
  for (int pass = 0; pass < 10 && coverage < 95; ++pass) {
    if (pass > 0) pos += pos + 1 < a.size() && a[pos + 1] == '.' ? 2 : 1;
    if (pos >= a.size()) continue;
    low = cutAt(a, pos);
    high = cutAt(b, pos);
    cutPos = highPos = pos;
    for (int k = 0; k < kWalkLimit && valueOf(low) > m0 && lowerAt(low, pos); ++k) {}
    for (int k = 0; k < kWalkLimit && valueOf(high) < m1; ++k) raiseAt(high, highPos);
    double span = std::fabs(valueOf(high) - valueOf(low));
    double c = span > 0 ? range_ / span * 100 : 100;
    coverage = c < 1e9 ? static_cast<int>(c) : 1000000000;
  }

  // The candidates start from the low digits kept down to the first difference, each one unit
  // there above the last, and land on the step grid at or just below the cut low value.
  const double lowValue = valueOf(low);
  double first = lowValue;
  if (v < a.size()) {
    int hd = digitAt(high, v + (highPos - cutPos)), ld = digitAt(a, v);
    int candidates = hd - ld + 1 + (hd < ld ? 10 : 0);
    std::string anchor = cutAt(a, v);
    std::size_t j = v;
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < candidates; ++i) {
      if (i > 0) raiseAt(anchor, j);
      double c = stepDownTo(valueOf(anchor), lowValue, s);
      if (m0 > 0 && c < 0) c = 0;
      if (std::fabs(c - lowValue) < best) best = std::fabs(c - lowValue), first = c;
    }
  }
  first_ = first;
  last_ = first + (count_ - 1) * s;
  for (int k = 0; k < kWalkLimit && m1 > last_ + s; ++k) ++count_, last_ += s;
  for (int k = 0; k < kWalkLimit && m0 >= first_ + s; ++k) --count_, first_ += s;
  std::size_t point = pointAt(low);
  labelPosition_ = static_cast<LONG>(point < cutPos ? v + 1 : point);
}

void TickScale::placeOn(double m0, double m1) {
  minimum_ = m0;
  maximum_ = m1;
  range_ = m1 - m0;
  first_ = last_ = m0;
  step_ = 0;
  count_ = 0;
  decimals_ = 0;
  labelPosition_ = 0;
  if (!(range_ > 0) || !std::isfinite(range_)) return;
  chooseStep();
  if (step_ > 0) align();
}

void TickScale::Compute(double low, double high, bool wholeSteps, ULONG flag) {
  flag_ = flag;
  wholeSteps_ = wholeSteps;
  exponent_ = 0;
  if (!std::isfinite(low) || !std::isfinite(high)) {
    placeOn(0, 0);
    minimum_ = low, maximum_ = high;
    return;
  }
  int pa = decade(low), pb = decade(high);
  if (!wholeSteps && std::abs(std::max(pa, pb)) > 3) {
    exponent_ = pa;
    double f = std::pow(10.0, pa);
    low /= f;
    high /= f;
  }
  if (low < 0 && high <= 0) {
    placeOn(std::fabs(high), std::fabs(low));
    double oldFirst = first_, oldLast = last_;
    first_ = -oldLast;
    last_ = oldFirst;
    for (int k = 0; k < kWalkLimit && step_ > 0 && first_ > low; ++k) first_ -= step_;
  } else if (low < 0) {
    placeOn(std::fabs(low), high - low + std::fabs(low));
    first_ = -first_ - step_;
    last_ = first_ + (count_ - 1) * step_;
  } else {
    placeOn(low, high);
  }
  minimum_ = low;
  maximum_ = high;
  if (wholeSteps && high - low <= 1) {
    first_ = std::floor(low);
    last_ = std::floor(high);
    while (last_ < high) last_ += 1;
    step_ = 1;
    count_ = static_cast<LONG>(high - low + 1);
    decimals_ = 0;
  }
}

}  // namespace ondrel
