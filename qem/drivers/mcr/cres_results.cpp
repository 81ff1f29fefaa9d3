/*
 * Ties an MCR record to the general result base and turns the set into one block of bytes and
 * back. Archive fills a fixed head from the record and leaves the folder name and base archive to
 * ArchiveWithFolder. Restore reads the same seven words, fills the record and passes the reader on
 * for the rest.
 */
#include "qem/drivers/mcr/cres_results.h"

#include <cstring>

#include "qem/workspace/block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr const char* kRestoreFailure = "CResRes BaseRes Restore failure.";

void put(unsigned char* block, ULONG at, ULONG value) { std::memcpy(block + at, &value, 4); }

}  // namespace

CRESRes::CRESRes(bool prediction, MCRResTR* record) : BaseRes(record) {
  if (!record) HoldRecord(new MCRResTR(prediction));
}

CRESRes::~CRESRes() = default;

MCRResTR* CRESRes::GetAlgResTR() const {
  AlgResTR* r = BaseRes::GetAlgResTR();
  return r && r->GetType() == MCRResTR::kType ? static_cast<MCRResTR*>(r) : nullptr;
}

unsigned char* CRESRes::Archive(ULONG& size) {
  MCRResTR* r = GetAlgResTR();
  if (!r) return nullptr;
  ULONG vars = 0, samples = 0;
  SubsetCounts(true, vars, samples);
  // The lambda starts at offset 4; the total size at offset 0 is left to ArchiveWithFolder.
  return ArchiveWithFolder(kHeadBytes, size, [&](unsigned char* block) {
    put(block, 4, vars);
    put(block, 8, samples);
    put(block, 12, static_cast<ULONG>(r->GetScaling()));
    put(block, 16, r->GetComponents());
    put(block, 20, r->GetOptimalSolution());
    put(block, 24, r->GetThingySetting());
  });
}

unsigned char* CRESRes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

bool CRESRes::Refuse(const char* why) { return RefuseRestore("CRESRes::Restore", kRestoreFailure, why); }

bool CRESRes::Restore(BoundedReader& in) {
  MCRResTR* r = GetAlgResTR();
  if (!r) return false;
  // The head is read through a copy, so RestoreFolderAndBase gets the reader still at the start of
  // the block.
  BoundedReader head = in;
  ULONG word[7] = {};
  for (ULONG& w : word)
    if (!head.ReadU32(w)) return Refuse("The MCR result archive is shorter than its head.");
  // Words 0 to 2, the size and the two counts, are read past and not stored.
  r->SetScaling(static_cast<SCALING>(word[3]));
  r->SetComponents(word[4]);
  r->SetOptimalSolution(word[5]);
  r->SetThingySetting(static_cast<BYTE>(word[6]));
  return RestoreFolderAndBase(in, kHeadBytes, "CRESRes::Restore", kRestoreFailure);
}
