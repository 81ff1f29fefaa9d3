/*
 * Packs a result and its MCR record into one flat block and rebuilds them from such a block. The
 * block holds a head of 4-byte words, the folder name with its terminating zero, then the bytes of
 * BaseRes. Restore takes these parts in the order Archive wrote them, so a change on one side
 * needs the same change on the other. Both work on the record that GetAlgResTR finds and stop when
 * there is none.
 */
#include "qem/drivers/cres_res.h"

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
  // The prediction flag matters only here, when no record is passed in.
  if (!record) HoldRecord(new MCRResTR(prediction));
}

CRESRes::~CRESRes() = default;

MCRResTR* CRESRes::GetAlgResTR() const {
  AlgResTR* r = BaseRes::GetAlgResTR();
  // The type check comes before the cast, so a record of another kind reads as null.
  return r && r->GetType() == MCRResTR::kType ? static_cast<MCRResTR*>(r) : nullptr;
}

unsigned char* CRESRes::Archive(ULONG& size) {
  MCRResTR* r = GetAlgResTR();
  if (!r) return nullptr;
  ULONG baseSize = 0;
  unsigned char* base = BaseRes::Archive(baseSize);
  if (!base) return nullptr;
  MvName* folder = OMFolderName_GenRef();
  const char* text = folder && folder->Text() ? folder->Text() : "";
  // The terminating zero is counted because Restore finds the end of the name by it; an empty name
  // takes 1 byte.
  const ULONG n = static_cast<ULONG>(std::strlen(text)) + 1;
  const ULONG total = kHeadBytes + n + baseSize;
  auto* block = static_cast<unsigned char*>(i_malloc0(total, 0));
  if (block) {
    Exclude* set = GetXclHandle() == kNoXclHandle ? nullptr : qemXSMGet(GetXclHandle());
    put(block, 0, total);
    put(block, 4, set ? qemGetNumIndepVarsIncluded(set) : qemGetNumIndepVars());
    put(block, 8, set ? qemGetNumSamplesIncluded(set) : qemGetNumSamples());
    put(block, 12, static_cast<ULONG>(r->GetScaling()));
    put(block, 16, r->GetComponents());
    put(block, 20, r->GetOptimalSolution());
    put(block, 24, r->GetThingySetting());
    std::memcpy(block + kHeadBytes, text, n);
    std::memcpy(block + kHeadBytes + n, base, baseSize);
    size = total;
  }
  i_free(base);
  // text may point into folder, so the reference is dropped only after the copy.
  if (folder) folder->Release();
  return block;
}

unsigned char* CRESRes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

bool CRESRes::Refuse(const char* why) {
  err_PostMessage(kRestoreFailure);
  return RefuseArchive("CRESRes::Restore", why);
}

bool CRESRes::Restore(BoundedReader& in) {
  MCRResTR* r = GetAlgResTR();
  if (!r) return false;
  // Reading goes on in a copy, so in.pos moves only when the whole restore succeeds.
  BoundedReader head = in;
  ULONG word[7] = {};
  for (ULONG& w : word)
    if (!head.ReadU32(w)) return Refuse("The MCR result archive is shorter than its head.");
  const void* end = std::memchr(head.pos, 0, head.Left());
  if (!end) return Refuse("The folder name of the MCR result is not terminated.");
  const char* folder = reinterpret_cast<const char*>(head.pos);
  // Words 0 to 2, the total and the two counts, are read only to step past them.
  r->SetScaling(static_cast<SCALING>(word[3]));
  r->SetComponents(word[4]);
  r->SetOptimalSolution(word[5]);
  r->SetThingySetting(static_cast<BYTE>(word[6]));
  auto* name = new MvName(folder, 0);
  if (!name) return Refuse("No memory for the folder name of the MCR result.");
  name->AddRef();
  OMFolderName_Share(name);
  name->Release();
  const uint8_t* after = static_cast<const uint8_t*>(end) + 1;
  BoundedReader rest(after, static_cast<size_t>(in.end - after));
  if (!BaseRes::Restore(rest)) {
    // The base declared why; the record goes with it.
    err_PostMessage(kRestoreFailure);
    DropRecord();
    return false;
  }
  in.pos = rest.pos;
  return true;
}
