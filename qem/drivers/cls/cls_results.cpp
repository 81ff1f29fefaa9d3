/*
 * Turns the two CLS result objects into byte blocks and back again. Each object works on a record,
 * which the constructor makes when none is handed in, and an archive is a fixed head of record
 * values with the base class's own archive behind it. Archiving copies values from the record into
 * the head; restoring reads the head through a copy of the caller's reader, fills the record, and
 * then lets the base class read what follows. A restore therefore needs a record of the right kind
 * to be in place first, and a refused block costs the object that record.
 */
#include "qem/drivers/cls/cls_results.h"

#include <cmath>
#include <cstring>

#include "qem/workspace/block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/held_record.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Both result classes post the same text, as older readers expect.
constexpr const char* kRestoreFailure = "CLSRes BaseRes Restore failure.";

// The bytes are copied in the machine's own order, so the little-endian layout rests on a
// little-endian host.
void put(unsigned char* block, ULONG at, ULONG value) { std::memcpy(block + at, &value, 4); }
// Keeps the low 16 bits of the value, so 65537 would be stored as 1.
void put16(unsigned char* block, ULONG at, ULONG value) {
  const uint16_t v = static_cast<uint16_t>(value);
  std::memcpy(block + at, &v, 2);
}
void putFloat(unsigned char* block, ULONG at, float value) { std::memcpy(block + at, &value, 4); }

// A new block of head bytes followed by the base archive; the base block is freed either way.
unsigned char* withBase(unsigned char* base, ULONG baseSize, ULONG head, ULONG& total) {
  // A null base leaves total as the caller set it.
  if (!base) return nullptr;
  // With a head of 12 and a base of 100 bytes, total is 112 and the base starts at offset 12.
  total = head + baseSize;
  auto* block = static_cast<unsigned char*>(i_malloc0(total, 0));
  if (block) std::memcpy(block + head, base, baseSize);
  i_free(base);
  return block;
}

// Restores the base archive that follows at after; on failure the record goes.
bool restoreBase(BaseRes* res, BoundedReader& in, const uint8_t* after) {
  // The bound is whatever lies between the head and the end of the caller's block, so the base
  // class cannot read past the archive.
  BoundedReader rest(after, static_cast<size_t>(in.end - after));
  // The call is qualified because Restore is virtual; a plain call would enter CLSRes::Restore
  // again and recurse.
  if (!res->BaseRes::Restore(rest)) {
    err_PostMessage(kRestoreFailure);
    return false;
  }
  // The caller's reader moves on success alone, to the first byte the base class did not take.
  in.pos = rest.pos;
  return true;
}

}  // namespace

CLSSETRes::CLSSETRes(bool prediction, CLSResTR* record) : BaseRes(record) {
  if (!record) HoldRecord(new CLSResTR(prediction));
}

CLSSETRes::~CLSSETRes() = default;

CLSResTR* CLSSETRes::GetResTR() const {
  AlgResTR* r = BaseRes::GetAlgResTR();
  // The type tag is compared before the static_cast, because a record handed to the constructor
  // goes to the base class unchecked.
  return r && r->GetType() == CLSResTR::kType ? static_cast<CLSResTR*>(r) : nullptr;
}

unsigned char* CLSSETRes::Archive(ULONG& size) {
  CLSResTR* r = GetResTR();
  if (!r) return nullptr;
  ULONG vars = 0, samples = 0;
  SubsetCounts(true, vars, samples);
  // The lambda fills bytes 4 to 43 of the head; the size at offset 0 is not written here.
  return ArchiveWithFolder(kHeadBytes, size, [&](unsigned char* block) {
    put(block, 4, vars);
    put(block, 8, samples);
    put(block, 12, r->GetComponents());
    put16(block, 16, r->GetValidation());
    put16(block, 18, r->GetLeaveOut());
    putFloat(block, 20, r->GetProbThreshold());
    // The setting is a byte value, and a float holds 0 to 255 exactly, so the cast back in Restore
    // loses nothing.
    putFloat(block, 24, static_cast<float>(r->GetThingySetting()));
    put(block, 28, 0);
    put(block, 32, kMarker);
    put(block, 36, 2);
    put(block, 40, r->GetCalibTransfer() ? 1 : 0);
  });
}

unsigned char* CLSSETRes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

bool CLSSETRes::Restore(BoundedReader& in) {
  CLSResTR* r = GetResTR();
  if (!r) return false;
  // Reading through a copy keeps in at the start of the archive, where RestoreFolderAndBase takes
  // it up with the head length.
  BoundedReader head = in;
  ULONG word[4] = {};
  uint16_t validation = 0, leaveOut = 0;
  float prob = 0, chosen = 0;
  ULONG reserved[3] = {}, transfer = 0;
  // The reads follow the archive layout and add up to kHeadBytes: four words, two 16-bit values,
  // two floats and four words make 16 + 4 + 8 + 16 = 44. The first short read stops the chain.
  const bool whole = head.ReadU32(word[0]) && head.ReadU32(word[1]) && head.ReadU32(word[2]) &&
                     head.ReadU32(word[3]) && head.Read(&validation, 2) && head.Read(&leaveOut, 2) &&
                     head.Read(&prob, 4) && head.Read(&chosen, 4) && head.ReadU32(reserved[0]) &&
                     head.ReadU32(reserved[1]) && head.ReadU32(reserved[2]) && head.ReadU32(transfer);
  // Checked before the first setter runs, so a short head changes no value in the record.
  if (!whole) return RefuseRestore("CLSSETRes::Restore", kRestoreFailure, "The CLS result archive is shorter than its head.");
  // word[0] to word[2] are the total size and the two counts; of the four words, the component
  // count alone goes into the record.
  r->SetComponents(word[3]);
  r->SetValidation(static_cast<VALIDATING>(validation));
  r->SetLeaveOut(leaveOut);
  r->SetProbThreshold(prob);
  // A stored setting outside a byte (or not a number) cannot name a baseline.
  r->SetThingySetting(std::isfinite(chosen) && chosen >= 0 && chosen < 256 ? static_cast<BYTE>(chosen) : 0);
  r->SetCalibTransfer(transfer != 0);
  return RestoreFolderAndBase(in, kHeadBytes, "CLSSETRes::Restore", kRestoreFailure);
}

CLSRes::CLSRes(bool prediction, CLSSubResTR* record) : BaseRes(record) {
  SetType(DT_SubAlgResults);
  if (!record) HoldRecord(new CLSSubResTR(prediction));
}

CLSRes::~CLSRes() = default;

CLSSubResTR* CLSRes::GetResTR() const {
  AlgResTR* r = BaseRes::GetAlgResTR();
  return r && r->GetType() == CLSSubResTR::kType ? static_cast<CLSSubResTR*>(r) : nullptr;
}

MvName* CLSRes::GenYVarName() const {
  CLSSubResTR* r = GetResTR();
  ULONG entry = 0;
  // NameRef returns the store that holds the name and sets entry to its place there; a null at
  // either step ends in a null result.
  NStringChar* store = r ? r->NameRef(entry) : nullptr;
  const char* text = store ? NameInSet(store, static_cast<LONG>(entry)) : nullptr;
  if (!text) return nullptr;
  MvName* name = new MvName(text, 0);
  if (name) name->AddRef();
  return name;
}

void CLSRes::SetYVarName(MvName* name) {
  CLSSubResTR* r = GetResTR();
  if (!r) return;
  if (!name) {
    r->OwnName()->Release();
    return;
  }
  // The reference keeps the name alive until the record has been given its store and position, and
  // is dropped again below.
  name->AddRef();
  ULONG position = 0;
  NStringChar* store = name->SharedData(position);
  r->Name_Share(store, position);
  name->Release();
}

unsigned char* CLSRes::Archive(ULONG& size) {
  CLSSubResTR* r = GetResTR();
  if (!r) return nullptr;
  ULONG baseSize = 0, total = 0;
  unsigned char* base = BaseRes::Archive(baseSize);
  unsigned char* block = withBase(base, baseSize, kHeadBytes, total);
  if (!block) return nullptr;
  // The size at offset 0 counts the head too, which lets a holder of the block find its length
  // when the overload without a size was used.
  put(block, 0, total);
  put(block, 4, r->GetIndex());
  put(block, 8, 0);
  size = total;
  return block;
}

unsigned char* CLSRes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

bool CLSRes::Restore(BoundedReader& in) {
  CLSSubResTR* r = GetResTR();
  if (!r) return false;
  BoundedReader head = in;
  ULONG size = 0, index = 0, zero = 0;
  if (!head.ReadU32(size) || !head.ReadU32(index) || !head.ReadU32(zero)) {
    err_PostMessage(kRestoreFailure);
    RefuseArchive("CLSRes::Restore", "The CLS Y result archive is shorter than its head.");
    DropRecord();
    return false;
  }
  // Set before the base is read; if the base is then refused, the record is dropped together with
  // this index.
  r->SetIndex(index);
  if (!restoreBase(this, in, head.pos)) {
    DropRecord();
    return false;
  }
  return true;
}
