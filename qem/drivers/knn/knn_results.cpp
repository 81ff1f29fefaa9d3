/*
 * Stores a KNN result as one flat block and reads it back. Writing copies the record's fields into
 * a fixed head, and the shared folder helper adds the folder name and the base archive; reading
 * fills the record from the head first, then hands the same block to the matching helper. Both
 * need a KNN record and fail without one.
 */
#include "qem/drivers/knn/knn_results.h"

#include <cstring>

#include "qem/workspace/block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr const char* kRestoreFailure = "KNNRes BaseRes Restore failure.";

void put(unsigned char* block, ULONG at, ULONG value) { std::memcpy(block + at, &value, 4); }

}  // namespace

KNNRes::KNNRes(bool prediction, KNNResTR* record) : BaseRes(record) {
  // BaseRes was given the null pointer, so a record is supplied here; with a caller's record the
  // prediction flag has no effect.
  if (!record) HoldRecord(new KNNResTR(prediction));
}

KNNRes::~KNNRes() { SetPdtCVarName(nullptr); }

KNNResTR* KNNRes::GetAlgResTR() const {
  AlgResTR* r = BaseRes::GetAlgResTR();
  return r && r->GetType() == KNNResTR::kType ? static_cast<KNNResTR*>(r) : nullptr;
}

void KNNRes::SetPdtCVarName(MvName* name) {
  // The new name is referenced before the old one is released, so setting the same name again
  // cannot destroy it.
  if (name) name->AddRef();
  if (pdtCVarName_) pdtCVarName_->Release();
  pdtCVarName_ = name;
}

unsigned char* KNNRes::Archive(ULONG& size) {
  KNNResTR* r = GetAlgResTR();
  if (!r) return nullptr;
  ULONG vars = 0, samples = 0;
  SubsetCounts(false, vars, samples);
  return ArchiveWithFolder(kHeadBytes, size, [&](unsigned char* block) {
    put(block, 4, vars);
    put(block, 8, samples);
    put(block, 12, r->GetNumClasses());
    put(block, 16, r->GetComponents());
    put(block, 20, r->GetThingySetting());
    put(block, 24, r->GetCalibTransfer() ? 1 : 0);
    put(block, 28, static_cast<ULONG>(r->GetScaling()));
    put(block, 32, r->GetClassVarIndex());
  });
}

unsigned char* KNNRes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

bool KNNRes::Refuse(const char* why) { return RefuseRestore("KNNRes::Restore", kRestoreFailure, why); }

bool KNNRes::Restore(BoundedReader& in) {
  KNNResTR* r = GetAlgResTR();
  if (!r) return false;
  // The head is read through a copy, so the helper below still gets the reader at the start of the
  // block.
  BoundedReader head = in;
  ULONG word[10] = {};
  for (ULONG& w : word)
    if (!head.ReadU32(w)) return Refuse("The KNN result archive is shorter than its head.");
  r->SetNumClasses(word[3]);
  r->SetComponents(word[4]);
  r->SetThingySetting(static_cast<BYTE>(word[5]));
  r->SetCalibTransfer(word[6] != 0);
  r->SetScaling(static_cast<SCALING>(word[7]));
  r->SetClassVarIndex(word[8]);
  return RestoreFolderAndBase(in, kHeadBytes, "KNNRes::Restore", kRestoreFailure);
}
