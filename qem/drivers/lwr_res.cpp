/*
 * Keeps an LWR result's record and Y name, and turns the result into one memory block and back.
 * The block is a head of eight 4-byte words, the zero-terminated folder name, then the base
 * class's own archive. Restore reads these in the same order and drops the record on a failure,
 * after which GetResTR gives null and Archive yields nothing. The Y name is not archived and has
 * to be set again after a restore.
 */
#include "qem/drivers/lwr_res.h"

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

// Copies the bytes in the machine's own order, whatever the alignment of the offset.
void put(unsigned char* block, ULONG at, ULONG value) { std::memcpy(block + at, &value, 4); }

}  // namespace

LWRRes::LWRRes(bool prediction, LWRResTR* record) : BaseRes(record) {
  if (!record) HoldRecord(new LWRResTR(prediction));
}

LWRRes::~LWRRes() { SetYVarName(nullptr); }

// The type is checked before the cast, so a dropped record or one of another type gives null.
LWRResTR* LWRRes::GetResTR() const {
  AlgResTR* r = BaseRes::GetAlgResTR();
  return r && r->GetType() == LWRResTR::kType ? static_cast<LWRResTR*>(r) : nullptr;
}

// The new name is referenced before the old one is released; otherwise setting the name already
// held could destroy it.
void LWRRes::SetYVarName(MvName* name) {
  if (name) name->AddRef();
  if (yName_) yName_->Release();
  yName_ = name;
}

// The caller owns the returned block. On null, size keeps its old value.
unsigned char* LWRRes::Archive(ULONG& size) {
  LWRResTR* r = GetResTR();
  if (!r) return nullptr;
  ULONG baseSize = 0;
  unsigned char* base = BaseRes::Archive(baseSize);
  if (!base) return nullptr;
  MvName* folder = OMFolderName_GenRef();
  const char* text = folder && folder->Text() ? folder->Text() : "";
  // Counts the terminator, which Restore searches for: "LWR 3" takes 6 bytes, and a missing name
  // still takes 1.
  const ULONG n = static_cast<ULONG>(std::strlen(text)) + 1;
  const ULONG total = kHeadBytes + n + baseSize;
  auto* block = static_cast<unsigned char*>(i_malloc0(total, 0));
  if (block) {
    // Without a set, the counts written are those of the whole table.
    Exclude* set = GetXclHandle() == kNoXclHandle ? nullptr : qemXSMGet(GetXclHandle());
    put(block, 0, total);
    put(block, 4, set ? qemGetNumIndepVarsIncluded(set) : qemGetNumIndepVars());
    put(block, 8, set ? qemGetNumSamplesIncluded(set) : qemGetNumSamples());
    put(block, 12, static_cast<ULONG>(r->GetScaling()));
    put(block, 16, r->GetBestNumFactors());
    put(block, 20, r->GetNeighbors());
    put(block, 24, r->GetAlgoID());
    put(block, 28, 0);
    std::memcpy(block + kHeadBytes, text, n);
    std::memcpy(block + kHeadBytes + n, base, baseSize);
    size = total;
  }
  i_free(base);
  if (folder) folder->Release();
  return block;
}

unsigned char* LWRRes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

// Always returns false, so that Restore can leave with the result of this call.
bool LWRRes::Refuse(const char* why) {
  err_PostMessage(kRestoreFailure);
  RefuseArchive("LWRRes::Restore", why);
  DropRecord();
  return false;
}

bool LWRRes::Restore(BoundedReader& in) {
  LWRResTR* r = GetResTR();
  if (!r) return false;
  // Works on a copy: the caller's reader moves only once everything has been restored.
  BoundedReader head = in;
  ULONG word[8] = {};
  for (ULONG& w : word)
    if (!head.ReadU32(w)) return Refuse("The LWR result archive is shorter than its head.");
  const void* end = std::memchr(head.pos, 0, head.Left());
  if (!end) return Refuse("The folder name of the LWR result is not terminated.");
  // Only words 3 to 6 go into the record; the sizes, counts and last word are read but not used.
  r->SetScaling(static_cast<SCALING>(word[3]));
  // The factor count is one byte in the record; a larger stored count names none.
  r->SetBestNumFactors(word[4] <= 255 ? static_cast<BYTE>(word[4]) : 0);
  r->SetNeighbors(word[5]);
  r->SetAlgoID(word[6]);
  if (auto* name = new MvName(reinterpret_cast<const char*>(head.pos), 0)) {
    name->AddRef();
    OMFolderName_Share(name);
    name->Release();
  }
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
