#pragma once
// The tick scale of a plot axis: for two limits it chooses a round step over a range of tick
// counts, takes a power of ten out of large or small limits, aligns the first tick on the limits'
// decimal digit strings and finds the decimals the labels need.
#include "ondrel/ondrel_api.h"
#include "platform/kernel/types.h"

namespace ondrel {

class ONDREL_API TickScale {
 public:
  TickScale(ULONG fewest = 4, ULONG most = 6) : fewest_(fewest), most_(most) {}

  // Limits that are not finite, or a working range that is empty, leave no ticks (count 0,
  // step 0).
  void Compute(double low, double high, bool wholeSteps, ULONG flag);

  // 1, 2, 4, 5 or 10 times the power of ten of x; with whole steps never below 1.
  static double NiceStep(double x, bool wholeSteps);
  // The nice step for ticks ticks over range and its error |(ticks - 1) step - range| / range.
  static double StepFor(double range, ULONG ticks, bool wholeSteps, double* error);
  // 0 for a step of 1 or more, else the digits after the point that the step needs.
  static ULONG DecimalsFor(double step);

  void SetTickCounts(ULONG fewest, ULONG most) { fewest_ = fewest, most_ = most; }
  ULONG GetFewestTicks() const { return fewest_; }
  ULONG GetMostTicks() const { return most_; }

  double GetMinimum() const { return minimum_; }
  double GetMaximum() const { return maximum_; }
  double GetFirstTick() const { return first_; }
  double GetLastTick() const { return last_; }
  double GetStep() const { return step_; }
  LONG GetCount() const { return count_; }
  LONG GetExponent() const { return exponent_; }
  ULONG GetFlag() const { return flag_; }
  bool IsWholeSteps() const { return wholeSteps_; }
  double GetRange() const { return range_; }
  LONG GetLabelPosition() const { return labelPosition_; }
  ULONG GetDecimals() const { return decimals_; }

 private:
  // Step, count and decimals for the working range.
  void chooseStep();
  // First and last tick, count and label position on the working range.
  void align();
  void placeOn(double m0, double m1);

  double minimum_ = 0, maximum_ = 0;
  double first_ = 0, last_ = 0, step_ = 0;
  LONG count_ = 0;
  LONG exponent_ = 0;
  ULONG flag_ = 0;
  bool wholeSteps_ = false;
  ULONG fewest_, most_;
  double range_ = 0;
  LONG labelPosition_ = 0;
  ULONG decimals_ = 0;
};

}  // namespace ondrel
