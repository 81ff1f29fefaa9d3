/*
 * Fills a ModelLWR record from a finished run and serves its settings and training data back. For
 * a run, UpdateAlgLinked is the way in: LoadInfo copies the counts, the settings and the Y name,
 * then the transforms and the X and Y data follow. Matrices do not go into the record themselves:
 * SetData stores a float copy, and CopyOf builds a new matrix on the way out. lwr_ stays null when
 * the record could not be adopted, so new code must test it before use.
 */
#include "qem/models/lwr_model.h"

#include <algorithm>

#include "qem/drivers/lwr/lwr_results.h"
#include "qem/models/model_parts.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/char_buff.h"
#include "shared/float_cells.h"
#include "shared/n_string.h"
#include "velmar/numerics/matrix.h"

using modelparts::FloatsOf;
using modelparts::KeepOrDrop;
using modelparts::ResultItem;

LWRModel::LWRModel(const char* name, ModelLWR* record) : MvModel(name, kAlgoLWR) {
  ModelLWR* held = record ? record : new ModelLWR(name);
  if (!held || !AdoptRecord(held)) {
    // Only a record made here is given back on failure; one passed in stays with the caller.
    if (held && !record) held->ShakeTag();
    return;
  }
  lwr_ = held;
}

// The base lets the record go.
LWRModel::~LWRModel() { lwr_ = nullptr; }

void LWRModel::SetData(ULONG member, Matrix* m) {
  if (!lwr_ || !m) return;
  // A failed conversion leaves the stored member as it was, and a copy the record refuses is given
  // back.
  NVectorFloat* copy = FloatsOf(m);
  KeepOrDrop(copy, copy && lwr_->SetMember(member, copy));
}

Matrix* LWRModel::CopyOf(ULONG member) const {
  TagRef* stored = lwr_ ? lwr_->GetMember(member) : nullptr;
  return stored ? new Matrix(static_cast<NVectorFloat*>(stored), false) : nullptr;
}

float LWRModel::YExtreme(bool largest) const {
  TagRef* y = lwr_ ? lwr_->GetMember(kLwrYData) : nullptr;
  const ULONG cols = FloatCols(y), rows = FloatRows(y);
  if (cols == 0 || rows == 0) return kModelMissing;
  // Starting from a stored cell keeps the result within the data: Y values 3, 7 and 5 give 3 or 7.
  float best = FloatCell(y, 0, 0);
  for (ULONG c = 0; c < cols; ++c)
    for (ULONG r = 0; r < rows; ++r) best = largest ? std::max(best, FloatCell(y, c, r)) : std::min(best, FloatCell(y, c, r));
  return best;
}

float LWRModel::GetYMinLimit(ULONG) { return YExtreme(false); }
float LWRModel::GetYMaxLimit(ULONG) { return YExtreme(true); }

char* LWRModel::GetNumSmpInfo() { return lwr_ ? modelparts::NewText(lwr_->GetNumSmpStr()) : MvModel::GetNumSmpInfo(); }

MvName* LWRModel::GenYVarName(ULONG) {
  const char* name = lwr_ ? lwr_->GetYName() : nullptr;
  return name ? new MvName(name, 0) : nullptr;
}

bool LWRModel::WriteAsciiModel(FILE*) { return modelparts::RefuseTextFile("LWRModel::WriteAsciiModel"); }
bool LWRModel::WriteAsciiEnhancedModel(FILE*) { return modelparts::RefuseTextFile("LWRModel::WriteAsciiEnhancedModel"); }

CharBuff* LWRModel::GenInfo() {
  CharBuff* text = new CharBuff;
  if (text && !ModelBase::AddRichInfo(lwr_, text)) {
    text->ShakeTag();
    return nullptr;
  }
  return text;
}

bool LWRModel::LoadInfo() {
  LWRRes* set = lwr_ ? modelparts::RunResultObject<LWRRes>(GetAlgResultSource(), "LWR") : nullptr;
  LWRResTR* run = set ? set->GetResTR() : nullptr;
  if (!run) return false;
  const ULONG xcl = set->GetHXcl();
  Exclude* subset = qemXSMGet(xcl);
  lwr_->SetNumSamples(subset ? qemGetNumSamplesIncluded(subset) : 0);
  lwr_->SetXVarsTotal(qemGetNumIndepVars());
  lwr_->SetXVarsIncl(qemGetXclSetIVarTotal(xcl));
  lwr_->SetScaling(run->GetScaling());
  SetBestNumFactors(run->GetBestNumFactors());
  SetBestNumNeighbors(run->GetNeighbors());
  SetRegressionAlgoID(run->GetAlgoID());
  MvName* y = set->GetYVarName();
  NStringChar* name = y && y->Text() ? new NStringChar(1, 1) : nullptr;
  if (name) {
    name->Set(y->Text(), 0);
    KeepOrDrop(name, lwr_->SetMember(kLwrYName, name));
  }
  return true;
}

bool LWRModel::UpdateAlgLinked() {
  if (!LoadInfo()) return false;
  // LoadInfo above runs on each call; the transforms and data below are taken only while the model
  // does not count as updated.
  if (IsUpdated()) return true;
  const ULONG h = GetAlgResultSource();
  modelparts::TakeTransforms(this, h);
  SetModelVersionToCurrent();
  SetXData(ResultItem<Matrix>(h, "LWR_XDATA"));
  Matrix* y = qemGenDependentDataAlgLinked(h);
  if (y) {
    // SetYData keeps a copy, so this reference pair lets the generated matrix go unless something
    // else holds it.
    y->AddRef();
    SetYData(y);
    y->Release();
  }
  return true;
}
