/*
 * Writes an LWR result into a block and reads it back, around the archive of the base class.
 * Archive fills the words at offsets 4 to 24 in a callback that ArchiveWithFolder runs on the new
 * block. Restore reads the eight head words, moves four of them into the record and leaves the
 * folder name and base part to RestoreFolderAndBase. Both start from GetResTR, so without an LWR
 * record neither does anything.
 */
#include "qem/drivers/lwr/lwr_results.h"

#include <cstring>

#include "qem/workspace/block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr const char* kRestoreFailure = "LWRRes BaseRes Restore failure.";

void put(unsigned char* block, ULONG at, ULONG value) { std::memcpy(block + at, &value, 4); }

}  // namespace

LWRRes::LWRRes(bool prediction, LWRResTR* record) : BaseRes(record) {
  if (!record) HoldRecord(new LWRResTR(prediction));
}

LWRRes::~LWRRes() { SetYVarName(nullptr); }

LWRResTR* LWRRes::GetResTR() const {
  AlgResTR* r = BaseRes::GetAlgResTR();
  return r && r->GetType() == LWRResTR::kType ? static_cast<LWRResTR*>(r) : nullptr;
}

void LWRRes::SetYVarName(MvName* name) {
  // The new name is referenced before the old one is released, so setting the name already held
  // cannot drop its last reference.
  if (name) name->AddRef();
  if (yName_) yName_->Release();
  yName_ = name;
}

unsigned char* LWRRes::Archive(ULONG& size) {
  LWRResTR* r = GetResTR();
  if (!r) return nullptr;
  ULONG vars = 0, samples = 0;
  SubsetCounts(true, vars, samples);
  return ArchiveWithFolder(kHeadBytes, size, [&](unsigned char* block) {
    put(block, 4, vars);
    put(block, 8, samples);
    put(block, 12, static_cast<ULONG>(r->GetScaling()));
    put(block, 16, r->GetBestNumFactors());
    put(block, 20, r->GetNeighbors());
    put(block, 24, r->GetAlgoID());
  });
}

unsigned char* LWRRes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

bool LWRRes::Refuse(const char* why) { return RefuseRestore("LWRRes::Restore", kRestoreFailure, why); }

bool LWRRes::Restore(BoundedReader& in) {
  LWRResTR* r = GetResTR();
  if (!r) return false;
  // The head is read through a copy, so the reader passed on below still stands at the start of
  // the block.
  BoundedReader head = in;
  ULONG word[8] = {};
  for (ULONG& w : word)
    if (!head.ReadU32(w)) return Refuse("The LWR result archive is shorter than its head.");
  r->SetScaling(static_cast<SCALING>(word[3]));
  // The factor count is one byte in the record; a larger stored count names none.
  r->SetBestNumFactors(word[4] <= 255 ? static_cast<BYTE>(word[4]) : 0);
  r->SetNeighbors(word[5]);
  r->SetAlgoID(word[6]);
  return RestoreFolderAndBase(in, kHeadBytes, "LWRRes::Restore", kRestoreFailure);
}
