/*
 * Packs a cluster result into one flat block and reads it back, around the archive of BaseRes. The
 * four settings sit in the record, the folder name in the result. Packing gathers the base bytes
 * first, then fills a block sized for all parts. Reading checks the head, the name and the base in
 * that order, with a scratch result for the base, and changes its own record after that.
 */
#include "qem/drivers/hca/hca_results.h"

#include <cstring>

#include "shared/alg_res_tr.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/memory/heap_manager.h"

namespace {

void put(unsigned char* block, ULONG at, ULONG value) { std::memcpy(block + at, &value, 4); }

bool refuse(const char* why) {
  err_Declare("HCARes::Restore", ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, why);
  return false;
}

}  // namespace

HCARes::HCARes(HCAResTR* record) : BaseRes(record) {
  if (!record) HoldRecord(new HCAResTR);
}

HCARes::~HCARes() {}

HCAResTR* HCARes::GetAlgResTR() const {
  AlgResTR* r = BaseRes::GetAlgResTR();
  // The type is checked before the static_cast, as BaseRes hands back the general record type.
  return r && r->GetType() == HCAResTR::kType ? static_cast<HCAResTR*>(r) : nullptr;
}

unsigned char* HCARes::Archive(ULONG& size) {
  HCAResTR* r = GetAlgResTR();
  if (!r) return nullptr;
  ULONG baseSize = 0;
  unsigned char* base = BaseRes::Archive(baseSize);
  if (!base) return nullptr;
  MvName* folder = OMFolderName_GenRef();
  const char* text = folder && folder->Text() ? folder->Text() : "";
  const ULONG n = static_cast<ULONG>(std::strlen(text)) + 1;
  // For a 4-letter folder name n is 5, so a base of 100 bytes starts at 37 and the total is 137.
  const ULONG total = kHeadBytes + n + baseSize;
  auto* block = static_cast<unsigned char*>(i_malloc0(total, 0));
  if (block) {
    put(block, 0, total);
    put(block, 8, static_cast<ULONG>(r->GetScaling()));
    put(block, 12, static_cast<ULONG>(r->GetDistance()));
    put(block, 16, static_cast<ULONG>(r->GetClusterMethod()));
    put(block, 20, r->GetSmpVectors() ? 1 : 0);
    std::memcpy(block + kHeadBytes, text, n);
    std::memcpy(block + kHeadBytes + n, base, baseSize);
    size = total;
  }
  i_free(base);
  if (folder) folder->Release();
  return block;
}

unsigned char* HCARes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

bool HCARes::Restore(BoundedReader& in) {
  HCAResTR* r = GetAlgResTR();
  if (!r) return false;
  // A copy of the reader, so a refusal leaves in.pos where it was.
  BoundedReader head = in;
  ULONG word[8] = {};
  for (ULONG& w : word)
    if (!head.ReadU32(w)) return refuse("The cluster result archive is shorter than its head.");
  const void* end = std::memchr(head.pos, 0, head.Left());
  if (!end) return refuse("The folder name of the cluster result is not terminated.");
  const char* folder = reinterpret_cast<const char*>(head.pos);
  const uint8_t* after = static_cast<const uint8_t*>(end) + 1;
  // The base goes into a scratch result first, so a refused base leaves this record untouched.
  auto* scratch = new HCARes;
  if (NoMemoryFor(scratch, "HCARes::Restore")) return false;
  scratch->AddRef();
  BoundedReader rest(after, static_cast<size_t>(in.end - after));
  HCAResTR* fresh = scratch->GetAlgResTR();
  // The qualified call runs the base's own reader; a virtual call would come back here and look
  // for a second head.
  bool sound = fresh && scratch->BaseRes::Restore(rest);
  MvName* name = sound ? new MvName(folder, 0) : nullptr;
  if (name) name->AddRef();
  sound = sound && !NoMemoryFor(name, "HCARes::Restore");
  // This step can fail, so it comes before the setters and a failure changes none of the four
  // settings.
  if (sound && !r->UserID_Share(fresh->UserIDRef())) sound = refuse("No memory to read the cluster result.");
  if (sound) {
    r->SetScaling(static_cast<SCALING>(word[2]));
    // Values past the end are cut, not refused: distance 5 becomes 2, and linkage 9 on the next
    // line becomes 7.
    r->SetDistance(static_cast<LONG>(word[3] > 2 ? 2 : word[3]));
    r->SetClusterMethod(static_cast<LONG>(word[4] > 7 ? 7 : word[4]));
    r->SetSmpVectors(word[5] != 0);
    OMFolderName_Share(name);
  }
  if (name) name->Release();
  scratch->Release();
  if (!sound) return false;
  in.pos = rest.pos;
  return true;
}
