/*
 * Decides whether the transfer samples of one prediction can be used, and copies those samples out
 * of a data matrix. FindClassVar turns a class variable name into a 1-based column of the class
 * block. MaskClassVarMatch stores that column for the mask, and IsMaskOK, IsMasked, MaskedCount
 * and GenMaskedRows all read it, so the match has to run before them. Until it succeeds the column
 * is 0 and no row counts as masked.
 */
#include "qem/algorithms/toc_check_base.h"

#include <cstring>

#include "qem/models/mv_model.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"

namespace {

// The new object gains its reference before the old one loses its own. If both are the same object
// and the slot holds the last reference, the reverse order would destroy it before it is stored
// again.
template <class T>
void hold(T*& slot, T* object) {
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

}  // namespace

TOCcheck_base::TOCcheck_base(MvName* xclName, MvName* maskName, float missing) : missing_(missing) {
  SetXclName(xclName);
  SetMaskName(maskName);
}

TOCcheck_base::~TOCcheck_base() {
  SetClassBlock(nullptr);
  SetModel(nullptr);
  SetClassNames(nullptr);
  SetXclName(nullptr);
  SetMaskName(nullptr);
}

void TOCcheck_base::SetClassBlock(Matrix* block) { hold(classBlock_, block); }
void TOCcheck_base::SetModel(MvModel* model) { hold(model_, model); }
void TOCcheck_base::SetClassNames(MvNames* names) { hold(classNames_, names); }
void TOCcheck_base::SetXclName(MvName* name) { hold(xclName_, name); }
void TOCcheck_base::SetMaskName(MvName* name) { hold(maskName_, name); }

const char* TOCcheck_base::XclNameText() const { return xclName_ && xclName_->Text() ? xclName_->Text() : ""; }
const char* TOCcheck_base::MaskNameText() const { return maskName_ && maskName_->Text() ? maskName_->Text() : ""; }

ULONG TOCcheck_base::FindClassVar(const char* name) const {
  if (!name || !classNames_ || !classBlock_) return 0;
  ULONG position = 0;
  // The test on position ends the loop at the first match, so a duplicate name later in the list
  // has no effect. With a base index of 1, a match at Ref(3) has k = 2 and gives position 3.
  for (ULONG k = 0; k < classNames_->Size() && !position; ++k) {
    const char* text = classNames_->Ref(classNames_->GetBaseIndex() + k);
    if (text && std::strcmp(text, name) == 0) position = k + 1;
  }
  if (!position || position > classBlock_->GetCols()) return 0;
  // One value other than the missing value is enough to accept the column; a column without any is
  // treated like an absent name.
  for (ULONG r = 1; r <= classBlock_->GetRows(); ++r)
    if (classBlock_->Get(position, r) != missing_) return position;
  return 0;
}

bool TOCcheck_base::ModCanAdjust() {
  if (model_ && model_->GetAdjustSig() != 0) return true;
  err_Declare("TOCcheck_base::ModCanAdjust", ERR_ERROR, kTocMsgCannotAdjust, 0);
  return false;
}

bool TOCcheck_base::MaskClassVarMatch() {
  maskColumn_ = FindClassVar(maskName_ ? maskName_->Text() : nullptr);
  if (maskColumn_) return true;
  err_Declare("TOCcheck_base::MaskClassVarMatch", ERR_ERROR, kTocMsgClassVarAbsent, 1, ERR_PARAM_STRING,
              MaskNameText());
  return false;
}

bool TOCcheck_base::IsMaskOK() {
  if (!maskColumn_ || !classBlock_) {
    err_Declare("TOCcheck_base::IsMaskOK", ERR_ERROR, kTocMsgMissingObject, 1, ERR_PARAM_STRING, "TOC Mask");
    return false;
  }
  const ULONG n = classBlock_->GetRows();
  ULONG ones = 0, zeros = 0;
  for (ULONG r = 1; r <= n; ++r) {
    const float v = classBlock_->Get(maskColumn_, r);
    if (v == 1.0f) ++ones;
    else if (v == 0.0f) ++zeros;
  }
  // The sum rejects any value other than 0 and 1, and zeros < n demands at least one masked row.
  // With 5 rows, 2 ones and 3 zeros pass; 2 ones, 2 zeros and a 0.5 fail because 4 is not 5. An
  // empty block fails too, since 0 < 0 is false.
  if (ones + zeros == n && zeros < n) return true;
  err_Declare("TOCcheck_base::IsMaskOK", ERR_ERROR, kTocMsgMaskBad, 1, ERR_PARAM_STRING, MaskNameText());
  return false;
}

bool TOCcheck_base::IsMasked(ULONG row) const {
  return maskColumn_ && classBlock_ && classBlock_->Get(maskColumn_, row) == 1.0f;
}

ULONG TOCcheck_base::MaskedCount() const {
  ULONG n = 0;
  for (ULONG r = 1; classBlock_ && r <= classBlock_->GetRows(); ++r) n += IsMasked(r) ? 1 : 0;
  return n;
}

Matrix* TOCcheck_base::GenMaskedRows(Matrix* x) const {
  if (!x || !classBlock_ || x->GetRows() != classBlock_->GetRows()) return nullptr;
  const ULONG cols = x->GetCols();
  Matrix* out = new Matrix(cols, MaskedCount());
  if (NoMemoryFor(out, "TOCcheck_base::GenMaskedRows")) return nullptr;
  if (out->GetCols() != cols || out->GetRows() != MaskedCount()) {
    out->Shake();
    return nullptr;
  }
  // The target row advances only on masked rows, so mask values 1, 0, 1 copy rows 1 and 3 into
  // rows 1 and 2.
  ULONG to = 0;
  for (ULONG r = 1; r <= x->GetRows(); ++r) {
    if (!IsMasked(r)) continue;
    ++to;
    for (ULONG c = 1; c <= cols; ++c) out->Set(c, to, x->Get(c, r));
  }
  return out;
}
