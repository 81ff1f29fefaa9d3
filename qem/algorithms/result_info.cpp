// The information lines a driver assembles into label/value pairs, and the two forms the base
// makes of them: the display lines of the object manager and the "INFO" text of a result set.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/option_texts.h"
#include "qem/workspace/result_functions.h"
#include "shared/held_record.h"
#include "shared/transform_options_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/text_string.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr char kSource[] = "AlgorithmServer::GetAlgInfo";
// One display line is 22 columns of label and 21 of value, 43 in all.
constexpr int kLabelWidth = 22;
constexpr int kValueWidth = 21;
constexpr ULONG kWrapLength = 20;
constexpr ULONG kTransformResultKind = 15;

// Lets a driver start a chain of information lines with null: the first call makes the list, with
// the one reference that passes along the chain, and later calls get it back unchanged. Null means
// memory ran out.
MvNames* started(MvNames* list) {
  if (list) return list;
  list = new MvNames(0u, 1u);
  if (NoMemoryFor(list, kSource)) return nullptr;
  list->AddRef();
  return list;
}

// Label and value are added together because the readers below step through the list two entries
// at a time; a single extra entry would shift the labels and values after it.
MvNames* pair(MvNames* list, const char* label, const std::string& value) {
  list = started(list);
  if (list) {
    list->Add(label);
    list->Add(value.c_str());
  }
  return list;
}

std::string format(const char* form, unsigned n) {
  char text[32];
  std::snprintf(text, sizeof text, form, n);
  return text;
}

std::string decimal(ULONG n) { return format("%u", static_cast<unsigned>(n)); }

std::string textOf(MvName* name) { return name && name->Text() ? name->Text() : ""; }

// A new name answered by the option vocabularies (count 0) as text.
std::string vocabulary(MvName* name) {
  // held looks idle, but its end drops the name on return, after textOf has copied the text.
  Counted<MvName> held = Counted<MvName>::Hold(name);
  return textOf(name);
}

std::string orEmpty(const char* text) { return text ? text : ""; }

// The constraint and iteration texts are new buffers the caller frees.
std::string taken(const char* text) {
  // Copied before the buffer goes; null gives an empty text, and delete[] ignores it.
  std::string out = orEmpty(text);
  delete[] text;
  return out;
}

BaseRes* resultOf(ULONG handle) { return dynamic_cast<BaseRes*>(qemGetAlgResult(handle, nullptr, nullptr)); }

DataType* item(ULONG handle, const char* name) {
  return qemAlgResAvailable(handle, name, nullptr) ? qemGetAlgResult(handle, name, nullptr) : nullptr;
}

// The text of a name, text or text-value item; false when there is none.
bool itemText(ULONG handle, const char* name, std::string& out) {
  // A null data fails each cast in turn, so an absent item ends in false with out unchanged.
  DataType* data = item(handle, name);
  if (auto* n = dynamic_cast<MvName*>(data)) return out = textOf(n), true;
  if (auto* t = dynamic_cast<TextString*>(data)) return out = orEmpty(t->Text()), true;
  auto* v = dynamic_cast<DataValueType*>(data);
  if (!v || !v->IsValueType(VALUE_TEXT)) return false;
  const char* text = nullptr;
  // The value's storage holds the address of the text, so the pointer is copied out here, not the
  // characters.
  std::memcpy(&text, v->Value(), sizeof text);
  out = orEmpty(text);
  return true;
}

// The number held by a value item; false when there is none.
bool itemNumber(ULONG handle, const char* name, double& out) {
  auto* v = dynamic_cast<DataValueType*>(item(handle, name));
  if (!v) return false;
  const void* p = v->Value();
  // Value() has no type, so the tag decides how many bytes are read; a wrong case would read the
  // wrong width. Kinds not listed answer false and leave out as it was.
  switch (v->GetValueType()) {
    case VALUE_BOOL:
    case VALUE_UCHAR:
      out = *static_cast<const unsigned char*>(p);
      return true;
    case VALUE_INT:
      out = *static_cast<const int*>(p);
      return true;
    case VALUE_FLOAT:
      out = *static_cast<const float*>(p);
      return true;
    case VALUE_DOUBLE:
      out = *static_cast<const double*>(p);
      return true;
    case VALUE_ULONG:
      out = *static_cast<const ULONG*>(p);
      return true;
    default:
      return false;
  }
}

std::string trimmed(const char* text) {
  std::string in = orEmpty(text);
  std::string out(in.size() + 1, '\0');
  StrTrim(in.c_str(), &out[0]);
  // Building the result from c_str() ends it at the first terminator, which drops the padding left
  // over from the trimmed characters.
  return out.c_str();
}

// A value that does not fit its field keeps its start and ends in "...", so no later line is lost.
std::string fitted(const char* value) {
  std::string v = trimmed(value);
  // A value of 25 characters keeps its first 18 and gains three dots, which fills the 21 columns
  // exactly.
  return v.size() > static_cast<size_t>(kValueWidth) ? v.substr(0, kValueWidth - 3) + "..." : v;
}

std::string displayLine(const char* label, const char* value) {
  // Without a value the label is given as it is, at any length; the transform lines depend on
  // this.
  if (!value || !*value) return orEmpty(label);
  char left[kStrShortLimit + 1];
  char right[kValueWidth + 1];
  LJustify(label, kLabelWidth, left);
  RJustify(fitted(value).c_str(), kValueWidth, right);
  return std::string(left) + right;
}

}  // namespace

// --- information lines ---

MvNames* AlgorithmServer::InfoModelName(ULONG h, MvNames* list) {
  std::string name;
  if (!itemText(h, "ModelName", name)) return started(list);
  size_t colon = name.find(':');
  return pair(list, "Model name:", colon == std::string::npos ? "???" : name.substr(colon + 1));
}

MvNames* AlgorithmServer::InfoSourceSet(ULONG h, MvNames* list) {
  std::string text;
  return itemText(h, "ModelXclName", text) ? pair(list, "Source set:", text) : started(list);
}

MvNames* AlgorithmServer::InfoSourceFile(ULONG h, MvNames* list) {
  std::string text;
  return itemText(h, "SourceFileName", text) ? pair(list, "Source file:", text) : started(list);
}

MvNames* AlgorithmServer::InfoModelXVars(ULONG h, MvNames* list) {
  auto* model = dynamic_cast<DataBitmap*>(item(h, "ModelColBitmap"));
  // Set bits are exclusions, so the unset ones are counted.
  return pair(list, "# Included X vars:", model ? decimal(model->TotalUnset()) : "Unavailable");
}

MvNames* AlgorithmServer::InfoPreprocessing(ULONG h, MvNames* list) {
  return pair(list, "Preprocessing:", vocabulary(ScalingText(GetScaling(resultOf(h)))));
}

MvNames* AlgorithmServer::InfoMaxFactors(ULONG h, MvNames* list) {
  return pair(list, "Maximum factors:", decimal(GetMaxComponents(resultOf(h))));
}

// Lists the optimum of each sub-model, numbered from 1. When the text passes 20 characters it is
// stored and the rest goes on under an empty label: single-digit counts such as " 3," take three
// characters, so the seventh, with more to follow, makes 21 and ends the line. Without sub-models
// one line with an empty value remains.
MvNames* AlgorithmServer::InfoOptimalFactors(ULONG h, MvNames* list) {
  list = started(list);
  ULONG n = GetNumSubModels(resultOf(h));
  const char* label = "Optimal factors:";
  std::string line;
  for (ULONG i = 1; i <= n && list; ++i) {
    line += format(" %u", static_cast<unsigned>(GetOptimalComponents(h, i)));
    if (i < n) line += ",";
    if (line.size() > kWrapLength) {
      list = pair(list, label, line);
      label = "";
      line.clear();
    }
  }
  return pair(list, label, line);
}

MvNames* AlgorithmServer::InfoValidation(ULONG h, MvNames* list) {
  BaseRes* result = resultOf(h);
  VALIDATING v = GetValidation(result);
  std::string text = vocabulary(ValidationText(v));
  std::string classVar;
  // Kinds 1 and 2 show the number left out, as in "Cross(3)"; kind 3 shows the class variable if
  // its item exists, as in "Class(Type)".
  if (v == 1 || v == 2)
    text += format("(%u)", static_cast<unsigned>(GetLeaveOut(result)));
  else if (v == 3 && itemText(h, "ValClassVarName", classVar))
    text += "(" + classVar + ")";
  return pair(list, "Validation:", text);
}

MvNames* AlgorithmServer::InfoRotation(ULONG h, MvNames* list) {
  BaseRes* result = resultOf(h);
  ROTATING r = GetRotationType(result);
  std::string text = vocabulary(RotationText(r));
  if (r != 0) text += format("(%u)", static_cast<unsigned>(GetRotateNum(result)));
  return pair(list, "Rotation:", text);
}

// A prediction reads its limit from the result item, with five decimals, and leaves the value
// empty when there is none. Otherwise the threshold comes from the result itself, where a negative
// one is shown by its size with a prefix: -0.95 reads "Using 0.9500".
MvNames* AlgorithmServer::InfoProbThreshold(ULONG h, bool prediction, MvNames* list) {
  char text[64] = "";
  if (prediction) {
    double limit = 0;
    if (itemNumber(h, "PredProbLimit", limit)) std::snprintf(text, sizeof text, "%.5f", limit);
  } else {
    double x = GetProbThreshold(resultOf(h));
    std::snprintf(text, sizeof text, x >= 0 ? "%.4f" : "Using %.4f", x >= 0 ? x : -x);
  }
  return pair(list, "Prob. threshold:", text);
}

MvNames* AlgorithmServer::InfoAugmentedResidual(ULONG h, MvNames* list) {
  double flag = 0;
  // A missing flag leaves the value empty and is not reported as "No".
  bool known = itemNumber(h, "AugmentSampleResiuals", flag);
  return pair(list, "Augmented Residual:", known ? (flag != 0 ? "Yes" : "No") : "");
}

MvNames* AlgorithmServer::InfoScope(ULONG h, MvNames* list) {
  return pair(list, "Scope:", vocabulary(ScopeText(GetScope(resultOf(h)))));
}

MvNames* AlgorithmServer::InfoMaxNeighbors(ULONG h, MvNames* list) {
  return pair(list, "Maximum neighbors:", decimal(GetMaxComponents(resultOf(h))));
}

MvNames* AlgorithmServer::InfoOptimalNeighbors(ULONG h, MvNames* list) {
  return pair(list, "Optimal neighbors:", decimal(GetOptimalComponents(h, 0)));
}

MvNames* AlgorithmServer::InfoClassVariable(ULONG h, MvNames* list) {
  const char* name = GetClassVarName(h);
  return pair(list, "Class Variable:", name && *name ? name : "Name unavailable");
}

MvNames* AlgorithmServer::InfoDistance(ULONG h, MvNames* list) {
  return pair(list, "Distance:", vocabulary(DistanceText(GetDistance(resultOf(h)))));
}

MvNames* AlgorithmServer::InfoLinkageMethod(ULONG h, MvNames* list) {
  return pair(list, "Linkage method:", vocabulary(LinkageText(GetClusterMethod(resultOf(h)))));
}

MvNames* AlgorithmServer::InfoOrientation(ULONG h, MvNames* list) {
  return pair(list, "Orientation:", GetSmpVectors(resultOf(h)) ? "Sample" : "Variable");
}

MvNames* AlgorithmServer::InfoNumComponents(ULONG h, MvNames* list) {
  return pair(list, "# of Components:", decimal(GetMaxComponents(resultOf(h))));
}

MvNames* AlgorithmServer::InfoBaselineType(ULONG h, MvNames* list) {
  Counted<MvName> name = Counted<MvName>::Adopt(GetBaselineTypeName(h));
  return pair(list, "Baseline Type:", textOf(name.get()));
}

MvNames* AlgorithmServer::InfoIncludedSamples(ULONG h, MvNames* list) {
  return pair(list, "# of Included Samples:", decimal(GetNumIncludedSamples(resultOf(h))));
}

MvNames* AlgorithmServer::InfoIncludedXVars(ULONG h, MvNames* list) {
  return pair(list, "# of Included X vars:", decimal(GetNumIncludedXVars(resultOf(h))));
}

MvNames* AlgorithmServer::InfoAssumedSources(ULONG h, MvNames* list) {
  return pair(list, "Assumed # of Sources:", decimal(GetMaxComponents(resultOf(h))));
}

MvNames* AlgorithmServer::InfoOptimalSolution(ULONG h, MvNames* list) {
  ULONG k = GetOptimalComponents(h, 0);
  ULONG m = GetOptimalSolution(resultOf(h));
  // Places k on a scale from 0 to 1: 3 of 11 gives 2 / 10 = 0.20. A single solution would divide
  // by zero, so m up to 1 gives 0.00. The casts come before the subtraction because an unsigned 0
  // minus 1 would wrap around.
  double at = m > 1 ? (static_cast<double>(k) - 1.0) / (static_cast<double>(m) - 1.0) : 0.0;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f (= %u of %u)", at, static_cast<unsigned>(k), static_cast<unsigned>(m));
  return pair(list, "Optimal Solution:", text);
}

MvNames* AlgorithmServer::InfoMaxSources(ULONG h, MvNames* list) {
  return pair(list, "Maximum # of Sources:", decimal(GetMaxComponents(resultOf(h))));
}

MvNames* AlgorithmServer::InfoNumSources(ULONG h, bool final, MvNames* list) {
  return pair(list, final ? "# of Sources:" : "Current # of Sources:", decimal(GetOptimalComponents(h, 0)));
}

MvNames* AlgorithmServer::InfoConstraints(ULONG h, MvNames* list) {
  BaseRes* result = resultOf(h);
  list = pair(list, "- Unimodality", taken(GetUnimodalityText(result)));
  list = pair(list, "- Nonnegativity", taken(GetNonNegativityText(result)));
  list = pair(list, "- Closure", taken(GetClosureText(result)));
  return pair(list, "- Initial Estimates", taken(GetInitialEstimatesText(result)));
}

MvNames* AlgorithmServer::InfoIterations(ULONG h, MvNames* list) {
  BaseRes* result = resultOf(h);
  list = pair(list, "# of Iterations:", taken(GetIterationsText(result)));
  const char* convergence = GetConvergenceText(result);
  // A null text means no convergence line at all, unlike an empty one, which still gets its label.
  return convergence ? pair(list, "Convergence value:", taken(convergence)) : list;
}

MvNames* AlgorithmServer::InfoBestNeighbors(ULONG h, MvNames* list) {
  return pair(list, "Best # neighbors:", decimal(GetBestNeighbors(resultOf(h))));
}

MvNames* AlgorithmServer::InfoBestFactors(ULONG h, MvNames* list) {
  return pair(list, "Best # factors:", decimal(GetBestFactors(resultOf(h))));
}

MvNames* AlgorithmServer::InfoRegressionAlg(ULONG h, MvNames* list) {
  ALGO_ID alg = GetRegressionAlg(resultOf(h));
  return pair(list, "Regression alg: ", alg == 5 ? "PLS" : alg == 6 ? "PCR" : "");
}

MvNames* AlgorithmServer::InfoYVariable(ULONG h, MvNames* list) {
  const char* name = GetYVarName(h);
  return pair(list, "Y Variable:", name && *name ? name : "Name unavailable");
}

// For an adjusted prediction the context's own settings are described; otherwise the line tells
// whether the result has transfer enabled. The result already in the context is preferred to
// looking it up by handle.
MvNames* AlgorithmServer::InfoCalibTransfer(AlgContext* context, bool adjusted, MvNames* list) {
  if (!context) return started(list);
  if (adjusted) {
    Counted<MvName> text = Counted<MvName>::Adopt(
        AdjustDescription(context->adjustType, context->adjustNumberPerClass, context->adjustPiecewiseWindowPts));
    return pair(list, "Calib Transfer:", textOf(text.get()));
  }
  BaseRes* result = context->result ? context->result : resultOf(context->hResult);
  return pair(list, "Calib Transfer:", GetCalibTransfer(result) ? "Enabled" : "Not enabled");
}

MvNames* AlgorithmServer::InfoQThreshold(ULONG h, MvNames* list) {
  return pair(list, "Q threshold:", GetQthreshFlag(resultOf(h)) ? "Enabled" : "Not enabled");
}

// Type 1 with 0 per class gives "Additive, Mean"; type 4 with 3 per class and 5 points gives
// "Piecewise 5 points, 3". Type 0 is "None" without a count, and types above 4 give an empty text.
// The name carries one reference for the caller, who adopts it, or is null when memory is short.
MvName* AlgorithmServer::AdjustDescription(ULONG type, ULONG numberPerClass, ULONG windowPoints) {
  char* t = GetAdjustTypeText(static_cast<MvADJUST>(type));
  std::string kind = orEmpty(t);
  delete[] t;
  std::string count = numberPerClass ? format("%i", static_cast<unsigned>(numberPerClass)) : "Mean";
  std::string text;
  if (type == 0)
    text = kind;
  else if (type <= 3)
    text = kind + ", " + count;
  else if (type == 4)
    text = kind + format(" %u points, ", static_cast<unsigned>(windowPoints)) + count;
  MvName* name = new MvName(text.c_str(), 0);
  if (NoMemoryFor(name, "AlgorithmServer::AdjustDescription")) return nullptr;
  name->AddRef();
  return name;
}

// Each transform goes in as a label with an empty value, which keeps the list in pairs and lets
// displayLine give it whole. A null record leaves the list as it was, even null.
MvNames* AlgorithmServer::AppendTransformLines(TransformOptionsTR* record, MvNames* list) {
  if (!record) return list;
  list = pair(list, "Transforms:", "");
  NStringChar* lines = record->GetArrayIdx() ? record->GenLogText() : nullptr;
  if (!lines) return pair(list, "   None", "");
  ULONG tag = lines->Tag();
  for (ULONG i = 0; i < record->GetArrayIdx(); ++i) list = pair(list, orEmpty(NameInSet(lines, i)).c_str(), "");
  lines->UnTag(tag);
  return list;
}

// --- the two forms ---

namespace {

// A result that cannot be found counts as no transform result, so the transform section is added
// for it.
bool isTransformResult(AlgContext* context) {
  BaseRes* result = context->result ? context->result : resultOf(context->hResult);
  return result && result->ID_Translate() == kTransformResultKind;
}

// i counts from 0 whatever the list's base index is, and null entries become empty texts.
const char* at(MvNames* list, ULONG i) {
  const char* text = list->Ref(list->GetBaseIndex() + i);
  return text ? text : "";
}

}  // namespace

// The driver's pairs carry one reference for this caller; the lines answered are new, of count 0,
// as the object manager takes them.
MvNames* AlgorithmServer::DoGetAlgInfo(AlgContext* context) {
  TransformOptionsTR* record = context ? context->TrnOpts() : nullptr;
  if (!record) return nullptr;
  ULONG tag = record->Tag();
  Counted<MvNames> pairs = Counted<MvNames>::Adopt(GetAlgInfo(context));
  // Release passes the reference on to AppendTransformLines, which answers the same list, or a new
  // one if the driver gave none; the answer is adopted again. Leaving the reference in pairs
  // meanwhile would drop it twice.
  if (!isTransformResult(context)) pairs = Counted<MvNames>::Adopt(AppendTransformLines(record, pairs.Release()));
  MvNames* lines = new MvNames(0u, 1u);
  if (!NoMemoryFor(lines, kSource)) {
    ULONG n = pairs ? pairs->Size() / 2 : 0;
    for (ULONG i = 0; i < n; ++i) lines->Add(displayLine(at(pairs.get(), 2 * i), at(pairs.get(), 2 * i + 1)).c_str());
  }
  record->UnTag(tag);
  return lines;
}

// Writes into the caller's out and answers it, or null with out unchanged. Each pair becomes
// label, tab and value, trimmed but without the column widths of the display form, so long values
// stay whole.
MvName* AlgorithmServer::ComposeAlgInfo(AlgContext* context, MvName* out) {
  TransformOptionsTR* record = context ? context->TrnOpts() : nullptr;
  if (!record || !out) return nullptr;
  ULONG tag = record->Tag();
  Counted<MvNames> pairs = Counted<MvNames>::Adopt(GetAlgInfo(context));
  std::vector<std::string> entries;
  ULONG n = pairs ? pairs->Size() / 2 : 0;
  for (ULONG i = 0; i < n; ++i)
    entries.push_back(trimmed(at(pairs.get(), 2 * i)) + "\t" + trimmed(at(pairs.get(), 2 * i + 1)));
  if (!isTransformResult(context)) {
    // The section goes into a list of its own and is copied entry by entry, so its lines get no
    // tab; the empty values among them are dropped when the text is joined.
    Counted<MvNames> section = Counted<MvNames>::Adopt(AppendTransformLines(record, nullptr));
    for (ULONG i = 0; section && i < section->Size(); ++i) entries.push_back(at(section.get(), i));
  }
  BaseRes* result = context->result ? context->result : resultOf(context->hResult);
  // TimeStamp_GenRef hands over a reference, hence Adopt; without a result the date line ends
  // after its label.
  Counted<MvName> stamp = Counted<MvName>::Adopt(result ? result->TimeStamp_GenRef() : nullptr);
  entries.push_back("");
  entries.push_back("Algorithm date:     " + textOf(stamp.get()));
  std::string text;
  for (const std::string& e : entries)
    if (!e.empty()) text += e + "\r\n";
  out->Set(text.c_str());
  record->UnTag(tag);
  return out;
}
