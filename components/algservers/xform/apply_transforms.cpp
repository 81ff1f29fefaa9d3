/*
 * Runs the listed transforms of a record on a private copy of the rows and hands the result back
 * only when the whole list succeeded. Run first appends the anchor sample's row if Align needs it,
 * then passes each list entry to Method, which picks the step. A step checks its settings and
 * members, uses Sound to refuse missing cells where it cannot handle them, and then calls the
 * xform functions on w_. Failures travel back as false with the reason in error_, and end the run
 * at once.
 */
#include "components/algservers/xform/apply_transforms.h"

#include <cstdarg>
#include <cstdio>

#include "components/algservers/xform/transforms.h"
#include "shared/n_mark.h"
#include "shared/n_vector_float.h"

namespace {

using Eigen::Index;
using xform::kNoRow;

// One run of the list over a working copy; the anchor sample's row rides along as the last row
// while Align still has to find the anchors in it, so it sees the same earlier transforms.
class Pipeline {
 public:
  // The record, y, samples and error are held by reference and must outlive the object; only x is
  // copied.
  Pipeline(const TransformOptionsTR& record, const Eigen::MatrixXd& x, const Eigen::MatrixXd& y,
           const std::vector<ULONG>& samples, std::string& error)
      : record_(record), w_(x), y_(y), samples_(samples), rows_(x.rows()), error_(error) {}

  bool Run(TransformOutcome& outcome);
  Eigen::MatrixXd Rows() const { return w_.topRows(rows_); }

 private:
  bool Method(ULONG method);
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool FailRow(ULONG method, Index row, const char* what);
  bool Sound(ULONG method);
  // Turns the row index an xform function returns into success or failure: kNoRow means no row was
  // refused.
  bool Refused(ULONG method, Index row, const char* what) { return row == kNoRow || FailRow(method, row, what); }
  bool MemberValues(ULONG role, Index length, Eigen::RowVectorXd& out) const;
  bool MemberRow(ULONG role, Eigen::RowVectorXd& out) const { return MemberValues(role, w_.cols(), out); }
  bool MemberMask(ULONG role, std::vector<Index>& mask) const;
  bool Smoothing(ULONG method);
  bool Multiply();
  bool Subtract();
  bool Msc();
  bool Divide();
  bool Baseline();
  bool Whittaker();
  bool Align();
  bool NeedsAnchorRow() const;

  const TransformOptionsTR& record_;
  Eigen::MatrixXd w_;
  const Eigen::MatrixXd& y_;
  const std::vector<ULONG>& samples_;
  // Count of real samples; w_ has one row more while the anchor row is attached, and that row's
  // index is rows_.
  const Index rows_;
  std::string& error_;
  bool anchorRow_ = false;
  // False means w_ is known to hold no missing cell, which spares Sound a scan. Steps that can
  // create missing cells must update it.
  bool mayMiss_ = false;
  TransformOutcome out_;
};

const char* Name(ULONG method) { return TransformOptionsTR::MethodName(method); }

// The result is always false, so a step can return the call directly. Text beyond 255 characters
// is cut off.
bool Pipeline::Fail(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  error_ = text;
  return false;
}

bool Pipeline::FailRow(ULONG method, Index row, const char* what) {
  if (row >= rows_) return Fail("%s: the anchor sample %u %s.", Name(method), record_.GetAlignSmp(), what);
  // With samples 4 and 9, row 1 is reported as sample 9; with an empty list it is reported as
  // sample 2.
  const ULONG sample = size_t(row) < samples_.size() ? samples_[size_t(row)] : ULONG(row + 1);
  return Fail("%s: sample %u %s.", Name(method), sample, what);
}

// Methods other than log10, multiply and subtract cannot work through a missing cell.
bool Pipeline::Sound(ULONG method) {
  // The scan covers the anchor row too, so a missing cell there also stops the step.
  return !mayMiss_ || Refused(method, xform::FirstRowWithMissing(w_), "holds a missing value");
}

// A member vector of a given length, read from a one-row record of either orientation.
bool Pipeline::MemberValues(ULONG role, Index length, Eigen::RowVectorXd& out) const {
  auto* v = static_cast<NVectorFloat*>(record_.MemberRef(role));
  if (!v || v->GetType() != kTypeNVectorFloat) return false;
  const ULONG dims = v->NumDimensions();
  const ULONG a = v->DimensionSize(0), b = dims == 2 ? v->DimensionSize(1) : 1;
  // For a length of 5, the shapes (5), (1, 5) and (5, 1) are accepted; a 5 by 2 record or another
  // length is not.
  if ((dims != 1 && dims != 2) || Index(a) * Index(b) != length || (a != 1 && b != 1)) return false;
  out.resize(length);
  for (Index j = 0; j < length; ++j) {
    const ULONG k = ULONG(j);
    out(j) = dims == 1 ? v->Get(k) : (a == 1 ? v->Get(0u, k) : v->Get(k, 0u));
  }
  return true;
}

// The variables a mask member marks (mark 1); no member means every variable (empty mask).
bool Pipeline::MemberMask(ULONG role, std::vector<Index>& mask) const {
  mask.clear();
  auto* m = static_cast<NMark*>(record_.MemberRef(role));
  if (!m) return true;
  if (m->GetType() != kTypeNMark || m->NumDimensions() != 1 || Index(m->DimensionSize(0)) != w_.cols()) return false;
  for (Index j = 0; j < w_.cols(); ++j)
    if (m->Get(ULONG(j)) != 0) mask.push_back(j);
  // A mask that marks nothing is a failure, because an empty mask with a true result already
  // stands for all variables.
  return !mask.empty();
}

bool Pipeline::NeedsAnchorRow() const {
  // Anchor positions stored in the record make the anchor sample's own row unnecessary.
  return record_.IsMethodUsed(XFM_Align) && !record_.MemberRef(kXfmRoleAlignAnchor);
}

bool Pipeline::Run(TransformOutcome& outcome) {
  if (NeedsAnchorRow()) {
    Eigen::RowVectorXd anchor;
    if (!MemberRow(8, anchor)) return Fail("%s: the anchor sample's values are missing.", Name(XFM_Align));
    // The resize keeps the existing rows. Appending before the first step lets the anchor row pass
    // through the same transforms as the samples.
    w_.conservativeResize(rows_ + 1, Eigen::NoChange);
    w_.row(rows_) = anchor;
    anchorRow_ = true;
  }
  // Done after the append so that missing cells in the anchor row count as well.
  mayMiss_ = xform::FirstRowWithMissing(w_) != kNoRow;
  // Entries are read from index 1 up to and including GetArrayIdx; the second bound stops a larger
  // count from reading past the list.
  for (ULONG i = 1; i <= record_.GetArrayIdx() && i < kXfmListEntries; ++i)
    if (!Method(record_.GetArray(i))) return false;
  outcome = std::move(out_);
  return true;
}

bool Pipeline::Method(ULONG method) {
  switch (method) {
    case XFM_FirstDerivative:
    case XFM_SecondDerivative:
    case XFM_Smooth:
      return Smoothing(method);
    case XFM_Log10:
      xform::Log10(w_);
      // Log10 marks values of 0 or less as missing. Setting the flag without a scan is enough,
      // since Sound looks at the cells when a later step asks.
      mayMiss_ = true;
      return true;
    case XFM_Multiply:
      return Multiply();
    case XFM_Normalize:
      return Sound(method) && Refused(method, xform::NormalizeRows(w_, record_.GetNormalize()), "sums to 0");
    case XFM_Subtract:
      return Subtract();
    case XFM_MSC:
      return Msc();
    case XFM_DivideBy:
      return Divide();
    case XFM_BaselineCorrect:
      return Baseline();
    case XFM_SNV:
      return Sound(method) && Refused(method, xform::Snv(w_), "has no spread");
    case XFM_CalTransfer:
      return Fail("This TOC transform method is obsolete.");
    case XFM_Align:
      return Align();
    case XFM_Whittaker:
      return Whittaker();
    default:
      return Fail("Unknown transform method %u.", method);
  }
}

bool Pipeline::Smoothing(ULONG method) {
  // Both derivatives share one window setting; smoothing has its own.
  const ULONG window = method == XFM_Smooth ? record_.GetSmooth() : record_.GetDerivative();
  if (!xform::SgWindowFits(Index(window), w_.cols()))
    return Fail("%s: a window of %u points does not fit rows of %u variables (an odd count from 3).", Name(method),
                window, ULONG(w_.cols()));
  if (!Sound(method)) return false;
  const auto output = method == XFM_Smooth ? xform::SgOutput::Smooth
                      : method == XFM_FirstDerivative ? xform::SgOutput::First
                                                      : xform::SgOutput::Second;
  xform::SavitzkyGolay(w_, Index(window), output);
  return true;
}

bool Pipeline::Multiply() {
  if (record_.GetMultChoice() == MULT_BySample) {
    Eigen::RowVectorXd factors;
    if (!MemberRow(10, factors)) return Fail("%s: the sample to multiply by is missing.", Name(XFM_Multiply));
    xform::MultiplyByRow(w_, factors);
  } else {
    xform::MultiplyByValue(w_, record_.GetMultiplyVal());
  }
  // A missing factor can add missing cells, and a product that reaches kMissingFloor counts as
  // missing too, so the flag is worked out afresh.
  mayMiss_ = xform::FirstRowWithMissing(w_) != kNoRow;
  return true;
}

bool Pipeline::Subtract() {
  // The column is used only when the second button is set alone; with both or neither set, the
  // fixed value is subtracted.
  if (record_.GetSubButton2() && !record_.GetSubButton1()) {
    const ULONG v = record_.GetSubVar();
    if (v < 1 || Index(v) > w_.cols()) return Fail("%s: there is no variable %u.", Name(XFM_Subtract), v);
    // Variables are numbered from 1 in the record and from 0 in the matrix.
    xform::SubtractAtColumn(w_, Index(v) - 1);
  } else {
    xform::SubtractValue(w_, record_.GetSubValue());
  }
  mayMiss_ = xform::FirstRowWithMissing(w_) != kNoRow;
  return true;
}

bool Pipeline::Msc() {
  Eigen::RowVectorXd ideal;
  std::vector<Index> mask;
  if (!MemberRow(0, ideal)) return Fail("%s: the ideal vector is missing.", Name(XFM_MSC));
  if (!MemberMask(1, mask)) return Fail("%s: the mask selects no variable of the rows.", Name(XFM_MSC));
  if (!Sound(XFM_MSC)) return false;
  // Cells from kMissingFloor upwards count as missing, so testing the largest value covers the
  // whole vector.
  if (xform::IsMissing(ideal.maxCoeff())) return Fail("%s: the ideal vector holds a missing value.", Name(XFM_MSC));
  return Refused(XFM_MSC, xform::Msc(w_, ideal, mask), "has no slope against the ideal vector");
}

bool Pipeline::Divide() {
  const ULONG choice = record_.GetDivChoice();
  // Must come before the cast to xform::Divisor below, which relies on both enumerations numbering
  // the choices alike.
  if (choice >= kDivChoiceCount) return Fail("%s: unknown choice %u.", Name(XFM_DivideBy), choice);
  std::vector<Index> mask;
  Eigen::RowVectorXd byRow;
  Index column = 0;
  if (choice == DIV_ValueAtVariable) {
    const ULONG v = record_.GetDivVar();
    if (v < 1 || Index(v) > w_.cols()) return Fail("%s: there is no variable %u.", Name(XFM_DivideBy), v);
    column = Index(v) - 1;
  } else if (choice == DIV_SampleVector || choice == DIV_SubsetMean) {
    if (!MemberRow(7, byRow)) return Fail("%s: the vector to divide by is missing.", Name(XFM_DivideBy));
    // Checked here so that the message blames the vector; DivideRows would report the first row
    // instead.
    if (xform::IsMissing(byRow.maxCoeff()) || (byRow.array() == 0.0).any())
      return Fail("%s: the vector to divide by holds a zero or missing value.", Name(XFM_DivideBy));
  } else if (!MemberMask(2, mask)) {
    return Fail("%s: the mask selects no variable of the rows.", Name(XFM_DivideBy));
  }
  if (!Sound(XFM_DivideBy)) return false;
  return Refused(XFM_DivideBy, xform::DivideRows(w_, xform::Divisor(choice), mask, column, byRow),
                 "has a divisor of 0");
}

bool Pipeline::Baseline() {
  const ULONG choice = record_.GetBLChoice();
  if (choice >= kBLChoiceCount) return Fail("%s: unknown choice %u.", Name(XFM_BaselineCorrect), choice);
  if (choice == BL_SubtractSample) {
    Eigen::RowVectorXd row;
    if (!MemberRow(4, row)) return Fail("%s: the sample to subtract is missing.", Name(XFM_BaselineCorrect));
    if (!Sound(XFM_BaselineCorrect)) return false;
    if (xform::IsMissing(row.maxCoeff()))
      return Fail("%s: the sample to subtract holds a missing value.", Name(XFM_BaselineCorrect));
    // Applies to the anchor row as well, which keeps it in step with the samples.
    w_.rowwise() -= row;
    return true;
  }
  std::vector<Index> mask;
  // An unusable mask counts as 0 variables and so fails the next test. The choice is the
  // polynomial's order: order 2 has three coefficients, so two marked variables are refused and
  // three are enough.
  const Index fitted = MemberMask(3, mask) ? (mask.empty() ? w_.cols() : Index(mask.size())) : 0;
  if (fitted <= Index(choice))
    return Fail("%s: a fit of order %u needs more than %u variables.", Name(XFM_BaselineCorrect), choice, choice);
  if (!Sound(XFM_BaselineCorrect)) return false;
  xform::SubtractPolynomialBaseline(w_, int(choice), mask);
  return true;
}

bool Pipeline::Whittaker() {
  const double lambda = record_.GetWhittakerLam(), p = record_.GetWhittakerP();
  // Written as negated comparisons so that NaN settings are refused too.
  if (!(lambda > 0.0) || !(p > 0.0 && p < 1.0))
    return Fail("%s: lambda must be above 0 and P between 0 and 1.", Name(XFM_Whittaker));
  if (w_.cols() < 3) return Fail("%s: rows need at least 3 variables.", Name(XFM_Whittaker));
  if (!Sound(XFM_Whittaker)) return false;
  xform::WhittakerBaseline(w_, lambda, p);
  return true;
}

bool Pipeline::Align() {
  const Index anchors = y_.cols(), n = w_.cols();
  const ULONG window = record_.GetAlignWindowSize();
  // Each sample needs its own row of Y values, one per anchor, as the expected peak positions.
  if (anchors == 0 || y_.rows() != rows_) return Fail("%s: the samples' Y values are missing.", Name(XFM_Align));
  if (window < 1 || Index(window) > n)
    return Fail("%s: a window of %u points is wider than rows of %u variables.", Name(XFM_Align), window, ULONG(n));
  if (!Sound(XFM_Align)) return false;
  // All rows are checked before any is warped; positions run from 1 to the number of variables,
  // and the negation also catches NaN.
  for (Index i = 0; i < rows_; ++i)
    if (!(y_.row(i).minCoeff() >= 1.0 && y_.row(i).maxCoeff() <= double(n)))
      return FailRow(XFM_Align, i, "has a Y value outside the positions of its row");
  Eigen::RowVectorXd targets;
  if (anchorRow_) {
    Eigen::RowVectorXd centres;
    if (!MemberValues(11, anchors, centres))
      return Fail("%s: the anchor sample's Y values are missing.", Name(XFM_Align));
    if (!(centres.minCoeff() >= 1.0 && centres.maxCoeff() <= double(n)))
      return FailRow(XFM_Align, rows_, "has a Y value outside the positions of its row");
    targets.resize(anchors);
    // Targets are the peaks actually found in the anchor row, using the same window as for the
    // samples, not the raw Y values.
    for (Index k = 0; k < anchors; ++k) targets(k) = xform::PeakPosition(w_.row(rows_), centres(k), Index(window));
  } else if (!MemberValues(kXfmRoleAlignAnchor, anchors, targets)) {
    return Fail("%s: the anchor positions do not match the %u Y variables.", Name(XFM_Align), ULONG(anchors));
  }
  Eigen::MatrixXd found(rows_, anchors);
  for (Index i = 0; i < rows_; ++i) {
    // Peaks are measured on the row before it is warped, and these are the positions reported in
    // the outcome.
    for (Index k = 0; k < anchors; ++k) found(i, k) = xform::PeakPosition(w_.row(i), y_(i, k), Index(window));
    Eigen::RowVectorXd row = w_.row(i);
    // Rows already warped stay changed in w_ when a later one fails; this does not reach the
    // caller because the run then returns false.
    if (!xform::WarpRow(row, found.row(i), targets))
      return FailRow(XFM_Align, i, "has peaks that do not keep the anchors' order inside its row");
    w_.row(i) = row;
  }
  // If the list holds Align more than once, the last one's positions are those reported.
  out_.found = std::move(found);
  out_.targets = std::move(targets);
  out_.aligned = true;
  return true;
}

}  // namespace

bool ApplyTransforms(const TransformOptionsTR& record, Eigen::MatrixXd& x, const Eigen::MatrixXd& y,
                     const std::vector<ULONG>& samples, TransformOutcome& outcome, std::string& error) {
  Pipeline run(record, x, y, samples, error);
  TransformOutcome done;
  if (!run.Run(done)) return false;
  // Reached only on success, and without the anchor row, so x keeps its number of rows.
  x = run.Rows();
  outcome = std::move(done);
  return true;
}
