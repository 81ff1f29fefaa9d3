/*
 * Packs a PCA result into one byte block and unpacks it again. Archive writes a fixed head, then
 * the folder name, then the block of the base class; Restore reads them in the same order. Both
 * address the head by literal offsets, so a change to one needs the same change in the other and a
 * new version number. Restore checks lengths, marker, version and the end of the name before it
 * writes to the record, and a refused block costs the result its record.
 */
#include "qem/drivers/pca/pca_results.h"

#include <cstring>

#include "qem/drivers/xform/xform_results.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Writing byte by byte fixes the order on any machine and allows odd offsets such as 25 and 39.
// The marker 0x1FFFF becomes FF FF 01 00.
void put32(unsigned char* block, ULONG at, uint32_t value) {
  for (int k = 0; k < 4; ++k) block[at + k] = static_cast<unsigned char>(value >> (8 * k));
}

// Each byte is widened to unsigned before the shift; as a plain int, a high last byte would be
// shifted into the sign bit.
uint32_t get32(const uint8_t* block, size_t at) {
  return uint32_t(block[at]) | uint32_t(block[at + 1]) << 8 | uint32_t(block[at + 2]) << 16 |
         uint32_t(block[at + 3]) << 24;
}

// Copies the bit pattern without converting the value, so 0.95f becomes 0x3F733333 and comes back
// exactly.
uint32_t floatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

}  // namespace

// A given record goes to the base class; only without one is a new record made, of the kind asked
// for.
PCARes::PCARes(bool prediction, PCAResTR* record) : BaseRes(record) {
  if (!record) HoldRecord(new PCAResTR(prediction));
}

PCARes::~PCARes() {}

// The type tag is compared before the cast, so a record of another kind is treated like none at
// all.
PCAResTR* PCARes::GetPCAResTR() const {
  AlgResTR* r = GetAlgResTR();
  return r && r->GetType() == PCAResTR::kType ? static_cast<PCAResTR*>(r) : nullptr;
}

void PCARes::SetAdjustInfoFlag(bool on) {
  if (PCAResTR* r = GetPCAResTR()) r->SetCalibTransfer(on);
}

// The caller owns the block, which comes from i_malloc0. Null means no PCA record, no base archive
// or no memory, and size is then left untouched.
unsigned char* PCARes::Archive(ULONG& size) {
  PCAResTR* r = GetPCAResTR();
  if (!r) return nullptr;
  ULONG xVars = 0, samples = 0;
  IncludedCountsOf(GetHXcl(), xVars, samples);
  ULONG baseSize = 0;
  unsigned char* base = BaseRes::Archive(baseSize);
  if (!base) return nullptr;
  MvName* folder = OMFolderName_GenRef();
  const char* text = folder && folder->Text() ? folder->Text() : "";
  // The terminating zero is counted in. A one-letter name gives n = 2, so a base archive of 100
  // bytes starts at 57 and the total is 157.
  const ULONG n = static_cast<ULONG>(std::strlen(text)) + 1;
  const ULONG total = kHeadBytes + n + baseSize;
  // Zeroed memory matters here, because bytes 30 to 33 are not written below.
  auto* block = static_cast<unsigned char*>(i_malloc0(total, 0));
  if (block) {
    put32(block, 0, total);
    put32(block, 4, xVars);
    put32(block, 8, samples);
    put32(block, 12, static_cast<uint32_t>(r->GetScaling()));
    put32(block, 16, static_cast<uint32_t>(r->GetRotationType()));
    put32(block, 20, r->GetComponents());
    block[24] = r->GetRotateNum();
    put32(block, 25, static_cast<uint32_t>(r->GetValidation()));
    block[29] = r->GetLeaveOut();
    put32(block, 34, r->GetQthreshFlag() ? 1 : 0);
    block[38] = r->GetThingySetting();
    put32(block, 39, kMarker);
    put32(block, 43, kVersion);
    put32(block, 47, r->GetCalibTransfer() ? 1 : 0);
    put32(block, 51, floatBits(r->GetProbThreshold()));
    std::memcpy(block + kHeadBytes, text, n);
    std::memcpy(block + kHeadBytes + n, base, baseSize);
    size = total;
  }
  i_free(base);
  if (folder) folder->Release();
  return block;
}

// The length is not handed back, but the first four bytes of the block hold it.
unsigned char* PCARes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

namespace {

// A posted refusal; the caller drops the record.
bool posted(const char* text) {
  // Answers false so that Restore can post the text and clear its flag in one statement.
  err_PostMessage(text);
  return false;
}

}  // namespace

bool PCARes::Restore(BoundedReader& in) {
  PCAResTR* r = GetPCAResTR();
  if (!r) return false;
  const uint8_t* b = in.pos;
  bool sound = in.Left() >= kHeadBytes;
  const size_t total = sound ? get32(b, 0) : 0;
  // The smallest total is 56: the head and the zero of an empty name. The checks form one chain,
  // so a short block is never read at the marker's offset and only one message is posted.
  if (!sound || total < kHeadBytes + 1 || total > in.Left()) sound = posted("The PCA result archive is not as long as it says.");
  else if (get32(b, 39) != kMarker) sound = posted("Obsolete (unversioned) PCA resutls.");
  else if (get32(b, 43) != kVersion) sound = posted("Obsolete (versioned) PCA results.");
  // The search stays inside the block. The name is later built from a bare pointer and needs this
  // zero to end it.
  const void* end = sound ? std::memchr(b + kHeadBytes, 0, total - kHeadBytes) : nullptr;
  if (sound && !end) sound = posted("The folder name of the PCA result is not terminated.");
  if (!sound) {
    DropRecord();
    return false;
  }
  r->SetScaling(static_cast<SCALING>(get32(b, 12)));
  r->SetRotationType(static_cast<ROTATING>(get32(b, 16)));
  r->SetComponents(get32(b, 20));
  r->SetRotateNum(b[24]);
  r->SetValidation(static_cast<VALIDATING>(get32(b, 25)));
  r->SetLeaveOut(b[29]);
  r->SetQthreshFlag(get32(b, 34) != 0);
  r->SetThingySetting(b[38]);
  r->SetCalibTransfer(get32(b, 47) != 0);
  const uint32_t bits = get32(b, 51);
  float probability;
  std::memcpy(&probability, &bits, sizeof probability);
  r->SetProbThreshold(probability);
  auto* folder = new MvName(reinterpret_cast<const char*>(b + kHeadBytes), 0);
  if (NoMemoryFor(folder, "PCARes::Restore")) {
    DropRecord();
    return false;
  }
  OMFolderName_Share(folder);
  const uint8_t* rest = static_cast<const uint8_t*>(end) + 1;
  // The base class sees only what follows the name: with a total of 157 and a name of 2 bytes,
  // exactly 100 bytes.
  BoundedReader base(rest, static_cast<size_t>(b + total - rest));
  if (!BaseRes::Restore(base)) {
    err_PostMessage("PCARes BaseRes Restore failure.");
    DropRecord();
    return false;
  }
  // The caller's reader moves only on success, to where the base restore stopped.
  in.pos = base.pos;
  return true;
}
