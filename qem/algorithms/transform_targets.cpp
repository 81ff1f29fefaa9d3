// The samples and variables the transforms of a run name: their check before a run, the sample
// vectors and masks made from them for the engine and the result set, the check of stored
// transforms on load, and which data edits they make a result depend on.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "interfaces/storvane.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/counted.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_vector_float.h"
#include "shared/run_options_tr.h"
#include "shared/transform_options_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/transform_options.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/record_conversions.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kTargetSource[] = "AlgorithmServer::TrnOptsTargetsAreOK";
// The mean and the sample vector are both divisors and share one slot: SetTrnOptsItem redirects 13
// to 7. They cannot collide, because the divide choice selects one or the other.
constexpr ULONG kDivideMeanItem = 13;
constexpr ULONG kDivideSampleItem = 7;

// Target errors, each with the offending sample number where it has one.
constexpr ULONG kDivideVariableOutside = 20714;
constexpr ULONG kMaskOutside = 20744;
constexpr ULONG kMaskIncluded = 20745;
constexpr ULONG kDivideSampleOutside = 20746;
constexpr ULONG kDivideSampleIncluded = 20747;
constexpr ULONG kSubtractSampleOutside = 20748;
constexpr ULONG kSubtractSampleIncluded = 20749;
constexpr ULONG kAnchorOutside = 20750;
constexpr ULONG kNoYBlock = 20751;
constexpr ULONG kMaskNotBinary = 20752;
constexpr ULONG kMultiplySampleOutside = 20756;
constexpr ULONG kMultiplySampleIncluded = 20757;

bool uses(TransformOptionsTR* r, ULONG method) { return r->IsMethodUsed(method); }

// The targets each method names, when the method is used.
bool divideAtVariable(TransformOptionsTR* r) { return uses(r, XFM_DivideBy) && r->GetDivChoice() == DIV_ValueAtVariable; }
bool divideBySample(TransformOptionsTR* r) { return uses(r, XFM_DivideBy) && r->GetDivChoice() == DIV_SampleVector; }
bool divideByMean(TransformOptionsTR* r) { return uses(r, XFM_DivideBy) && r->GetDivChoice() == DIV_SubsetMean; }
// The mask applies only to divide choices numbered below DIV_ValueAtVariable, so this test depends
// on the order of those constants.
bool divideMask(TransformOptionsTR* r) {
  return uses(r, XFM_DivideBy) && r->GetDivChoice() < DIV_ValueAtVariable && r->GetDivSmpMaskFlag();
}
bool subtractSample(TransformOptionsTR* r) {
  return uses(r, XFM_BaselineCorrect) && r->GetBLChoice() == BL_SubtractSample;
}
// Subtracting a sample takes no mask, so a mask flag still set under that choice is ignored.
bool baselineMask(TransformOptionsTR* r) {
  return uses(r, XFM_BaselineCorrect) && r->GetBLChoice() != BL_SubtractSample && r->GetBLSmpMaskFlag();
}
bool mscMask(TransformOptionsTR* r) { return uses(r, XFM_MSC) && r->GetMSCSmpMaskFlag(); }
bool multiplySample(TransformOptionsTR* r) { return uses(r, XFM_Multiply) && r->GetMultChoice() == MULT_BySample; }
bool subtractVariable(TransformOptionsTR* r) { return uses(r, XFM_Subtract) && r->GetSubButton2(); }
// This and withMethods accept null; the other predicates dereference r at once and need a caller
// that has already tested it.
bool aligned(TransformOptionsTR* r) { return r && r->AnyMethodUsed() && uses(r, XFM_Align); }

bool withMethods(TransformOptionsTR* r) { return r && r->AnyMethodUsed(); }

// Every active sample target, in the order the range question reads them, then the anchor.
std::vector<ULONG> sampleTargets(TransformOptionsTR* r, bool withAnchor) {
  // Only targets of methods in use are listed, so a sample number left over in an unused option
  // has no influence. The same sample may appear twice, which does not matter to callers that ask
  // whether any entry qualifies.
  std::vector<ULONG> out;
  if (multiplySample(r)) out.push_back(r->GetMultSmp());
  if (subtractSample(r)) out.push_back(r->GetBLSmpToSub());
  if (baselineMask(r)) out.push_back(r->GetBLMaskSmp());
  if (divideBySample(r)) out.push_back(r->GetDivSmp());
  if (divideMask(r)) out.push_back(r->GetDivMaskSmp());
  if (mscMask(r)) out.push_back(r->GetMSCMaskSmp());
  if (withAnchor && uses(r, XFM_Align)) out.push_back(r->GetAlignSmp());
  return out;
}

// Whether the bitmap (any base) leaves position i (from 1) out; positions beyond it are in.
bool leftOut(DataBitmap* bits, ULONG i) {
  // A set bit means excluded. Position 3 is bit 2 in a bitmap of base 0 and bit 3 in one of base
  // 1. A null bitmap excludes nothing.
  if (!bits || i == 0) return false;
  ULONG at = bits->GetBaseIndex() + i - 1;
  return bits->IsBit(at) && bits->TestBit(at);
}

// Unlike leftOut, this tells a position the bitmap covers from one beyond its end.
bool withinBitmap(DataBitmap* bits, ULONG i) { return bits && i >= 1 && bits->IsBit(bits->GetBaseIndex() + i - 1); }

// The result is always false, so a check can declare its error and fail in one expression, as in
// "condition || refuse(code)".
bool refuse(ULONG code) {
  err_Declare(kTargetSource, ERR_ERROR, code, 0);
  return false;
}

bool refuse(ULONG code, ULONG sample) {
  err_Declare(kTargetSource, ERR_ERROR, code, 1, ERR_PARAM_UNSIGNED, static_cast<unsigned>(sample));
  return false;
}

// Both pointers are borrowed: the caller must keep the bitmap and the X matrix alive while the
// checks run.
struct Targets {
  DataBitmap* rows;
  ULONG samples;
  Matrix* x;

  bool inRange(ULONG s) const { return s >= 1 && s <= samples; }
  // The sample must already be known to be in range, because Get is called with it directly. With
  // no X matrix the loop does not run and the row passes.
  bool binaryRow(ULONG s) const {
    for (ULONG c = 1; x && c <= x->GetCols(); ++c) {
      float v = x->Get(c, s);
      if (v != 0.0f && v != 1.0f) return false;
    }
    return true;
  }
  // A sample that must lie in the data and be left out of the set.
  bool excludedSample(ULONG s, ULONG outside, ULONG included) const {
    // The range is tested first because leftOut reports a position beyond the bitmap as included,
    // which would produce the wrong error.
    if (!inRange(s)) return refuse(outside, s);
    return leftOut(rows, s) || refuse(included, s);
  }
  bool maskSample(ULONG s) const {
    // excludedSample has already declared its error, so nothing is added here. Its success also
    // guarantees the range that binaryRow relies on.
    if (!excludedSample(s, kMaskOutside, kMaskIncluded)) return false;
    return binaryRow(s) || refuse(kMaskNotBinary, s);
  }
};

// Stops at the first bad target, so one call declares at most one error of its own. Targets of
// unused methods are skipped by the predicates.
bool checkTargets(TransformOptionsTR* r, ULONG xclHandle, const Targets& t) {
  if (divideAtVariable(r) && (r->GetDivVar() < 1 || r->GetDivVar() > qemGetNumIndepVars()))
    return refuse(kDivideVariableOutside);
  if (divideBySample(r) && !t.excludedSample(r->GetDivSmp(), kDivideSampleOutside, kDivideSampleIncluded))
    return false;
  if (divideMask(r) && !t.maskSample(r->GetDivMaskSmp())) return false;
  if (subtractSample(r) && !t.excludedSample(r->GetBLSmpToSub(), kSubtractSampleOutside, kSubtractSampleIncluded))
    return false;
  if (baselineMask(r) && !t.maskSample(r->GetBLMaskSmp())) return false;
  if (mscMask(r) && !t.maskSample(r->GetMSCMaskSmp())) return false;
  if (uses(r, XFM_Align)) {
    // The anchor only has to exist in the data; unlike the mask and vector samples it may belong
    // to the included set.
    if (!t.inRange(r->GetAlignSmp())) return refuse(kAnchorOutside, r->GetAlignSmp());
    // The Y block is generated just to learn whether there is one, and Counted lets it go at the
    // end of this block.
    Counted<Matrix> y = Counted<Matrix>::Hold(qemGenIncludedYBlock(xclHandle));
    if (!y) return refuse(kNoYBlock);
  }
  if (multiplySample(r) &&
      !t.excludedSample(r->GetMultSmp(), kMultiplySampleOutside, kMultiplySampleIncluded))
    return false;
  return true;
}

// An impossible row gives null instead of reaching GenRow.
Vector* rowOf(Matrix* x, ULONG s) { return x && s >= 1 && s <= x->GetRows() ? x->GenRow(s) : nullptr; }

// Column means over the rows the set keeps, every column kept.
Vector* includedMean(Matrix* x, DataBitmap* rows) {
  if (!x) return nullptr;
  Vector* mean = new Vector(x->GetCols(), 0);
  if (NoMemoryFor(mean, "AlgorithmServer::GenTrnOptsItems")) return nullptr;
  for (ULONG c = 1; c <= x->GetCols(); ++c) {
    // The sum is kept in double to limit rounding over many rows. Values 2, 4 and 9 with the third
    // row left out give 6 / 2 = 3; a column with no kept row gets 0 instead of a division by zero.
    double sum = 0;
    ULONG n = 0;
    for (ULONG r = 1; r <= x->GetRows(); ++r)
      if (!leftOut(rows, r)) sum += x->Get(c, r), ++n;
    mean->Set(c, n ? static_cast<float>(sum / n) : 0.0f);
  }
  return mean;
}

// A bit per X variable (base 1), set where the sample's value is not zero.
DataBitmap* maskOf(Matrix* x, ULONG s) {
  if (!x || s < 1 || s > x->GetRows()) return nullptr;
  // The bits are numbered from 1 to match the matrix columns, so a sample with values 0, 1, 1 sets
  // bits 2 and 3.
  DataBitmap* mask = new DataBitmap(x->GetCols(), false, 1);
  if (NoMemoryFor(mask, "AlgorithmServer::GenTrnOptsItems")) return nullptr;
  for (ULONG c = 1; c <= x->GetCols(); ++c) mask->SetBit(c, x->Get(c, s) != 0.0f);
  return mask;
}

// The anchor's values of the Y variables the set keeps, in column order.
Vector* anchorYValues(ULONG anchor, DataBitmap* cols) {
  Counted<Matrix> y = Counted<Matrix>::Hold(qemGenMainDependentData());
  if (!y || anchor < 1 || anchor > y->GetRows()) return nullptr;
  std::vector<float> kept;
  // The column bitmap counts X and Y variables in one sequence, so Y column j sits at first + j -
  // 1. If the Y variables start at 101, column 2 is looked up at position 102.
  ULONG first = qemGetDepVarsStart();
  for (ULONG j = 1; j <= y->GetCols(); ++j)
    if (!leftOut(cols, first + j - 1)) kept.push_back(y->Get(j, anchor));
  // The kept values are gathered first because the vector's size is known only after the
  // exclusions have been applied.
  Vector* out = new Vector(static_cast<ULONG>(kept.size()), 0);
  if (NoMemoryFor(out, "AlgorithmServer::GenTrnOptsItems")) return nullptr;
  for (ULONG k = 0; k < kept.size(); ++k) out->Set(k + 1, kept[k]);
  return out;
}

}  // namespace

void AlgorithmServer::ClearTrnOptsItems() { EmptyTransformItems(); }

void AlgorithmServer::SetTrnOptsItem(ULONG item, DataType* object) {
  SetTransformItem(item == kDivideMeanItem ? kDivideSampleItem : item, object);
}

bool AlgorithmServer::TrnOptsTargetsAreOK(AlgContext* context) {
  TransformOptionsTR* r = context ? context->TrnOpts() : nullptr;
  // With no context, no options or no method in use there is no target to be wrong, so the answer
  // is true.
  if (!withMethods(r)) return true;
  DataBitmap* rows = qemXSMRowBitmap(context->hXcl);
  Counted<Matrix> x = Counted<Matrix>::Hold(qemGenMainIndependentData());
  return checkTargets(r, context->hXcl, Targets{rows, qemGetNumSamples(), x.get()});
}

void AlgorithmServer::GenTrnOptsItems(TransformOptionsTR* r, AlgContext* context) {
  // Clearing comes before the null test, so items of an earlier run are gone even when nothing new
  // is made.
  ClearTrnOptsItems();
  if (!r || !context) return;
  Counted<Matrix> x = Counted<Matrix>::Hold(qemGenMainIndependentData());
  DataBitmap* cols = qemXSMColBitmap(context->hXcl);
  DataBitmap* rows = qemXSMRowBitmap(context->hXcl);
  // The reference taken here spans the call that stores the object and is dropped when the lambda
  // returns, so a new object is not left without an owner. A null object is passed on as well.
  auto put = [this](ULONG item, DataType* object) {
    Counted<DataType> held = Counted<DataType>::Hold(object);
    SetTrnOptsItem(item, object);
  };
  if (divideBySample(r)) put(kDivideSampleItem, rowOf(x.get(), r->GetDivSmp()));
  if (divideByMean(r)) put(kDivideMeanItem, includedMean(x.get(), rows));
  if (divideMask(r)) put(2, maskOf(x.get(), r->GetDivMaskSmp()));
  if (subtractSample(r)) put(4, rowOf(x.get(), r->GetBLSmpToSub()));
  if (baselineMask(r)) put(3, maskOf(x.get(), r->GetBLMaskSmp()));
  if (uses(r, XFM_Align)) {
    // Align needs three items: the anchor's X row, the anchor's values of the included Y
    // variables, and the whole included Y block.
    put(8, rowOf(x.get(), r->GetAlignSmp()));
    put(11, anchorYValues(r->GetAlignSmp(), cols));
    put(9, qemGenIncludedYBlock(context->hXcl));
  }
  if (uses(r, XFM_MSC)) put(0, includedMean(x.get(), rows));
  if (mscMask(r)) put(1, maskOf(x.get(), r->GetMSCMaskSmp()));
  if (multiplySample(r)) put(10, rowOf(x.get(), r->GetMultSmp()));
}

TransformOptionsTR* AlgorithmServer::GenRunTrnOptsTR(AlgContext* context, bool* failed) {
  // Null is returned both when there is nothing to transform and when something went wrong; the
  // flag tells the two apart, so a caller that must know has to pass it.
  if (failed) *failed = false;
  TransformOptionsTR* r = context ? context->TrnOpts() : nullptr;
  if (!withMethods(r)) return nullptr;
  // The targets are checked before any item is made, so the generators work with sample numbers
  // already found to be in range.
  if (!TrnOptsTargetsAreOK(context)) {
    if (failed) *failed = true;
    return nullptr;
  }
  GenTrnOptsItems(r, context);
  // The vectors and masks are attached to a copy, which leaves the context's own options without
  // them.
  TransformOptionsTR* copy = new TransformOptionsTR(r);
  if (NoMemoryFor(copy, "AlgorithmServer::GenRunTrnOptsTR")) {
    if (failed) *failed = true;
    return nullptr;
  }
  // The item numbers double as member roles. A member the copy does not accept is let go here,
  // since nothing else would take it.
  for (ULONG role : {0u, 1u, 2u, 3u, 4u, 7u, 8u, 9u, 10u, 11u}) {
    TagRef* member = GenTagRefFromDatatype(GetTransformItem(role));
    if (member && !copy->MemberShare(role, member)) member->ShakeTag();
  }
  return copy;
}

bool AlgorithmServer::StoreAlignAnchor(AlgContext* context, STOR_VANE_ID node) {
  TransformOptionsTR* r = context ? context->TrnOpts() : nullptr;
  if (!r) return false;
  // False is kept for missing options. A run without Align, or one whose record has no usable
  // anchor, still answers true and leaves the items as they were.
  if (!aligned(r)) return true;
  IShareData* store = qemSvInterface();
  TagRef* record = nullptr;
  if (!store || store->GetRecord(node, &record) < 0 || !record) return true;
  // The record's type is tested before the cast, because a node may hold a record that is not run
  // options.
  TransformOptionsTR* used = IsRunOptionsType(record->GetType()) ? static_cast<RunOptionsBase*>(record)->TrnOpts() : nullptr;
  TagRef* anchor = used ? used->MemberRef(kXfmRoleAlignAnchor) : nullptr;
  if (!anchor || anchor->GetType() != kTypeNVectorFloat) return true;
  Counted<Vector> v = Counted<Vector>::Hold(new Vector(static_cast<NVectorFloat*>(anchor), false));
  SetTrnOptsItem(kXfmRoleAlignAnchor, v.get());
  return true;
}

namespace {

// An item is written only if it exists and its predicate holds for the options, so a slot filled
// for another purpose is not stored under the wrong name.
struct StoredItem {
  ULONG item;
  const char* name;
  bool (*needed)(TransformOptionsTR*);
};

bool msc(TransformOptionsTR* r) { return uses(r, XFM_MSC); }
bool toc(TransformOptionsTR* r) { return uses(r, XFM_CalTransfer); }
bool align(TransformOptionsTR* r) { return uses(r, XFM_Align); }

// The names are the keys in the result set: TrnOptsValidForLoad looks for "AlignToAnchorOriginal
// Vector" by the same text, so the two must change together. Slot 7 is tied to divideBySample, so
// a subset mean sitting in it is not written as a sample vector.
constexpr StoredItem kStoredItems[] = {
    {0, "MSC Ideal Vector", msc},
    {1, "MSC RBM", mscMask},
    {2, "DivideBy RBM", divideMask},
    {3, "Baseline Correct RBM", baselineMask},
    {4, "Baseline Correct Smp To Subtract", subtractSample},
    {5, "TOC Ideal Vector", toc},
    {7, "DivideBySmp Vector", divideBySample},
    {10, "MultBySmp Vector", multiplySample},
    {11, "AlignToAnchorOriginal Vector", align},
    {12, "AlignToAnchor Vector", align},
};

}  // namespace

bool AlgorithmServer::StoreTrnOptsVectors(AlgContext* context, ULONG resultHandle) {
  TransformOptionsTR* r = context ? context->TrnOpts() : nullptr;
  if (!r) return false;
  TransformOptions* options = new TransformOptions(r);
  if (NoMemoryFor(options, "AlgorithmServer::StoreTrnOptsVectors")) return false;
  options->Validate();
  // The new options are held before they are handed to the result set, so they live until this
  // method returns and are then released.
  Counted<TransformOptions> held = Counted<TransformOptions>::Hold(options);
  bool stored = qemAddDatum(resultHandle, kTransformOptionsName, options, nullptr, true);
  // The options themselves are stored even when no method is in use; only the vectors are skipped.
  // The return value reports on the options alone.
  if (!r->AnyMethodUsed()) return stored;
  for (const StoredItem& s : kStoredItems) {
    DataType* item = GetTransformItem(s.item);
    if (item && s.needed(r)) qemAddDatum(resultHandle, s.name, item, nullptr, true);
  }
  return stored;
}

bool AlgorithmServer::TrnOptsValidForLoad(ULONG xclHandle, ULONG resultHandle) {
  // The cast is checked, so a datum of another type counts as no stored options, and the load is
  // then allowed.
  auto* stored = qemAlgResAvailable(resultHandle, kTransformOptionsName, nullptr)
                     ? dynamic_cast<TransformOptions*>(qemGetAlgResult(resultHandle, kTransformOptionsName, nullptr))
                     : nullptr;
  TransformOptionsTR* r = stored ? stored->GetTransformOptionsTR() : nullptr;
  if (!withMethods(r)) return true;
  // Without the original anchor in the result, Align is accepted only if no included Y value is
  // zero within kZeroTolerance. A result that has the anchor skips this test, and so does one with
  // no Y block.
  if (uses(r, XFM_Align) && !qemAlgResAvailable(resultHandle, "AlignToAnchorOriginal Vector", nullptr)) {
    Counted<Matrix> y = Counted<Matrix>::Hold(qemGenIncludedYBlock(xclHandle));
    if (y && y->Contains(0.0f, kZeroTolerance)) {
      err_PostMessage("The Align transform is invalid.");
      return false;
    }
  }
  if (uses(r, XFM_CalTransfer)) {
    err_PostMessage("This TOC transform method is obsolete.");
    return false;
  }
  return true;
}

bool AlgorithmServer::TrnOptsUseValuesInRange(AlgResultID* id, TransformOptionsTR* r, ULONG firstCol,
                                              ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  if (!withMethods(r)) return false;
  // X variables come first in the column numbering, so this holds only if the whole edited range
  // lies in X. With 100 X variables, columns 90 to 100 qualify and 90 to 101 do not.
  bool inX = lastCol <= qemGetNumIndepVars();
  for (ULONG s : sampleTargets(r, false))
    if (inX && s >= firstRow && s <= lastRow) return true;
  if (!uses(r, XFM_Align)) return false;
  ULONG xcl = id ? id->GetHXcl() : kNoHandle;
  DataBitmap* rows = qemXSMRowBitmap(xcl);
  ULONG anchor = r->GetAlignSmp();
  // An anchor that belongs to the included set, or that the bitmap does not cover, ends the
  // question here with false.
  if (!withinBitmap(rows, anchor) || !leftOut(rows, anchor)) return false;
  if (inX && anchor >= firstRow && anchor <= lastRow) return true;
  DataBitmap* cols = qemXSMColBitmap(xcl);
  ULONG first = qemGetDepVarsStart();
  // Here c is the position in the joint X and Y numbering, which is also how firstCol and lastCol
  // count. With Y variables at 101 to 103 and 102 left out, an edit of column 102 alone does not
  // match, while one of 102 to 103 does.
  for (ULONG c = first; c < first + qemGetNumDepVars(); ++c)
    if (!leftOut(cols, c) && c >= firstCol && c <= lastCol) return true;
  return false;
}

bool AlgorithmServer::TrnOptsUseSampleAtOrAfter(ULONG sample, AlgContext* context) {
  TransformOptionsTR* r = context ? context->TrnOpts() : nullptr;
  if (!withMethods(r)) return false;
  // The anchor is included this time. With targets 4 and 9, asking about sample 7 gives true
  // because of 9, and asking about 10 gives false.
  for (ULONG s : sampleTargets(r, true))
    if (s >= sample) return true;
  return false;
}

bool AlgorithmServer::TrnOptsUseVariableAtOrAfter(ULONG variable, AlgContext* context) {
  TransformOptionsTR* r = context ? context->TrnOpts() : nullptr;
  if (!withMethods(r)) return false;
  // Only subtracting and dividing by a variable name a variable by number. A divisor at variable
  // 12 answers true for 12 or anything lower, and false for 13.
  return (subtractVariable(r) && r->GetSubVar() >= variable) || (divideAtVariable(r) && r->GetDivVar() >= variable);
}

bool AlgorithmServer::TrnOptsUseAlign(TransformOptionsTR* r) { return aligned(r); }

bool AlgorithmServer::SaveTrnOptsPrefs(TransformOptionsTR* r) {
  // Null options answer false before the preferences are touched.
  return r && qemUserPrefXFormsSet("XFORM_Options", "XFORM_Data", r);
}
