/*
 * Maps option codes to display texts and reads the prediction preferences. The text functions
 * index their own tables through TextOf, apart from the one for the adjustment type, which answers
 * a plain character copy. The numeric preference getters pack default, minimum and maximum into
 * one definition string and pass it with the key at each read, so nothing is cached here. The two
 * Init functions call getters only for the entries this creates and drop the values.
 */
#include "qem/algorithms/option_texts.h"

#include <cstdio>

#include "qem/prefs/pref_functions.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/mv_name.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr const char* kUndefined = "Undefined";
constexpr const char* kSection = "Prediction Options";

// The code is the index, so the order of a table is fixed by its enum. N comes from the table
// itself: ScopeText has two texts, so 2 already reads "Undefined".
template <size_t N>
MvName* TextOf(const char* const (&texts)[N], uint32_t value) {
  return new MvName(value < N ? texts[value] : kUndefined, 0);
}

// %f writes six decimals: 0.95f with its limits becomes "0.950000/0.000100/0.999900". A default or
// limit below 0.0000005 would be written as zero.
float FloatPref(const char* key, float value, float min, float max) {
  char def[96];
  std::snprintf(def, sizeof def, "%f/%f/%f", value, min, max);
  return qemUserPrefFloatGet(kSection, key, def);
}

ULONG UIntPref(const char* key, ULONG value, ULONG min, ULONG max) {
  // Three ten-digit numbers, two slashes and the terminator need 33 characters, so 48 hold any
  // 32-bit values.
  char def[48];
  std::snprintf(def, sizeof def, "%u/%u/%u", value, min, max);
  return qemUserPrefUIntGet(kSection, key, def);
}

// Null when no text comes back. The name carries no reference yet, so a caller must hold it or
// Shake it. The text is given back only after the name was built from it.
MvName* NamePref(const char* key) {
  char* text = qemUserPrefStrGen(kSection, key, "Mask");
  if (!text) return nullptr;
  MvName* name = new MvName(text, 0);
  i_free(text);
  return name;
}

}  // namespace

MvName* ScalingText(SCALING value) {
  static const char* const texts[] = {"None", "Autoscale", "Mean-center", "Range scale", "Variance scale", "Pareto"};
  return TextOf(texts, value);
}

MvName* ValidationText(VALIDATING value) {
  static const char* const texts[] = {"None", "Cross", "Step", "Class"};
  return TextOf(texts, value);
}

MvName* RotationText(ROTATING value) {
  static const char* const texts[] = {"None", "Raw", "Normal", "Weighted", "Weighted Normal"};
  return TextOf(texts, value);
}

MvName* LinkageText(CLUSTERING value) {
  static const char* const texts[] = {"Single", "Centroid", "Complete", "Incremental", "Median", "Group Average", "Flexible"};
  return TextOf(texts, value);
}

MvName* DistanceText(DISTANCE value) {
  static const char* const texts[] = {"Euclidean", "Euclidean (no init)"};
  return TextOf(texts, value);
}

MvName* ScopeText(SCOPE value) {
  static const char* const texts[] = {"Local", "Global"};
  return TextOf(texts, value);
}

char* GetAdjustTypeText(MvADJUST value) {
  static const char* const texts[] = {"None", "Additive", "Multiplicative", "Direct", "Piecewise"};
  return DupString(value < sizeof texts / sizeof *texts ? texts[value] : "");
}

double GetPdtClassificationProb() { return FloatPref("Classfication Probability", 0.95f, 0.0001f, 0.9999f); }
MvADJUST GetPdtClassificationAdjustType() {
  // The range 0 to 4 matches the five texts of GetAdjustTypeText.
  return static_cast<MvADJUST>(UIntPref("Classfication Adjust Type", 0, 0, 4));
}
MvName* GetPdtClassificationAdjustMaskVarName() { return NamePref("Classfication Adjust Mask Var"); }
ULONG GetPdtClassificationAdjustWindow() { return UIntPref("Classfication Adjust Window", 0, 0, 1000); }
double GetPdtClassificationPInvTolerance() {
  // All three figures are equal, which leaves 0.0001 as the only value in range.
  return FloatPref("Classification PInv Tolerance", 0.0001f, 0.0001f, 0.0001f);
}
bool GetClassificationMeanChoice() {
  return qemUserPrefBoolGet(kSection, "Classification Category Mean for Adjust No=0, Yes=1", false);
}
bool GetPdtClassificationAugmentChoice() {
  return qemUserPrefBoolGet(kSection, "Classification Augment Sample Resid No=0, Yes=1", false);
}
float GetPdtRegressionProb() { return FloatPref("Regression Probability", 0.95f, 0.0001f, 0.9999f); }
MvADJUST GetPdtRegressionAdjustType() { return static_cast<MvADJUST>(UIntPref("Regression Adjust Type", 0, 0, 4)); }
MvName* GetPdtRegressionAdjustMaskVarName() { return NamePref("Regression Adjust Mask Var"); }
ULONG GetPdtRegressionAdjustWindow() { return UIntPref("Regression Adjust Window", 0, 0, 1000); }
float GetPdtRegressionPInvTolerance() { return FloatPref("Regression PInv Tolerance", 0.0001f, 0.0001f, 0.0001f); }
ULONG GetPdtModAdjustSmpLimit() { return UIntPref("Mod Adjust Smp Limit", 1, 1, 1000); }
bool GetPdtSampleSelectAlg() { return qemUserPrefBoolGet(kSection, "Sample Select Alg KS=0, LEV=1", false); }

void InitPdtClassificationPrefs() {
  GetPdtSampleSelectAlg();
  GetPdtModAdjustSmpLimit();
  GetPdtClassificationPInvTolerance();
  GetClassificationMeanChoice();
  GetPdtClassificationProb();
  GetPdtClassificationAugmentChoice();
  GetPdtClassificationAdjustType();
  GetPdtClassificationAdjustWindow();
  // The name was made only to create its entry; nobody holds it, so it is dropped here.
  if (MvName* name = GetPdtClassificationAdjustMaskVarName()) name->Shake();
}

void InitPdtRegressionPrefs() {
  GetPdtSampleSelectAlg();
  GetPdtModAdjustSmpLimit();
  GetPdtRegressionPInvTolerance();
  GetPdtRegressionProb();
  GetPdtRegressionAdjustType();
  GetPdtRegressionAdjustWindow();
  if (MvName* name = GetPdtRegressionAdjustMaskVarName()) name->Shake();
}
