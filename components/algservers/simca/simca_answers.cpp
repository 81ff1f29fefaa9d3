/*
 * Answers a request for a numbered item or vector from a fitted Run, which it reads and does not
 * change. ItemMatrix checks the request and passes it to WholeSet or OfClass. Both serve the items
 * that need no factor count first, then resolve the parameter vector into counts and call the
 * statistics with them. A run without classes is refused, so fitting has to come first. A refusal
 * returns false with a text in error, and the output matrix may by then be resized or partly
 * filled.
 */
#include "components/algservers/simca/simca_answers.h"

#include <cstdio>

#include "components/algservers/simca/simca_ellipsoid.h"
#include "interfaces/algservers/simca.h"

namespace simca {

namespace {

// Returns false so that a caller can refuse in a single return statement. The format has to take
// exactly one unsigned value, and snprintf cuts the text at 127 characters.
bool Refuse(std::string& error, const char* format, unsigned value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  error = text;
  return false;
}

// Rests on the order of the item numbers: a new class item numbered at or below
// SIMCA_ITEM_TOTAL_MODELING_POWER would be routed to the whole set.
bool WholeSetItem(unsigned item) { return item <= SIMCA_ITEM_TOTAL_MODELING_POWER || item == SIMCA_ITEM_TRANSFORMED_X; }

// One count for the whole set (item 4) or the class's count of the parameter vector.
bool SingleCount(const Run& run, const std::vector<float>* counts, size_t c, unsigned& k, std::string& error) {
  // The counts of all classes are resolved although one is wanted, so a bad count given for
  // another class refuses this request too.
  std::vector<unsigned> all;
  if (!ResolveCounts(run, counts, all, error)) return false;
  k = all[c];
  return true;
}

bool WholeSet(const Run& run, unsigned item, const std::vector<float>* counts, Eigen::MatrixXd& out,
              std::string& error) {
  switch (item) {
    case SIMCA_ITEM_GLOBAL_SCORES: out = run.global.scores; return true;
    case SIMCA_ITEM_TRANSFORMED_X: out = run.transformed; return true;
    case SIMCA_ITEM_REFERENCE_POINTS: {
      // Three outlines per class are stacked in class order, so the class at index 1 starts at row
      // 3 * kSimcaOutlinePoints.
      const Eigen::Index points = 3 * kSimcaOutlinePoints;
      out.resize(points * Eigen::Index(run.classes.size()), 3);
      for (size_t c = 0; c < run.classes.size(); ++c) {
        Eigen::MatrixXd scores(run.classes[c].Size(), 3), e;
        for (Eigen::Index i = 0; i < scores.rows(); ++i) scores.row(i) = run.global.scores.row(run.classes[c].members[i]);
        if (!ClassEllipsoid(scores, kSimcaOutlinePoints, run.settings.probability, e))
          return Refuse(error, "The ellipsoid of class %u cannot be made.", unsigned(c + 1));
        out.middleRows(Eigen::Index(c) * points, points) = e;
      }
      return true;
    }
    case SIMCA_ITEM_THRESHOLDS: {
      // Checked here because ResolveCounts would lower the count to what each class fitted. The
      // negated range also refuses NaN, and the cast drops a fraction, so 2.7 asks for 2.
      if (!counts || counts->size() != 1 || !((*counts)[0] >= 1 && (*counts)[0] <= float(kMostFactors)))
        return Refuse(error, "The thresholds need one factor count from 1 to %u.", kMostFactors);
      const unsigned k = static_cast<unsigned>((*counts)[0]);
      out.resize(Eigen::Index(run.classes.size()), 1);
      for (size_t c = 0; c < run.classes.size(); ++c)
        out(Eigen::Index(c), 0) = DistanceThreshold(run.classes[c], k, run.settings.probability);
      return true;
    }
    default: break;
  }
  // Without a parameter vector these become the optimal counts of the classes.
  std::vector<unsigned> k;
  if (!ResolveCounts(run, counts, k, error)) return false;
  switch (item) {
    case SIMCA_ITEM_DISTANCES: out = Distances(run, k); return true;
    case SIMCA_ITEM_SELF_PREDICTION: out = BestClasses(run, Distances(run, k), k); return true;
    // All three steps have to use the same k, since the distances and the thresholds they are held
    // against both depend on it.
    case SIMCA_ITEM_MISCLASSIFIED: out = Misclassified(run, BestClasses(run, Distances(run, k), k)); return true;
    case SIMCA_ITEM_INTERCLASS_RESIDUALS: out = InterclassSquares(run, k).cwiseSqrt(); return true;
    case SIMCA_ITEM_INTERCLASS_DISTANCES: out = InterclassDistances(InterclassSquares(run, k)); return true;
    case SIMCA_ITEM_DISCRIMINATING_POWER: out = DiscriminatingPower(run, k); return true;
    case SIMCA_ITEM_TOTAL_MODELING_POWER: out = TotalModelingPower(run, k); return true;
    default: return Refuse(error, "Item %u is not one of the whole set.", item);
  }
}

bool OfClass(const Run& run, unsigned item, size_t c, const std::vector<float>* counts, Eigen::MatrixXd& out,
             std::string& error) {
  const ClassModel& model = run.classes[c];
  switch (item) {
    case SIMCA_ITEM_EIGENVALUES: out = Eigenvalues(run, model); return true;
    // Scaling the columns of u by the singular values gives back the scores; columns past the
    // fitted count stay zero.
    case SIMCA_ITEM_SCORES: out = model.u * model.s.asDiagonal(); return true;
    case SIMCA_ITEM_LOADINGS: out = model.v; return true;
    case SIMCA_ITEM_U: out = model.u; return true;
    case SIMCA_ITEM_S: out = model.s.asDiagonal(); return true;
    case SIMCA_ITEM_PREPROCESSED_X: out = model.x; return true;
    case SIMCA_ITEM_CLASS_GLOBAL_SCORES:
      out.resize(model.Size(), 3);
      // Row i of the class is row members[i] of the run, which keeps the class's samples in run
      // order.
      for (Eigen::Index i = 0; i < model.Size(); ++i) out.row(i) = run.global.scores.row(model.members[size_t(i)]);
      return true;
    default: break;
  }
  unsigned k = 0;
  if (!SingleCount(run, counts, c, k, error)) return false;
  switch (item) {
    case SIMCA_ITEM_OUTLIER_DIAGNOSTICS: out = OutlierDiagnostics(run, model, k); return true;
    case SIMCA_ITEM_MODELING_POWER: out = ModelingPower(run, model, k); return true;
    case SIMCA_ITEM_X_RESIDUALS: out = Residuals(model, model.x, k); return true;
    // What the residuals leave of x is the part the k loadings explain, still in the class's
    // preprocessed units.
    case SIMCA_ITEM_X_RECONSTRUCTED: out = model.x - Residuals(model, model.x, k); return true;
    case SIMCA_ITEM_OUTLIER_THRESHOLDS: {
      // The thresholds table asks every count up to the maximum, past what the class fitted.
      if (!counts || counts->size() != 1 || !((*counts)[0] >= 1 && (*counts)[0] <= float(kMostFactors)))
        return Refuse(error, "The outlier thresholds need one factor count from 1 to %u.", kMostFactors);
      // Passes the count as asked and not the resolved k, so a count above the fitted one still
      // reaches the T^2 limit.
      out = OutlierThresholds(run, model, static_cast<unsigned>((*counts)[0]));
      return true;
    }
    default: return Refuse(error, "Item %u is not one of a class.", item);
  }
}

}  // namespace

bool ItemMatrix(const Run& run, unsigned item, unsigned classIndex, const std::vector<float>* counts,
                Eigen::MatrixXd& out, std::string& error) {
  if (run.classes.empty()) return Refuse(error, "Nothing has been run (item %u).", item);
  if (item >= kSimcaItemCount) return Refuse(error, "There is no item %u.", item);
  if (WholeSetItem(item)) {
    if (classIndex != 0) return Refuse(error, "Item %u is of the whole set, class 0.", item);
    return WholeSet(run, item, counts, out, error);
  }
  // Classes count from 1 here because 0 stands for the whole set; OfClass takes the zero-based
  // index.
  if (classIndex < 1 || classIndex > run.classes.size())
    return Refuse(error, "There is no class %u.", classIndex);
  return OfClass(run, item, classIndex - 1, counts, out, error);
}

bool ItemVector(const Run& run, unsigned classIndex, unsigned which, Eigen::VectorXd& out, std::string& error) {
  if (run.classes.empty()) return Refuse(error, "Nothing has been run (vector %u).", which);
  if (which > SIMCA_VEC_FACTOR) return Refuse(error, "There is no vector %u.", which);
  const Eigen::RowVectorXd* v = nullptr;
  if (classIndex == 0) {
    // Under local scope the classes were scaled one by one, so no single offset or factor
    // describes the set.
    if (run.settings.scope != SCOPE_GLOBAL) return Refuse(error, "A local-scope run has no vector %u of the set.", which);
    v = which == SIMCA_VEC_OFFSET ? &run.global.offset : &run.global.factor;
  } else if (classIndex <= run.classes.size()) {
    const ClassModel& c = run.classes[classIndex - 1];
    v = which == SIMCA_VEC_OFFSET ? &c.offset : &c.factor;
  } else {
    return Refuse(error, "There is no class %u.", classIndex);
  }
  // The run keeps these as row vectors, while the answer is a column with one entry per variable.
  out = v->transpose();
  return true;
}

}  // namespace simca
