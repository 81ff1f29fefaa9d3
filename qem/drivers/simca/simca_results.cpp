/*
 * Keeps the records behind a SIMCA result and its classes and moves them to and from flat archive
 * blocks. A block begins with its own length, followed by fields at fixed offsets, a terminated
 * folder name in the set's case, and the base class's archive. Restoring checks that frame, lets
 * the base class read its part, and fills the record only when that has worked. The set leaves its
 * component count in a shared variable that the class blocks copy, so it has to be archived before
 * its classes.
 */
#include "qem/drivers/simca/simca_results.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "qem/drivers/xform/xform_results.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Zero until a set has been archived, and afterwards the count of the one archived last.
std::atomic<BYTE> archivedMaxFactors{0};

// Copies bytes because the fields are packed: offsets such as 33 and 37 are not aligned for their
// types. T fixes the width written, which is why enumerations are put explicitly as ULONG.
template <class T>
void put(unsigned char* block, ULONG at, T value) {
  std::memcpy(block + at, &value, sizeof value);
}

template <class T>
T get(const uint8_t* block, ULONG at) {
  T value;
  std::memcpy(&value, block + at, sizeof value);
  return value;
}

// The block's own length, when it holds at least its head and no more than is left.
bool Framed(const BoundedReader& in, ULONG head, size_t& total) {
  // The head must be there before its first field can be read. The length found is then held
  // against both limits, as a total below the head would make the later subtraction wrap to a huge
  // count.
  if (in.Left() < head) return false;
  total = get<ULONG>(in.pos, 0);
  return total >= head && total <= in.Left();
}

// A class value as the f32 of the archive and back: the nearest integer, 0 for what is not one.
ULONG ClassValueOf(float v) {
  // Written as a negated range so that a NaN, which fails both comparisons, also gives 0. Within
  // the range 2.6 becomes 3.
  if (!(v >= 0 && v < 4294967295.0f)) return 0;
  return static_cast<ULONG>(std::lround(v));
}

}  // namespace

BYTE SimcaArchivedMaxFactors() { return archivedMaxFactors.load(); }

// A record passed in is used as it is; the prediction flag matters only for the one created here.
SIMSETRes::SIMSETRes(SIMResTR* record, bool prediction) : BaseRes(record) {
  if (!record) HoldRecord(new SIMResTR(prediction));
}

// Gives null for a record of another type, so the cast is made only on a match and the callers
// need just one test.
SIMResTR* SIMSETRes::GetAlgResTR() const {
  AlgResTR* r = BaseRes::GetAlgResTR();
  return r && r->GetType() == SIMResTR::kType ? static_cast<SIMResTR*>(r) : nullptr;
}

MvName* SIMSETRes::GenClassVarName() const {
  SIMResTR* r = GetAlgResTR();
  return r ? GenNameOfStore(r->NameRef()) : nullptr;
}

void SIMSETRes::SetClassVarName(MvName* name) {
  if (SIMResTR* r = GetAlgResTR()) ShareName(name, &r->m_Name);
}

// Returns a block the caller owns, or null with size left unchanged. The base archive is built
// first because its length is part of the total.
unsigned char* SIMSETRes::Archive(ULONG& size) {
  SIMResTR* r = GetAlgResTR();
  if (!r) return nullptr;
  ULONG xVars = 0, samples = 0;
  IncludedCountsOf(GetHXcl(), xVars, samples);
  ULONG baseSize = 0;
  unsigned char* base = BaseRes::Archive(baseSize);
  if (!base) return nullptr;
  MvName* folder = OMFolderName_GenRef();
  const char* text = folder && folder->Text() ? folder->Text() : "";
  // The terminating zero is counted, since Restore finds the end of the name by it. An empty name
  // still takes one byte; a name of four characters before a base archive of 100 bytes adds 105 to
  // the head.
  const ULONG n = static_cast<ULONG>(std::strlen(text)) + 1;
  const ULONG total = kHeadBytes + n + baseSize;
  auto* block = static_cast<unsigned char*>(i_malloc0(total, 0));
  if (block) {
    const BYTE factors = static_cast<BYTE>(r->GetComponents() & 0xFF);
    put(block, 0, total);
    put<ULONG>(block, 4, r->GetCalibTransfer() ? 1 : 0);
    put(block, 8, r->GetNumClasses());
    put(block, 12, xVars);
    put<ULONG>(block, 16, r->GetScope());
    put<ULONG>(block, 20, r->GetScaling());
    put<ULONG>(block, 24, r->GetValidation());
    put(block, 28, samples);
    put(block, 32, factors);
    put(block, 33, r->GetClassVarIndex());
    put(block, 37, r->GetProbThreshold());
    std::memcpy(block + kHeadBytes, text, n);
    std::memcpy(block + kHeadBytes + n, base, baseSize);
    // Published for the class blocks, and only when this block could be allocated.
    archivedMaxFactors.store(factors);
    size = total;
  }
  // Reached with or without a block, so the base archive and the folder name are released even
  // when the memory ran out.
  i_free(base);
  if (folder) folder->Release();
  return block;
}

unsigned char* SIMSETRes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

bool SIMSETRes::Restore(BoundedReader& in) {
  static const char* source = "SIMSETRes::Restore";
  SIMResTR* r = GetAlgResTR();
  if (!r) return false;
  size_t total = 0;
  if (!Framed(in, kHeadBytes, total)) return RefuseArchive(source, "The SIMCA result archive is cut short.");
  const uint8_t* b = in.pos;
  // The search ends at the block's length, so a name without its zero is refused and never read
  // into what follows.
  const void* end = std::memchr(b + kHeadBytes, 0, total - kHeadBytes);
  if (!end) return RefuseArchive(source, "The folder name of the SIMCA result is not terminated.");
  const uint8_t* rest = static_cast<const uint8_t*>(end) + 1;
  // The base class gets a reader limited to the rest of this block, which is what lies between the
  // name's zero and the block's end.
  BoundedReader base(rest, static_cast<size_t>(b + total - rest));
  if (!BaseRes::Restore(base)) {
    err_PostMessage("SIMRes BaseRes Restore failure.");
    // A set whose base part failed gives up its record, so GetAlgResTR no longer offers a
    // half-restored one.
    DropRecord();
    return false;
  }
  r->SetCalibTransfer(get<ULONG>(b, 4) != 0 ? 1 : 0);
  r->SetNumClasses(get<ULONG>(b, 8));
  r->SetScope(static_cast<SCOPE>(get<ULONG>(b, 16)));
  r->SetScaling(static_cast<SCALING>(get<ULONG>(b, 20)));
  r->SetValidation(static_cast<VALIDATING>(get<ULONG>(b, 24)));
  r->SetComponents(b[32]);
  r->SetClassVarIndex(get<ULONG>(b, 33));
  r->SetProbThreshold(get<float>(b, 37));
  OMFolderName_Share(new MvName(reinterpret_cast<const char*>(b + kHeadBytes), 0));
  // The caller's reader moves only on success, to the place where the base class stopped reading.
  in.pos = base.pos;
  return true;
}

SIMRes::SIMRes(SIMSubResTR* record, bool prediction) : BaseRes(record) {
  SetType(DT_SubAlgResults);
  if (!record) HoldRecord(new SIMSubResTR(prediction));
}

SIMSubResTR* SIMRes::GetAlgResTR() const {
  AlgResTR* r = BaseRes::GetAlgResTR();
  return r && r->GetType() == SIMSubResTR::kType ? static_cast<SIMSubResTR*>(r) : nullptr;
}

unsigned char* SIMRes::Archive(ULONG& size) {
  SIMSubResTR* r = GetAlgResTR();
  if (!r) return nullptr;
  ULONG baseSize = 0;
  unsigned char* base = BaseRes::Archive(baseSize);
  if (!base) return nullptr;
  const ULONG total = kHeadBytes + baseSize;
  auto* block = static_cast<unsigned char*>(i_malloc0(total, 0));
  if (block) {
    put(block, 0, total);
    put(block, 4, r->GetClassIndex());
    // Stored as a float, which holds whole numbers exactly up to 16777216; ClassValueOf rounds it
    // back on restoring.
    put(block, 8, static_cast<float>(r->GetClassValue()));
    put(block, 12, r->GetClassSize());
    // Not a value of this class: it is the count left by the set archived last.
    put(block, 20, archivedMaxFactors.load());
    put(block, 21, r->GetThingySetting());
    put(block, 23, r->GetClassStat());
    put<ULONG>(block, 31, 2);
    put<ULONG>(block, 35, r->GetScaling());
    std::memcpy(block + kHeadBytes, base, baseSize);
    size = total;
  }
  i_free(base);
  return block;
}

unsigned char* SIMRes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

bool SIMRes::Restore(BoundedReader& in) {
  SIMSubResTR* r = GetAlgResTR();
  if (!r) return false;
  size_t total = 0;
  if (!Framed(in, kHeadBytes, total)) return RefuseArchive("SIMRes::Restore", "The SIMCA class archive is cut short.");
  const uint8_t* b = in.pos;
  BoundedReader base(b + kHeadBytes, total - kHeadBytes);
  if (!BaseRes::Restore(base)) {
    err_PostMessage("SIMSubRes BaseRes Restore failure.");
    DropRecord();
    return false;
  }
  // Fields are taken by the offsets Archive used, after the base part has succeeded. The values at
  // 20, 31 and 35 are written but not read back.
  r->SetClassIndex(get<ULONG>(b, 4));
  r->SetClassValue(ClassValueOf(get<float>(b, 8)));
  r->SetClassSize(get<ULONG>(b, 12));
  r->SetThingySetting(b[21]);
  r->SetClassStat(get<double>(b, 23));
  in.pos = base.pos;
  return true;
}
