/*
 * Applies the shared mask checks to a pattern-recognition model and reduces the transfer samples
 * to their class values and smallest class size. CheckData stores the inputs first, because each
 * rule reads them from the object. ModClassVarMatch then sets the class column that
 * GenMaskedClasses reads, and SmallestClassCount builds on that vector. Without a class column the
 * vector is null and the count is 0.
 */
#include "qem/algorithms/toc_check_patrec.h"

#include "qem/models/mv_model.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr ULONG kModelKNN = 3;
constexpr ULONG kModelSIMCA = 4;

// Column 2 of the table holds the counts. The first row seeds the minimum, so 0 comes back only
// for a null or empty table or for a count that is itself 0.
ULONG smallestCount(Matrix* table) {
  ULONG least = 0;
  for (ULONG r = 1; table && r <= table->GetRows(); ++r) {
    const ULONG n = static_cast<ULONG>(table->Get(2, r));
    if (r == 1 || n < least) least = n;
  }
  return least;
}

}  // namespace

TOCcheck_patrec::TOCcheck_patrec(MvName* xclName, MvName* maskName, float missing)
    : TOCcheck_base(xclName, maskName, missing) {}

TOCcheck_patrec::~TOCcheck_patrec() {
  if (classTable_) classTable_->Release();
}

bool TOCcheck_patrec::CheckData(MvNames* classNames, Matrix* classBlock, MvModel* model) {
  SetClassNames(classNames);
  SetClassBlock(classBlock);
  SetModel(model);
  if (!ModCanAdjust() || !MaskClassVarMatch()) return false;
  const ULONG type = Model()->GetModelType();
  // For other model types the class variable is not looked up here, so a mismatch cannot fail
  // them.
  if ((type == kModelKNN || type == kModelSIMCA) && !ModClassVarMatch()) return false;
  return IsMaskOK();
}

bool TOCcheck_patrec::ModClassVarMatch() {
  const char* name = Model() ? Model()->GetClassVarName() : nullptr;
  classColumn_ = FindClassVar(name);
  if (classColumn_) return true;
  err_Declare("TOCcheck_patrec::ModClassVarMatch", ERR_ERROR, kTocMsgClassVarAbsent, 1, ERR_PARAM_STRING,
              name ? name : "");
  return false;
}

Vector* TOCcheck_patrec::GenMaskedClasses() const {
  Matrix* block = ClassBlock();
  if (!classColumn_ || !block) return nullptr;
  Vector* out = new Vector(MaskedCount(), 0);
  if (NoMemoryFor(out, "TOCcheck_patrec::GenMaskedClasses")) return nullptr;
  if (out->Size() != MaskedCount()) {
    out->Shake();
    return nullptr;
  }
  ULONG to = 0;
  for (ULONG r = 1; r <= block->GetRows(); ++r)
    if (IsMasked(r)) out->Set(++to, block->Get(classColumn_, r));
  return out;
}

ULONG TOCcheck_patrec::SmallestClassCount() {
  // A smallest_ of 0 means not computed yet, so a failed attempt is tried again on the next call.
  if (smallest_) return smallest_;
  Vector* classes = GenMaskedClasses();
  if (!classes) return 0;
  classes->AddRef();
  Matrix* table = GetSlvClassInfo(classes);
  classes->Release();
  if (!table) return 0;
  table->AddRef();
  if (classTable_) classTable_->Release();
  classTable_ = table;

  ULONG least = smallestCount(table);
  DataType* info = Model() ? Model()->GenAdjustClassInfo() : nullptr;
  if (info) info->AddRef();
  // The type is tested before the cast; information of another type leaves the masked samples' own
  // minimum in force.
  Matrix* model = info && info->GetType() == DT_Matrix ? static_cast<Matrix*>(info) : nullptr;
  // Rows pair up by the class value in column 1. If the samples have 6 of class 1 and 4 of class
  // 2, least starts at 4; a model count of 3 for class 2 lowers it to 3. A class that only the
  // model has matches no table row and is ignored.
  for (ULONG r = 1; model && model->GetCols() >= 2 && r <= table->GetRows(); ++r)
    for (ULONG m = 1; m <= model->GetRows(); ++m)
      if (model->Get(1, m) == table->Get(1, r) && static_cast<ULONG>(model->Get(2, m)) < least)
        least = static_cast<ULONG>(model->Get(2, m));
  if (info) info->Release();
  smallest_ = least;
  return least;
}
