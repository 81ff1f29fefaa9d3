/*
 * Predicts new samples with a stored PLS-DA model and derives their classes. Load reads the model,
 * its class values and a copy of its transforms; Predict applies those transforms to the included
 * rows, selects the model's variables and runs the shared regression prediction, with dummy Ys
 * when classes are given. Matrix and Table then read the stored prediction. Load clears the
 * predicted state, so Predict must follow it before results can be read. New state is built in
 * locals and moved into the members after the last step that can fail.
 */
#include "components/algservers/pls/plsda_predictor.h"

#include <cstdlib>

#include "components/algservers/common/big_buffers.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/pls/plsda_classes.h"
#include "components/algservers/xform/apply_transforms.h"
#include "interfaces/algservers/pls.h"
#include "shared/model_base.h"
#include "shared/model_fb_reg.h"
#include "shared/subset_tr.h"
#include "shared/transform_options_tr.h"

namespace plsda {

namespace {


// Sets the text and returns the status in one expression, so a refusal fits in a single return.
HRESULT Fail(std::string& error, const std::string& text, HRESULT status = E_INVALIDARG) {
  error = text;
  return status;
}

// Keeps the flagged columns in their order: flags 1, 0, 1 copy columns 0 and 2 to 0 and 1. full
// must have one column per flag, which Predict checks beforehand.
Eigen::MatrixXd ModelColumns(const Eigen::MatrixXd& full, const std::vector<bool>& columns) {
  Eigen::Index kept = 0;
  for (bool c : columns) kept += c ? 1 : 0;
  Eigen::MatrixXd out;
  ResizeBig(out, full.rows(), kept);
  for (size_t v = 0, c = 0; v < columns.size(); ++v)
    if (columns[v]) out.col(Eigen::Index(c++)) = full.col(Eigen::Index(v));
  return out;
}

// The class values of a model: the numbers its Y names carry ("CS3" or "3").
bool ModelClasses(const ModelFBReg& record, size_t count, Eigen::VectorXd& values, std::string& error) {
  values.resize(Eigen::Index(count));
  for (size_t c = 0; c < count; ++c) {
    // The record numbers its names from 1, while the classes here count from 0.
    const char* name = record.GetSubResultName(ULONG(c + 1));
    if (name && name[0] == 'C' && name[1] == 'S') name += 2;
    char* end = nullptr;
    const long v = name ? std::strtol(name, &end, 10) : 0;
    // end still at name means that no digits were read. A 0 is refused as well because the class
    // tables use it for no class.
    if (!name || end == name || v == 0) {
      error = "The PLS-DA model names no class value for class " + std::to_string(c + 1) + ".";
      return false;
    }
    values(Eigen::Index(c)) = double(v);
  }
  return true;
}

// The REG_PDT item of a PLS-DA item; false for none.
bool SharedItem(unsigned which, unsigned& item) {
  static constexpr unsigned kItems[] = {REG_PDT_Y,         REG_PDT_SCORES,           REG_PDT_OUTLIER_DIAGNOSTICS,
                                        REG_PDT_OUTLIER_THRESHOLDS, REG_PDT_Y_FIT,  REG_PDT_X_RESIDUALS,
                                        REG_PDT_X_RECONSTRUCTED,    REG_PDT_X_OSC,  REG_PDT_CONTRIBUTION_SCORES};
  // The table is indexed by the PLS-DA item number, so its order matters. Beyond it only 11 is
  // known, as the score statistics; for other numbers the caller must heed the false and not use
  // item.
  if (which < 9) {
    item = kItems[which];
    return true;
  }
  item = REG_PDT_SCORE_STATS;
  return which == 11;
}

}  // namespace

HRESULT PlsDaPredictor::Load(TagRef* record, std::string& error) {
  // The type is tested before the record is cast to a regression model.
  if (!record || record->GetType() != kTypeModelFBReg) return Fail(error, "The model node holds no PLS-DA model.");
  const auto& reg = *static_cast<ModelFBReg*>(record);
  RegressionPredictModel model;
  Eigen::VectorXd values;
  if (!ReadRegressionModel(reg, kAlgoPLSDA, model, error) || !ModelClasses(reg, model.ys.size(), values, error))
    return E_INVALIDARG;
  KeptRecord transforms;
  if (TransformOptionsTR* t = reg.GetXFOptions(); t && t->GetType() == kTypeTransformOptionsTR) {
    // The model keeps its own copy of the transforms for later predictions, independent of the
    // record read here.
    auto* copy = new TransformOptionsTR(t);
    if (!copy || !transforms.Keep(copy)) {
      // A copy that nobody references has no owner to free it, so it is deleted here; a referenced
      // one must be left to its holder.
      if (copy && !copy->IsReferenced()) delete copy;
      return Fail(error, "No memory for the model's transforms.", E_OUTOFMEMORY);
    }
  }
  // Nothing below can refuse, so a failed load leaves the earlier model and its prediction usable.
  model_ = std::move(model);
  values_ = std::move(values);
  transforms_ = std::move(transforms);
  loaded_ = true;
  // An earlier prediction belongs to the replaced model and must not be read with the new one.
  predicted_ = false;
  return S_OK;
}

HRESULT PlsDaPredictor::Predict(TagRef* record, SAFEARRAY* classes, float p, std::string& error) {
  if (!loaded_) return Fail(error, "No PLS-DA model is loaded.", E_FAIL);
  if (!record || record->GetType() != MVXTR_TYPE_DATASUBSET)
    return Fail(error, "The data node holds no data subset.");
  auto* subset = static_cast<SubsetTR*>(record);
  Eigen::MatrixXd full;
  if (!ReadIncludedRows(subset, full) || full.rows() == 0)
    return Fail(error, "The data hold no included samples of a two-dimensional X block.");
  // Compared over the full width, including variables the model leaves out, because both the
  // transforms and the column flags refer to that width.
  if (size_t(full.cols()) != model_.columns.size())
    return Fail(error, "The data have " + std::to_string(full.cols()) + " X variables; the model was made on " +
                           std::to_string(model_.columns.size()) + ".");
  Eigen::MatrixXd column;
  // One value per included row is required, so the column lines up with full.
  if (classes && FAILED(SafeArrayToMatrix(classes, 1, ULONG(full.rows()), column, error)))
    return Fail(error, "The class column is not one value per included sample. " + error);
  if (const auto* t = static_cast<const TransformOptionsTR*>(transforms_.get())) {
    TransformOutcome outcome;
    // Runs on the full width before the model's columns are picked out below.
    if (!ApplyTransforms(*t, full, Eigen::MatrixXd(), {}, outcome, error)) return E_INVALIDARG;
  }
  Eigen::MatrixXd measured;
  std::vector<unsigned> match;
  // Each dummy column is paired with the model's Y of the same position, numbered from 1: three
  // classes give 1, 2, 3. Without classes both stay empty.
  if (classes) {
    measured = DummyY(column.col(0), values_);
    for (size_t c = 0; c < model_.ys.size(); ++c) match.push_back(unsigned(c + 1));
  }
  RegressionPrediction done;
  if (!PredictRegressionRows(model_, adjustment_, ModelColumns(full, model_.columns), measured, match, p, done,
                             error))
    return E_INVALIDARG;
  // Stored only after the prediction has succeeded, so a refused call keeps the earlier results.
  prediction_ = std::move(done);
  // Without a class column each sample is marked as having no class. Misclassification skips such
  // samples, so its table is then all zeros.
  actual_ = classes ? Eigen::VectorXd(column.col(0)) : Eigen::VectorXd::Constant(full.rows(), kNoClass);
  predicted_ = true;
  return S_OK;
}

HRESULT PlsDaPredictor::Matrix(unsigned which, unsigned long cls, unsigned count, Eigen::MatrixXd& out,
                               std::string& error) const {
  if (!predicted_) return Fail(error, "Nothing has been predicted.", E_FAIL);
  unsigned item = 0;
  // Translates the item number first, as the regression code has its own numbering.
  if (!SharedItem(which, item)) return Fail(error, "The PLS-DA prediction has no such matrix.");
  return RegressionPredictMatrix(model_, prediction_, adjustment_, item, ULONG(cls), count, out, error) ? S_OK
                                                                                                    : E_INVALIDARG;
}

HRESULT PlsDaPredictor::Table(unsigned which, SAFEARRAY* factors, Eigen::MatrixXd& out, std::string& error) const {
  if (!predicted_) return Fail(error, "Nothing has been predicted.", E_FAIL);
  if (which != PLSDA_PDT_CLASS_PREDICTED && which != PLSDA_PDT_MISCLASSIFICATION)
    return Fail(error, "The PLS-DA prediction has no such class table.");
  const auto classes = Eigen::Index(model_.ys.size());
  Eigen::MatrixXd asked;
  if (FAILED(SafeArrayToMatrix(factors, 1, ULONG(classes), asked, error)))
    return Fail(error, "The factor counts are not one per class. " + error);
  // k receives the count to use per class: the one asked for, or the model's best where 0 was
  // given. The limit is taken from the first Y.
  std::vector<unsigned> best, k;
  for (const RegressionPredictY& y : model_.ys) best.push_back(y.best);
  if (!ChosenFactors(asked.col(0), best, unsigned(model_.ys[0].Factors()), k, error)) return E_INVALIDARG;
  const Eigen::Index n = prediction_.x.rows();
  Eigen::MatrixXd predicted(n, classes), probability(n, classes), m;
  // Each class is read at its own factor count, so the columns gathered here may come from models
  // of different size.
  for (Eigen::Index c = 0; c < classes; ++c) {
    const unsigned kc = k[size_t(c)];
    if (!RegressionPredictMatrix(model_, prediction_, adjustment_, REG_PDT_Y, unsigned(c), kc, m, error))
      return E_INVALIDARG;
    predicted.col(c) = m.col(0);
    if (!RegressionPredictMatrix(model_, prediction_, adjustment_, REG_PDT_OUTLIER_DIAGNOSTICS, unsigned(c), kc, m,
                                 error))
      return E_INVALIDARG;
    // Column 3 of the diagnostics is the probability that AssignClasses holds against the limit of
    // this prediction.
    probability.col(c) = m.col(3);
  }
  const Eigen::MatrixXd assigned = AssignClasses(predicted, probability, values_, prediction_.probability);
  // The last argument adds a row for actual values the model does not know: a model of three
  // classes gives a 4 x 4 table.
  out = which == PLSDA_PDT_CLASS_PREDICTED ? assigned : Misclassification(assigned, actual_, values_, true);
  return S_OK;
}

}  // namespace plsda
