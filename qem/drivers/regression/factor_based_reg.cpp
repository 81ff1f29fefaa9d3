// The factor regressions' common base: builder names, the answers read from a result's set
// record, the column names of their tables, the factor limits and the support the subclasses
// share (Y columns, optimal counts, the correlation of old error tables, the OSC line).
#include "qem/drivers/regression/factor_based_reg.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

namespace {

// Gives the factor regression drivers their common ground. The constructors fill in the shared
// verb names, and the getters reach a result's settings through RecordOf and field, which give a
// default when there is no set record. The factor limits depend on the current options, while the
// chosen factor counts are read from the result and copied into the sub-results on the way. Folder
// text and Y columns are plot state kept in the driver between calls, so ResetPlotState must run
// before plots of another result are built.
constexpr ULONG kTextBytes = 64;
// The point where half the samples equals the largest factor count, so the two branches of
// MaxComponentsAllowed meet without a jump.
constexpr ULONG kHalvingLimit = 2 * FactorBasedReg::kMaxFactorCount;

// The position of a name is its verb number, and a driver's DoAlgVerb switches on that number.
// Moving or inserting a name would send a plot to the wrong builder.
const char* const kBuilderNames[FactorBasedReg::kBaseVerbCount] = {
    "BuildFacSel",
    "BuildYFit",
    "BuildOutD",
    "BuildXRes",
    "BuildRegression",
    "BuildXReconstructed",
    "BuildCorrelationSpectrum",
    "BuildModRes",
    "FetchXPreprocessed",
    "FetchPdtXPreprocessed",
    "FetchXScores",
    "BuildYFitPlotDesc",
    "BuildOutDPlotDesc",
    "GetLoadings",
    "BuildPdtSE",
    "BuildPdtErrorAnalysis",
    "BuildPdtErrorAnalysisPlotDesc",
    "BuildPdtYPredAll",
    "BuildPdtYPredAllPlotDesc",
    "BuildPdtXRes",
    "BuildPdtXRecon",
    "BuildPdtOutD",
    "BuildPdtOutDPlotDesc",
    "BuildPdtYFit",
    "BuildPdtScores",
    "BuildContributionScores",
    "BuildPdtContributionScores",
    "ComputeXosc",
    "ComputePdtXosc",
    "GetNipalsScores",
};

// The list is returned with one reference already taken, which the caller must release. Null means
// it could not be allocated.
MvNames* namesOf(std::initializer_list<const char*> names) {
  auto* list = new MvNames(0u, 1u);
  if (NoMemoryFor(list, "FactorBasedReg::GenColumnNames")) return nullptr;
  list->AddRef();
  for (const char* n : names) list->Add(n);
  return list;
}

// One field of the set record, read while holding a tag on it.
template <class T, class Get>
T field(BaseRes* result, T none, Get get) {
  CalibResTR* r = FactorBasedReg::RecordOf(result);
  if (!r) return none;
  const ULONG tag = r->Tag();
  T value = get(r);
  r->UnTag(tag);
  return value;
}

}  // namespace

// The verb list has room for at least the shared names, even if a subclass asks for fewer. Names
// beyond the shared ones are left for the subclass to set.
FactorBasedReg::FactorBasedReg(ULONG verbCount) : AlgorithmServer(std::max(verbCount, kBaseVerbCount)) {
  if (MvNames* verbs = VerbList())
    for (ULONG v = 0; v < kBaseVerbCount; ++v) verbs->Set(verbs->GetBaseIndex() + v, kBuilderNames[v]);
}

FactorBasedReg::FactorBasedReg(ULONG verbCount, const FactorRegTable& table) : FactorBasedReg(verbCount) {
  // Just the address is kept, so the table must live as long as the driver.
  table_ = &table;
}

FactorBasedReg::~FactorBasedReg() { ResetPlotState(); }

CALOptions* FactorBasedReg::Current() const { return dynamic_cast<CALOptions*>(CurrentOptions()); }

// This doubles as the test for a calibration set: a null result and a result of another kind both
// give null, so callers need no check of their own before it.
CalibResTR* FactorBasedReg::RecordOf(BaseRes* result) {
  auto* set = dynamic_cast<CALIBSETRes*>(result);
  return set ? set->GetAlgResTR() : nullptr;
}

// --- column names and axes ---

MvNames* FactorBasedReg::GenVarianceColumnNames(ULONG kind, AlgResultID*) {
  // The names label columns by position, so they must follow the order of the error tables. Kind 0
  // has eight columns from calibration alone and kind 1 has twelve, with the validated errors put
  // before the calibration ones. Kinds 3 and 4 label a single column, and any other kind has no
  // names.
  switch (kind) {
    case 0:
      return namesOf({"Variance", "Percent", "Cumulative", "RMSEC", "Press Cal", "r Cal", "Jag Cal", "Reg Vec Length"});
    case 1:
      return namesOf({"Variance", "Percent", "Cumulative", "RMSEV", "Press Val", "r Val", "Jag Val", "RMSEC",
                      "Press Cal", "r Cal", "Jag Cal", "Reg Vec Length"});
    case 3: return namesOf({"RMSEC"});
    case 4: return namesOf({"RMSEV"});
    default: return nullptr;
  }
}

MvNames* FactorBasedReg::GenOutlierDiagNames(bool prediction) {
  // A prediction has no studentized residual, so each later diagnostic moves up one place:
  // leverage is column 5 of a fit and column 4 of a prediction.
  if (prediction) return namesOf({"Mahalanobis Distance", "F Ratio", "Probability", "Leverage"});
  return namesOf({"Mahalanobis Distance", "Studentized Residual", "F Ratio", "Probability", "Leverage"});
}

void FactorBasedReg::SetScorePlotAxes(ViewInfo* view, bool prediction) {
  if (!view) return;
  // Leverage against the residual-like diagnostic, the third axis the probability or F ratio.
  view->IdxAxisXSpnr_Set(prediction ? 4 : 5);
  view->IdxAxisYSpnr_Set(prediction ? 3 : 2);
  view->IdxAxisZSpnr_Set(prediction ? 2 : 4);
  view->IdxAxisXScat_Set(prediction ? 4 : 5);
  view->IdxAxisYScat_Set(prediction ? 3 : 2);
}

// --- factor limits ---

ULONG FactorBasedReg::MaxComponentsAllowed(ULONG samples) {
  // Below the limit, 25 samples allow 12 factors, and a single sample allows none.
  return samples < kHalvingLimit ? samples / 2 : kMaxFactorCount;
}

void FactorBasedReg::MaxComponentsForValidation(int samples, ULONG xVars, int* limit, int* reduction,
                                                void* further) {
  CALOptions* o = Current();
  const SCALING s = o ? o->GetScaling() : static_cast<SCALING>(0);
  const VALIDATING v = o ? o->GetValidation() : VALIDATING_NONE;
  long leftOut = 0;
  // A validation other than none can only have come from o, so o is not null here.
  if (v == 1 || v == 2) {
    leftOut = long(o->GetLeaveOut());
  } else if (v == 3 && further) {
    // The largest class is the largest block one fold leaves out.
    auto* classes = static_cast<Matrix*>(further);
    // The pointer arrives untyped and is taken as a class table with sizes in column 2, so the
    // caller must pass nothing else. Sizes of 12, 9 and 15 give 15 left out.
    for (ULONG r = 1; classes->GetCols() >= 2 && r <= classes->GetRows(); ++r)
      leftOut = std::max(leftOut, long(classes->Get(2, r)));
  }
  // Samples left for the smallest training set, kept at 0 when more are left out than there are.
  const long a = std::max(0L, long(samples) - leftOut);
  const long p = long(xVars);
  const bool centred = s == 1 || s == 2 || s == 5;
  if (limit) *limit = int(std::min(a, p));
  // Centring makes the rows sum to zero, which takes one from the rank when the samples are the
  // limit. With 30 samples, 5 left out and 100 X variables the limit is 25 and the reduction 1;
  // with 10 X variables they are 10 and 0. The reduction is reported separately and is not yet
  // taken off the limit.
  if (reduction) *reduction = centred && p >= a ? 1 : 0;
}

// --- the set record's answers ---

ULONG FactorBasedReg::GetMaxComponents(BaseRes* result) {
  // A 0 can also mean that the result has no set record, so a caller who must tell the two apart
  // asks RecordOf first.
  return field(result, ULONG(0), [](CalibResTR* r) { return r->GetComponents(); });
}
bool FactorBasedReg::GetCalibTransfer(BaseRes* result) {
  return field(result, false, [](CalibResTR* r) { return r->GetCalibTransfer(); });
}
ULONG FactorBasedReg::GetNumSubModels(BaseRes* result) {
  return field(result, ULONG(0), [](CalibResTR* r) { return r->GetNumYs(); });
}
ULONG FactorBasedReg::GetLeaveOut(BaseRes* result) {
  return field(result, ULONG(0), [](CalibResTR* r) { return r->GetLeaveOut(); });
}
SCALING FactorBasedReg::GetScaling(BaseRes* result) {
  return field(result, static_cast<SCALING>(0), [](CalibResTR* r) { return r->GetScaling(); });
}
VALIDATING FactorBasedReg::GetValidation(BaseRes* result) {
  return field(result, VALIDATING_NONE, [](CalibResTR* r) { return r->GetValidation(); });
}
float FactorBasedReg::GetProbThreshold(BaseRes* result) {
  return field(result, 0.0f, [](CalibResTR* r) { return r->GetProbThreshold(); });
}
ULONG FactorBasedReg::GetOSCComponents(BaseRes* result) {
  return field(result, ULONG(0), [](CalibResTR* r) { return r->GetOSCComponents(); });
}

ULONG FactorBasedReg::GetNumIncludedSamples(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  // One call gives both counts and this method keeps the samples. No result, no set or a failed
  // count all come back as 0.
  return result && result->GetHXcl() != kNoHandle && IncludedCountsOf(result->GetHXcl(), xVars, samples) ? samples : 0;
}

ULONG FactorBasedReg::GetNumIncludedXVars(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  return result && result->GetHXcl() != kNoHandle && IncludedCountsOf(result->GetHXcl(), xVars, samples) ? xVars : 0;
}

const char* FactorBasedReg::GetOSCText(BaseRes* result) {
  CalibResTR* r = RecordOf(result);
  if (!r) return nullptr;
  // The text is allocated for the caller, who must free it with delete[], as InfoOSCComponents
  // does.
  char* text = new (std::nothrow) char[kTextBytes];
  if (NoMemoryFor(text, "FactorBasedReg::GetOSCText")) return nullptr;
  const int n = static_cast<int>(r->GetOSCComponents());
  if (n <= 0)
    std::snprintf(text, kTextBytes, "%i", n);
  else
    std::snprintf(text, kTextBytes, "%i (%7.1e)", n, double(r->GetOSCTolerance()));
  return text;
}

// Reading the count also writes it to the sub-result, so this getter changes the stored result.
// Some callers, such as the PLS-DA factor selection of a prediction, call it for that effect
// alone. Sub-model 0 has no sub-result and is only read.
ULONG FactorBasedReg::GetOptimalComponents(ULONG resultHandle, ULONG subModel) {
  const ULONG best = GetBestI(resultHandle, subModel);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", unsigned(subModel));
  // The sub-result's record follows the chosen count whenever it is read.
  if (subModel && qemAlgResAvailable(resultHandle, digits, nullptr))
    if (auto* sub = dynamic_cast<BaseRes*>(qemGetAlgResult(resultHandle, digits, nullptr))) sub->ThingySetting_Set(best);
  return best;
}

// --- support for the subclasses ---

void FactorBasedReg::ResetPlotState() {
  folderText_.clear();
  yColumns_.clear();
}

bool FactorBasedReg::BuildYColumnTable(AlgResultID* id, ULONG count) {
  if (!id) return false;
  // The table is filled aside and swapped in when complete, so yColumns_ never holds a mix of two
  // results. Entry 0 belongs to Y number 1.
  std::vector<ULONG> table(count, 0);
  for (ULONG k = 0; k < count; ++k) table[k] = DepVarColumn(id->GetHXcl(), k + 1);
  yColumns_.swap(table);
  return true;
}

// Y numbers count from 1. One outside the table gives 0, which YFolderText shows as "Y?".
ULONG FactorBasedReg::YColumn(ULONG k) const { return k >= 1 && k <= yColumns_.size() ? yColumns_[k - 1] : 0; }

std::string FactorBasedReg::YFolderText(ULONG column, const char* yName) {
  const std::string name = yName ? yName : "";
  // Column 3 named "Octane" gives "Y3/Octane"; the slash stays even when the name is empty.
  return column ? "Y" + std::to_string(column) + "/" + name : "Y?/" + name;
}

ULONG FactorBasedReg::GetOptimalFactors(AlgResultID* id, ULONG y) {
  return id ? GetOptimalComponents(id->GetAlgResRootHDtm(), y) : 0;
}

Vector* FactorBasedReg::GenOptimalFactorsVector(AlgResultID* id) {
  if (!id) return nullptr;
  const ULONG n = GetNumSubModels(id->GetBaseRes());
  // The vector starts with count 0 and belongs to the caller, who has to hold it. Counts are
  // stored as floats because a Vector holds nothing else.
  auto* v = new Vector(n, 0);
  if (NoMemoryFor(v, "FactorBasedReg::GenOptimalFactorsVector")) return nullptr;
  for (ULONG i = 1; i <= n; ++i) v->Set(i, float(GetOptimalFactors(id, i)));
  return v;
}

bool FactorBasedReg::InsertValidatedCorrelation(Matrix* errors, AlgResultID* id, ULONG y) {
  constexpr ULONG kOldColumns = 5, kNewColumns = 6;
  // The column count tells the old layout from the new one, so a table already widened is left as
  // it is and gives false.
  if (!errors || !id || errors->GetCols() != kOldColumns) return false;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", unsigned(y));
  auto* predicted =
      qemAlgResAvailable(id, "PredVal", digits) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, "PredVal", digits)) : nullptr;
  Counted<Matrix> measured = Counted<Matrix>::Hold(qemGenIncludedYBlock(id->GetHXcl()));
  const ULONG rows = errors->GetRows();
  // Row r of the error table stands for r factors and is matched with column r of the validated
  // predictions, so there must be at least as many prediction columns as rows. All checks come
  // before the resize, so a refusal leaves the table untouched.
  if (!predicted || !measured || y < 1 || y > measured->GetCols() || predicted->GetCols() < rows) return false;
  Counted<Vector> actual = Counted<Vector>::Hold(new Vector(measured.get(), y));
  if (!actual) return false;
  // The old columns are kept aside: a resize is not asked to keep a column's values.
  std::vector<float> old(size_t(rows) * kOldColumns);
  // Values are stored column after column: with 10 rows, column 3 of row 4 is at index 23.
  for (ULONG c = 1; c <= kOldColumns; ++c)
    for (ULONG r = 1; r <= rows; ++r) old[(c - 1) * rows + (r - 1)] = errors->Get(c, r);
  if (!errors->Resize(kNewColumns, rows)) return false;
  for (ULONG r = 1; r <= rows; ++r) {
    auto at = [&](ULONG c) { return old[(c - 1) * rows + (r - 1)]; };
    errors->Set(1, r, at(1));
    errors->Set(2, r, at(2));
    // The old columns 3, 4 and 5 move to 4, 5 and 6, which frees column 3 for the correlation.
    // They are read from the kept copy, so the order of these lines does not matter.
    errors->Set(6, r, at(5));
    errors->Set(5, r, at(4));
    errors->Set(4, r, at(3));
    Counted<Vector> fold = Counted<Vector>::Hold(new Vector(predicted, r));
    float corr = 0.0f;
    // A correlation that cannot be computed, for instance for constant predictions, is marked as
    // missing, because 0 would read as a real result.
    if (!fold || !GetCorrCoeff(*actual.get(), *fold.get(), &corr)) corr = MissingValue();
    errors->Set(3, r, corr);
  }
  return true;
}

MvNames* FactorBasedReg::InfoOSCComponents(ULONG resultHandle, MvNames* list) {
  // Without a list a new one is started, with one reference for the caller; a given list is
  // extended and returned, which lets the information calls be nested.
  if (!list) {
    list = new MvNames(0u, 1u);
    if (NoMemoryFor(list, "FactorBasedReg::InfoOSCComponents")) return nullptr;
    list->AddRef();
  }
  auto* result = dynamic_cast<BaseRes*>(qemGetAlgResult(resultHandle, nullptr, nullptr));
  const char* text = GetOSCText(result);
  list->Add("# of OSC components:");
  // The label always gets a second entry, empty if need be, so that labels and values stay in
  // pairs.
  list->Add(text ? text : "");
  delete[] text;
  return list;
}
