/*
 * Applies the shared mask checks to a regression model and lines the data's Y columns up with the
 * model's Y variables. MatchOnAllModelYNames leaves a match vector behind, and GenMaskedY uses it
 * to pick and order the columns, so it returns null until a match has been made. CheckData stores
 * all inputs before the first rule runs, since the rules read them from the object.
 */
#include "qem/algorithms/toc_check_regress.h"

#include "qem/algorithms/algorithm_server.h"
#include "qem/models/mv_model.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kMatchSource[] = "TOCcheck_regress::MatchOnAllModelYNames";

// The model's Y names, 1 to its Y total; a missing name stays empty so the positions hold.
MvNames* modelYNames(MvModel* model) {
  // A null model gives a total of 0, so the loop that dereferences model does not run and the list
  // is empty.
  const ULONG total = model ? model->GetDpVarTotal() : 0;
  MvNames* names = new MvNames(total, 1);
  if (NoMemoryFor(names, kMatchSource)) return nullptr;
  for (ULONG i = 1; i <= total; ++i) {
    MvName* name = model->GenYVarName(i);
    if (name) {
      names->Set(i, name->Text());
      name->Shake();
    }
  }
  return names;
}

}  // namespace

TOCcheck_regress::TOCcheck_regress(MvName* xclName, MvName* maskName, float missing)
    : TOCcheck_base(xclName, maskName, missing) {}

TOCcheck_regress::~TOCcheck_regress() {
  SetYBlock(nullptr);
  SetYNames(nullptr);
  if (yMatch_) yMatch_->Release();
}

// As in the base class, the new reference is taken before the old one is dropped, so setting the
// block already held is harmless.
void TOCcheck_regress::SetYBlock(Matrix* block) {
  if (block) block->AddRef();
  if (yBlock_) yBlock_->Release();
  yBlock_ = block;
}

void TOCcheck_regress::SetYNames(MvNames* names) {
  if (names) names->AddRef();
  if (yNames_) yNames_->Release();
  yNames_ = names;
}

bool TOCcheck_regress::CheckData(MvNames* classNames, Matrix* classBlock, MvNames* yNames, Matrix* yBlock,
                                 MvModel* model) {
  SetClassNames(classNames);
  SetClassBlock(classBlock);
  SetYNames(yNames);
  SetYBlock(yBlock);
  SetModel(model);
  // Evaluation stops at the first rule that fails. MaskClassVarMatch must stay ahead of IsMaskOK,
  // which needs the mask column it finds.
  return ModCanAdjust() && MaskClassVarMatch() && MatchOnAllModelYNames() && IsMaskOK();
}

bool TOCcheck_regress::MatchOnAllModelYNames() {
  MvNames* wanted = modelYNames(Model());
  if (!wanted) return false;
  wanted->AddRef();
  Vector* match = AlgorithmServer::GenNameMatchVector(wanted, yNames_, nullptr);
  bool all = match != nullptr;
  // The loop goes on after a failure so that each absent name gets its own error.
  for (ULONG i = 1; match && i <= wanted->Size(); ++i) {
    if (match->Get(i) > 0.0f) continue;
    err_Declare(kMatchSource, ERR_ERROR, kTocMsgModelYAbsent, 2, ERR_PARAM_STRING, wanted->Ref(i), ERR_PARAM_STRING,
                XclNameText());
    all = false;
  }
  wanted->Release();
  // The vector is kept even when names are absent; their entries are not positive, and a null
  // match clears the earlier one.
  if (match) match->AddRef();
  if (yMatch_) yMatch_->Release();
  yMatch_ = match;
  return all;
}

Matrix* TOCcheck_regress::GenMaskedY() const {
  if (!yMatch_ || !yBlock_ || !ClassBlock() || yBlock_->GetRows() != ClassBlock()->GetRows()) return nullptr;
  const ULONG cols = yMatch_->Size();
  const ULONG rows = yBlock_->GetRows();
  // The matrix starts with a row for every sample and is cut to the masked count at the end. With
  // 10 samples of which 4 are masked, rows 1 to 4 are filled and LimitRows(4) drops the rest.
  Matrix* out = new Matrix(cols, rows);
  if (NoMemoryFor(out, "TOCcheck_regress::GenMaskedY")) return nullptr;
  if (out->GetCols() != cols || out->GetRows() != rows) {
    out->Shake();
    return nullptr;
  }
  for (ULONG i = 1; i <= cols; ++i) {
    // Entry i names the source column: if entry 1 is 3, column 3 of the Y block becomes column 1
    // of the result.
    const ULONG b = static_cast<ULONG>(yMatch_->Get(i));
    if (b == 0 || b > yBlock_->GetCols()) continue;
    ULONG to = 0;
    for (ULONG r = 1; r <= rows; ++r)
      if (IsMasked(r)) out->Set(i, ++to, yBlock_->Get(b, r));
  }
  const ULONG masked = MaskedCount();
  if (masked < rows) out->LimitRows(masked);
  return out;
}
