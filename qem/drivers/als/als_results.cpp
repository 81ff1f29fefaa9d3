/*
 * Turns an ALS result into one flat memory block and back. Archive has ArchiveWithFolder call back
 * to fill the head from the record; Restore reads the same head, then the folder name, and hands
 * the remaining bytes to the base class. The positions of the words in Archive and the indexes in
 * Restore describe one layout, so they must change together. Both work on the record that
 * GetAlgResTR gives and fail when there is none of the ALS type.
 */
#include "qem/drivers/als/als_results.h"

#include <cstring>

#include "qem/workspace/block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Copying the bytes keeps the machine's own byte order and asks no alignment of the block.
void put(unsigned char* block, ULONG at, ULONG value) { std::memcpy(block + at, &value, 4); }
void putFloat(unsigned char* block, ULONG at, float value) { std::memcpy(block + at, &value, 4); }

// Answers false so that a caller can declare the reason and leave in one return statement.
bool refuse(const char* why) {
  err_Declare("ALSRes::Restore", ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, why);
  return false;
}


}  // namespace

ALSRes::ALSRes(bool prediction, ALSResTR* record) : BaseRes(record) {
  if (!record) HoldRecord(new ALSResTR(prediction));
}

ALSRes::~ALSRes() {}

ALSResTR* ALSRes::GetAlgResTR() const {
  // The type is tested before the cast, because the base hands out its record as the general type.
  AlgResTR* r = BaseRes::GetAlgResTR();
  return r && r->GetType() == ALSResTR::kType ? static_cast<ALSResTR*>(r) : nullptr;
}

unsigned char* ALSRes::Archive(ULONG& size) {
  ALSResTR* r = GetAlgResTR();
  if (!r) return nullptr;
  ULONG vars = 0, samples = 0;
  SubsetCounts(true, vars, samples);
  return ArchiveWithFolder(kHeadBytes, size, [&](unsigned char* block) {
    const ULONG words[] = {vars,
                           samples,
                           static_cast<ULONG>(r->GetScaling()),
                           r->GetComponents(),
                           r->GetThingySetting(),
                           r->GetUnimodalityOfAmounts() ? 1u : 0u,
                           r->GetUnimodalityOfProfiles() ? 1u : 0u,
                           r->GetNonNegativityOfAmounts() ? 1u : 0u,
                           r->GetNonNegativityOfProfiles() ? 1u : 0u,
                           static_cast<ULONG>(r->GetClosureChoice()),
                           static_cast<ULONG>(r->GetInitialEstimatesSource()),
                           r->GetMaxIterations(),
                           r->GetIterations()};
    // Word k goes to offset 4 * (k + 1): vars (k = 0) to 4 and the iterations (k = 12) to 52,
    // right before the two floats. Offset 0 is not written here.
    for (ULONG k = 0; k < sizeof words / sizeof words[0]; ++k) put(block, 4 * (k + 1), words[k]);
    putFloat(block, 56, r->GetTolerance());
    putFloat(block, 60, r->GetConvergence());
  });
}

unsigned char* ALSRes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

bool ALSRes::Restore(BoundedReader& in) {
  ALSResTR* r = GetAlgResTR();
  if (!r) return false;
  // Reading is done on a copy, so the caller's position moves only after the whole restore has
  // succeeded.
  BoundedReader head = in;
  ULONG word[14] = {};
  float tolerance = 0, convergence = 0;
  for (ULONG& w : word)
    if (!head.ReadU32(w)) return refuse("The ALS result archive is shorter than its head.");
  ULONG bits = 0;
  if (!head.ReadU32(bits)) return refuse("The ALS result archive is shorter than its head.");
  std::memcpy(&tolerance, &bits, 4);
  if (!head.ReadU32(bits)) return refuse("The ALS result archive is shorter than its head.");
  std::memcpy(&convergence, &bits, 4);
  const void* end = std::memchr(head.pos, 0, head.Left());
  if (!end) return refuse("The folder name of the ALS result is not terminated.");
  const char* folder = reinterpret_cast<const char*>(head.pos);
  MvName* name = new MvName(folder, 0);
  if (NoMemoryFor(name, "ALSRes::Restore")) return false;
  name->AddRef();
  // word[i] came from offset 4 * i, so the scaling at 12 is word[3]. The record is first changed
  // here, after the head and the name have passed their checks.
  r->SetScaling(static_cast<SCALING>(word[3]));
  r->SetComponents(word[4]);
  r->SetThingySetting(static_cast<BYTE>(word[5]));
  r->SetUnimodalityOfAmounts(word[6] != 0);
  r->SetUnimodalityOfProfiles(word[7] != 0);
  r->SetNonNegativityOfAmounts(word[8] != 0);
  r->SetNonNegativityOfProfiles(word[9] != 0);
  r->SetClosureChoice(static_cast<CLOSURE_CHOICE>(word[10]));
  r->SetInitialEstimatesSource(static_cast<INIT_ESTIMATES_SRC>(word[11]));
  r->SetMaxIterations(word[12]);
  r->SetIterations(word[13]);
  r->SetTolerance(tolerance);
  r->SetConvergence(convergence);
  OMFolderName_Share(name);
  name->Release();
  // With the name "AB" at 64 the zero is at 66, and the base archive starts at 67.
  const uint8_t* after = static_cast<const uint8_t*>(end) + 1;
  BoundedReader rest(after, static_cast<size_t>(in.end - after));
  if (!BaseRes::Restore(rest)) {
    err_PostMessage("ALSRes BaseRes Restore failure.");
    DropRecord();
    return false;
  }
  in.pos = rest.pos;
  return true;
}
