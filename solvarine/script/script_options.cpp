/*
 * Turns the settings gathered in a ScriptState into the options object of one algorithm, and a
 * script's list of transforms into a TransformOptions. BuildScriptOptions picks the builder by
 * name; the builder makes the object and copies in the settings marked as given, so the others
 * stay as the constructor left them. Leave-out and rotation counts have no check of their own and
 * go in with the validation or rotation they belong to. Objects come back holding one reference
 * for the caller, who must release it.
 */
#include "solvarine/script/script_options.h"

#include <cstring>
#include <string>

#include "qem/algorithms/cal_opts.h"
#include "qem/drivers/als/als_options.h"
#include "qem/drivers/cls/cls_options.h"
#include "qem/drivers/hca/hca_options.h"
#include "qem/drivers/knn/knn_options.h"
#include "qem/drivers/lwr/lwr_options.h"
#include "qem/drivers/mcr/cres_options.h"
#include "qem/drivers/pca/pca_options.h"
#include "qem/drivers/simca/simca_options.h"
#include "shared/transform_options_tr.h"
#include "solvarine/script/script_messages.h"
#include "velmar/data/transform_options.h"

namespace {

constexpr ULONG kAlignPacking = 65536;
constexpr ULONG kMaxByteCount = 255;

// Takes the caller's reference at once, so a builder that gives up must call Release rather than
// delete.
template <class T>
T* made() {
  T* o = new T;
  o->AddRef();
  return o;
}

template <class Opts>
void setScaling(Opts* o, const ScriptState& s) {
  if (s.scaling.given) o->SetScaling(static_cast<SCALING>(s.scaling.value));
}

template <class Opts>
void setComponents(Opts* o, const ScriptState& s) {
  if (s.components.given) o->SetComponents(s.components.value);
}

// True for the two validations that use the leave-out number as a count. It does not look at the
// given flag, so callers test that first.
bool leaveOutCounts(const ScriptState& s) { return s.validation.value == VALIDATING_CROSS || s.validation.value == VALIDATING_STEP; }

// What a divide-by letter sets.
void setDivide(TransformOptions* t, const ScriptTransform& e) {
  // The place in this string is the divide choice itself: '1' gives 0, '2' gives 1, 'M' gives 2
  // and 'R' gives 3. Reordering the letters would change what scripts compute.
  const char* maskLetters = "12MR";
  const char* at = e.letter ? std::strchr(maskLetters, e.letter) : nullptr;
  if (at) {
    t->SetDivChoice(ULONG(at - maskLetters));
    // A number of 0 means no sample mask; any other number switches the mask on and names it.
    t->SetDivSmpMaskFlag(e.integer != 0 ? 1 : 0);
    t->SetDivMaskSmp(e.integer);
  } else if (e.letter == 'V') {
    t->SetDivChoice(DIV_ValueAtVariable);
    t->SetDivVar(e.integer);
  } else if (e.letter == 'S') {
    // Unlike the mask letters, 'S' sets the flag whatever the number is. A letter matched by no
    // branch leaves the divide settings as they were.
    t->SetDivChoice(DIV_SampleVector);
    t->SetDivSmpMaskFlag(1);
    t->SetDivSmp(e.integer);
  }
}

void setBaseline(TransformOptions* t, const ScriptTransform& e) {
  ULONG choice;
  switch (e.letter) {
    case 'C': choice = BL_CubicFit; break;
    case 'L': choice = BL_LinearFit; break;
    case 'Q': choice = BL_QuadraticFit; break;
    // Returns early because the number here is the sample to subtract, not a mask as it is for the
    // three fits.
    case 'S':
      t->SetBLChoice(BL_SubtractSample);
      t->SetBLSmpToSub(e.integer);
      return;
    // Only the settings are skipped: PopulateXFRMOpts has already entered the step in the list,
    // and the script's other transforms go on.
    default: PostScriptMessage("Script: Baseline Correct transform has invalid type."); return;
  }
  t->SetBLChoice(choice);
  t->SetBLSmpMaskFlag(e.integer != 0 ? 1 : 0);
  t->SetBLMaskSmp(e.integer);
}

// Writes the settings of one step. The meaning of integer, value and letter depends on the kind:
// integer may be a derivative or smoothing number, a sample, a variable or a packed pair. Both
// derivative kinds go through the same setter. A kind without a case has no settings copied.
void setTransform(TransformOptions* t, const ScriptTransform& e) {
  switch (e.kind) {
    case XFM_FirstDerivative:
    case XFM_SecondDerivative: t->SetDerivative(e.integer); break;
    case XFM_Smooth: t->SetSmooth(e.integer); break;
    case XFM_Multiply:
      if (e.letter == 'S') {
        t->SetMultChoice(MULT_BySample);
        t->SetMultSmpIdx(e.integer);
      } else if (e.letter == 'V') {
        t->SetMultChoice(MULT_ByValue);
        t->SetMultiplyVal(e.value);
      }
      break;
    case XFM_Normalize: t->SetNormalize(e.value); break;
    case XFM_Subtract:
      // The two choices exclude each other: the transform subtracts the variable only while
      // the value choice is off, so each letter turns the other choice off.
      if (e.letter == '#') {
        t->SetSubButton1(1);
        t->SetSubButton2(0);
        t->SetSubValue(e.value);
      } else if (e.letter == 'V') {
        t->SetSubButton1(0);
        t->SetSubButton2(1);
        t->SetSubVar(e.integer);
      }
      break;
    case XFM_MSC:
      t->SetMSCSmpMaskFlag(e.integer != 0 ? 1 : 0);
      t->SetMSCMaskSmp(e.integer);
      break;
    case XFM_DivideBy: setDivide(t, e); break;
    case XFM_BaselineCorrect: setBaseline(t, e); break;
    case XFM_Align:
      // The anchor sample travels in the low half of the packed number.
      t->SetAlignWindowSize(e.integer / kAlignPacking);
      // With 327683, the division gives window 5 and the remainder gives sample 3, since 5 * 65536
      // + 3 = 327683. A sample number above 65535 would spill into the window size.
      t->SetAlignSmp(e.integer % kAlignPacking);
      break;
    case XFM_Whittaker:
      t->SetWhittakerLam(e.value);
      t->SetWhittakerP(e.value2);
      break;
    default: break;
  }
}

}  // namespace

Options* PopulateALSOpts(const ScriptState& s) {
  ALSOptions* o = made<ALSOptions>();
  setScaling(o, s);
  setComponents(o, s);
  if (s.nonNegAmounts.given) o->SetNonNegativityOfAmounts(int(s.nonNegAmounts.value));
  if (s.nonNegProfiles.given) o->SetNonNegativityOfProfiles(int(s.nonNegProfiles.value));
  if (s.unimodAmounts.given) o->SetUnimodalityOfAmounts(int(s.unimodAmounts.value));
  if (s.unimodProfiles.given) o->SetUnimodalityOfProfiles(int(s.unimodProfiles.value));
  if (s.closure.given) o->SetClosureChoice(static_cast<CLOSURE_CHOICE>(s.closure.value));
  if (s.initialEstimates.given) o->SetInitialEstimatesSource(static_cast<INIT_ESTIMATES_SRC>(s.initialEstimates.value));
  return o;
}

// Serves PCR, PLS and PLS-DA, which share CALOptions. Only PLS-DA is told apart, because it takes
// its class variable from a setting of its own.
Options* PolulateCALOpts(const ScriptState& s, const char* algorithm) {
  const bool plsda = algorithm && std::strcmp(algorithm, "PLS-DA") == 0;
  CALOptions* o = made<CALOptions>();
  setScaling(o, s);
  // A count above 255 is refused whole when the options are given to the algorithm.
  setComponents(o, s);
  if (s.validation.given) {
    o->SetValidation(static_cast<VALIDATING>(s.validation.value));
    if (leaveOutCounts(s)) {
      o->SetLeaveOut(s.leaveOut.value);
    } else if (s.validation.value == VALIDATING_CLASS) {
      // With active class validation, PCR and PLS read the leave-out number as the index of the
      // class variable. PLS-DA drops the validation back to none and ignores that number.
      if (plsda)
        o->SetValidation(VALIDATING_NONE);
      else
        o->SetClassVarIndexForYs(s.leaveOut.value);
    }
  }
  // Stands outside the validation block, so PLS-DA gets its class variable even when the script
  // chose no validation.
  if (plsda && s.classIndex.given) o->SetClassVarIndexForYs(s.classIndex.value);
  return o;
}

// Scaling and a component count given in the script are not passed on for CLS.
Options* PopulateCLSOpts(const ScriptState& s) {
  CLSOptions* o = made<CLSOptions>();
  if (s.validation.given) {
    o->SetValidation(static_cast<VALIDATING>(s.validation.value));
    if (leaveOutCounts(s)) o->SetLeaveOut(s.leaveOut.value);
  }
  if (s.probability.given) o->SetModPro(s.probability.value);
  return o;
}

Options* PopulateHCAOpts(const ScriptState& s) {
  HCAOptions* o = made<HCAOptions>();
  setScaling(o, s);
  if (s.distance.given) o->SetDistance(static_cast<DISTANCE>(s.distance.value));
  if (s.linkage.given) o->SetClusterMethod(static_cast<CLUSTERING>(s.linkage.value));
  // Any nonzero value becomes 1.
  if (s.sampleVectors.given) o->SetSmpVectors(s.sampleVectors.value ? 1 : 0);
  return o;
}

Options* PopulateKNNOpts(const ScriptState& s) {
  KNNOptions* o = made<KNNOptions>();
  setScaling(o, s);
  setComponents(o, s);
  return o;
}

Options* PolulateLWROpts(const ScriptState& s) {
  LWROptions* o = made<LWROptions>();
  setScaling(o, s);
  setComponents(o, s);
  if (s.neighbours.given) o->SetNeighbors(s.neighbours.value);
  if (s.regressionAlg.given) o->SetAlgoID(s.regressionAlg.value);
  return o;
}

Options* PopulateMCROpts(const ScriptState& s) {
  CRESOptions* o = made<CRESOptions>();
  setComponents(o, s);
  return o;
}

Options* PopulatePCAOpts(const ScriptState& s) {
  // Checked before the object is made, so there is nothing to release on this path. 255 passes;
  // 256 is reported through RefuseCount and gives null.
  if (s.components.given && s.components.value > kMaxByteCount) {
    PCAOptions::RefuseCount("PopulatePCAOpts", "number of factors", s.components.value);
    return nullptr;
  }
  PCAOptions* o = made<PCAOptions>();
  setScaling(o, s);
  setComponents(o, s);
  bool kept = true;
  if (s.validation.given) {
    o->SetValidation(static_cast<VALIDATING>(s.validation.value));
    // With any other validation the leave-out number is not used, and kept stays true.
    if (leaveOutCounts(s)) kept = o->SetLeaveOut(s.leaveOut.value);
  }
  if (s.rotation.given) {
    o->SetRotationType(static_cast<ROTATING>(s.rotation.value));
    // The setter stands left of && so that it runs even after a refused leave-out count.
    kept = o->SetRotateNum(s.rotateCount.value) && kept;
  }
  if (s.qThreshold.given) o->SetQthreshFlag(int(s.qThreshold.value));
  // One refused count discards the whole object, so the caller gets null rather than options that
  // differ from the script.
  if (!kept) {
    o->Release();
    return nullptr;
  }
  return o;
}

Options* PopulateSIMCAOpts(const ScriptState& s) {
  SIMCAOptions* o = made<SIMCAOptions>();
  setScaling(o, s);
  setComponents(o, s);
  if (s.scope.given) o->SetScope(static_cast<SCOPE>(s.scope.value));
  if (s.probability.given) o->SetModPro(s.probability.value);
  return o;
}

// The match is exact and case matters. A name added here but not to the chain in
// BuildScriptOptions would end up in the CAL builder.
bool HasScriptOptionBuilder(const char* algorithm) {
  static const char* const names[] = {"ALS", "CLS", "HCA", "KNN", "LWR", "MCR", "PCA", "PCR", "PLS", "PLS-DA", "SIMCA"};
  if (!algorithm) return false;
  for (const char* n : names)
    if (std::strcmp(n, algorithm) == 0) return true;
  return false;
}

// Null means either a name without a builder or a count that PopulatePCAOpts refused;
// HasScriptOptionBuilder tells the two apart.
Options* BuildScriptOptions(const char* algorithm, const ScriptState& s) {
  if (!HasScriptOptionBuilder(algorithm)) return nullptr;
  // Safe to build from the pointer, as a null name has already left through the check above.
  const std::string name = algorithm;
  if (name == "ALS") return PopulateALSOpts(s);
  if (name == "CLS") return PopulateCLSOpts(s);
  if (name == "HCA") return PopulateHCAOpts(s);
  if (name == "KNN") return PopulateKNNOpts(s);
  if (name == "LWR") return PolulateLWROpts(s);
  if (name == "MCR") return PopulateMCROpts(s);
  if (name == "PCA") return PopulatePCAOpts(s);
  if (name == "SIMCA") return PopulateSIMCAOpts(s);
  // What remains is PCR, PLS or PLS-DA; the name goes along because the builder treats PLS-DA
  // differently.
  return PolulateCALOpts(s, algorithm);
}

// The arrays run in parallel and must each hold count entries: entry i of all five describes one
// step. The steps keep the order of the arrays.
TransformOptions* PopulateXFRMOpts(ULONG count, const ULONG* kinds, const char* letters, const ULONG* integers,
                                   const float* values, const float* values2) {
  auto* t = new TransformOptions;
  t->AddRef();
  // When the count is refused, the object still goes back, held for the caller, with no step
  // written.
  if (!t->SetArrayIdx(count)) return t;
  for (ULONG i = 0; i < count; ++i) {
    // Positions count from 1 while the arrays count from 0, so two transforms fill positions 1 and
    // 2.
    t->SetArray(i + 1, kinds[i]);
    setTransform(t, {kinds[i], letters[i], integers[i], values[i], values2[i]});
  }
  return t;
}

// Splits the list into the parallel arrays the other overload takes. The arrays have a fixed size,
// so list.count must not exceed kScriptMaxTransforms.
TransformOptions* PopulateXFRMOpts(const ScriptTransformList& list) {
  ULONG kinds[kScriptMaxTransforms], integers[kScriptMaxTransforms];
  char letters[kScriptMaxTransforms];
  float values[kScriptMaxTransforms], values2[kScriptMaxTransforms];
  for (ULONG i = 0; i < list.count; ++i) {
    const ScriptTransform& e = list.entries[i];
    kinds[i] = e.kind, letters[i] = e.letter, integers[i] = e.integer, values[i] = e.value, values2[i] = e.value2;
  }
  return PopulateXFRMOpts(list.count, kinds, letters, integers, values, values2);
}
