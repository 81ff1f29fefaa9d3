/*
 * Packs regression results into flat byte blocks and reads them back into their records. Each
 * class writes a fixed head from its record and puts the BaseRes archive last; the set result
 * places its folder name between the two. Restoring walks the same order, filling the record
 * already held, so an object without a record of the right type can do neither. A refused block
 * costs the object its record, and the caller's reader moves on only after the whole block was
 * accepted.
 */
#include "qem/algorithms/calib_res.h"

#include <algorithm>
#include <cstring>

#include "qem/library/library_state.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Copies bytes instead of casting the pointer, because head offsets such as 19 and 23 are not
// aligned. The width written is that of T, so the argument's type fixes the layout.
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

// The included X variables and samples of an exclusion set; all of them once the set is gone.
void includedCounts(ULONG hXcl, ULONG& xVars, ULONG& samples) {
  CentralData* data = qemLibraryState().centralData;
  xVars = data ? data->GetNumIndepVars() : 0;
  samples = data ? data->GetNumSamples() : 0;
  Exclude* set = hXcl == kNoXclHandle ? nullptr : qemXSMGet(hXcl);
  if (!set) return;
  // An empty data set is skipped here, since base + xVars - 1 would otherwise end before the range
  // starts.
  if (DataBitmap* cols = set->GetColBitmap(); cols && xVars) {
    ULONG base = cols->GetBaseIndex();
    // Set bits mark excluded columns, counted only over the X variables. With 10 X variables, base
    // 0 and 3 bits set in 0..9, 7 remain; std::min keeps the unsigned difference from wrapping
    // below zero.
    xVars -= std::min(xVars, cols->TotalRangeSet(base, base + xVars - 1));
  }
  if (DataBitmap* rows = set->GetRowBitmap()) samples -= std::min(samples, rows->TotalSet());
}

// A block made of a head of its own and the BaseRes archive behind it; null when either cannot be had.
unsigned char* withBaseRes(unsigned char* base, ULONG baseSize, ULONG headBytes, ULONG& total) {
  // Takes over base and frees it even when the new block cannot be allocated, so callers must not
  // touch base afterwards.
  if (!base) return nullptr;
  total = headBytes + baseSize;
  auto* block = static_cast<unsigned char*>(i_malloc0(total, 0));
  if (block) std::memcpy(block + headBytes, base, baseSize);
  i_free(base);
  return block;
}

}  // namespace

CALIBRes::CALIBRes(bool prediction, CalibSubResTR* record) : BaseRes(record) {
  SetType(DT_SubAlgResults);
  // HoldRecord expects no record to be held yet, which is so here because BaseRes was built with
  // null.
  if (!record) HoldRecord(new CalibSubResTR(prediction));
}

CalibSubResTR* CALIBRes::GetAlgResTR() const {
  AlgResTR* r = BaseRes::GetAlgResTR();
  // The type is compared before the cast because BaseRes can hold records of other result types.
  return r && r->GetType() == CalibSubResTR::kType ? static_cast<CalibSubResTR*>(r) : nullptr;
}

void CALIBRes::YName_Share(MvName* name) {
  if (CalibSubResTR* r = GetAlgResTR()) ShareName(name, &r->m_YName);
}

MvName* CALIBRes::YName_GenRef() const {
  CalibSubResTR* r = GetAlgResTR();
  return r ? GenNameOfStore(r->YNameRef()) : nullptr;
}

unsigned char* CALIBRes::Archive(ULONG& size) {
  CalibSubResTR* r = GetAlgResTR();
  if (!r) return nullptr;
  ULONG baseSize = 0, total = 0;
  unsigned char* base = BaseRes::Archive(baseSize);
  unsigned char* block = withBaseRes(base, baseSize, kHeadBytes, total);
  if (!block) return nullptr;
  // The total covers head and base archive: a base of 60 bytes gives 103. The size parameter is
  // set only on success.
  put(block, 0, total);
  put(block, 4, r->GetYIndex());
  put(block, 8, r->GetThingySetting());
  put(block, 19, r->GetClassSize());
  put(block, 23, r->GetScaling());
  put(block, 27, r->GetYMean());
  put(block, 31, r->GetYNorm());
  put(block, 35, r->GetYMin());
  put(block, 39, r->GetYMax());
  size = total;
  return block;
}

unsigned char* CALIBRes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

bool CALIBRes::Restore(BoundedReader& in) {
  CalibSubResTR* r = GetAlgResTR();
  if (!r) return false;
  if (in.Left() < kHeadBytes) return RefuseArchive("CALIBRes::Restore", "The result archive is shorter than its head.");
  const uint8_t* b = in.pos;
  r->SetYIndex(get<ULONG>(b, 4));
  // Only one byte is read for the setting, which matches the 0 to 255 range that BaseRes keeps.
  r->SetThingySetting(b[8]);
  r->SetClassSize(get<ULONG>(b, 19));
  r->SetScaling(get<SCALING>(b, 23));
  r->SetYMean(get<float>(b, 27));
  r->SetYNorm(get<float>(b, 31));
  r->SetYMin(get<float>(b, 35));
  r->SetYMax(get<float>(b, 39));
  // The base archive is read through a reader of its own, so a failure leaves the caller's
  // position at the start of the head.
  BoundedReader rest(b + kHeadBytes, in.Left() - kHeadBytes);
  if (!BaseRes::Restore(rest)) {
    err_PostMessage("CALIBRes BaseRes Restore failure.");
    DropRecord();
    return false;
  }
  in.pos = rest.pos;
  return true;
}

CALIBSETRes::CALIBSETRes(CalibResTR* record) : BaseRes(record) {}

CalibResTR* CALIBSETRes::GetAlgResTR() const {
  AlgResTR* r = BaseRes::GetAlgResTR();
  // The range test relies on the type codes of the three set records lying together, with PCR
  // lowest and PLS-DA highest.
  bool calib = r && r->GetType() >= PCRResTR::kType && r->GetType() <= PLSDAResTR::kType;
  return calib ? static_cast<CalibResTR*>(r) : nullptr;
}

void CALIBSETRes::ClassVarName_Share(MvName* name) {
  if (CalibResTR* r = GetAlgResTR()) ShareName(name, &r->m_ClassVarName);
}

MvName* CALIBSETRes::ClassVarName_GenRef() const {
  CalibResTR* r = GetAlgResTR();
  return r ? GenNameOfStore(r->ClassVarNameRef()) : nullptr;
}

void CALIBSETRes::CalibTransfer_Set(bool on) {
  if (CalibResTR* r = GetAlgResTR()) r->SetCalibTransfer(on);
}

unsigned char* CALIBSETRes::Archive(ULONG& size) {
  CalibResTR* r = GetAlgResTR();
  if (!r) return nullptr;
  ULONG xVars = 0, samples = 0;
  includedCounts(GetHXcl(), xVars, samples);
  ULONG baseSize = 0, total = 0;
  unsigned char* base = BaseRes::Archive(baseSize);
  // Leaving before the folder name is fetched means there is no reference to give back on this
  // path.
  if (!base) return nullptr;
  MvName* folder = OMFolderName_GenRef();
  const char* text = folder ? folder->Text() : "";
  // A missing folder name is stored as an empty text, so its single zero byte is still written and
  // Restore finds an end. The name "A" takes 2 bytes, and the base archive then starts at 70.
  ULONG n = static_cast<ULONG>(std::strlen(text)) + 1;
  unsigned char* block = withBaseRes(base, baseSize, kHeadBytes + n, total);
  if (block) {
    put(block, 0, total);
    put(block, 4, r->GetNumYs());
    put(block, 8, r->GetScaling());
    put(block, 12, r->GetValidation());
    put(block, 16, r->GetLeaveOut());
    put(block, 20, r->GetComponents());
    put(block, 24, r->GetSumOfSquares());
    put(block, 32, r->GetClassVarIndexForYs());
    put(block, 36, kMarker);
    put(block, 40, kVersion);
    put(block, 44, ULONG(r->GetCalibTransfer() ? 1 : 0));
    put(block, 48, r->GetProbThreshold());
    put(block, 52, xVars);
    put(block, 56, samples);
    put(block, 60, r->GetOSCComponents());
    put(block, 64, r->GetOSCTolerance());
    std::memcpy(block + kHeadBytes, text, n);
    size = total;
  }
  // The name is released only now because text points into it until the copy above is done.
  if (folder) folder->Release();
  return block;
}

unsigned char* CALIBSETRes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

bool CALIBSETRes::Restore(BoundedReader& in) {
  CalibResTR* r = GetAlgResTR();
  if (!r) return false;
  // Fields may already have been overwritten when a check fails, so the record is dropped instead
  // of being kept half restored.
  auto fail = [this](const char* message) {
    err_PostMessage(message);
    DropRecord();
    return false;
  };
  if (in.Left() < kHeadBytes) return RefuseArchive("CALIBSETRes::Restore", "The result archive is shorter than its head.");
  const uint8_t* b = in.pos;
  r->SetNumYs(get<ULONG>(b, 4));
  r->SetScaling(get<SCALING>(b, 8));
  r->SetValidation(get<VALIDATING>(b, 12));
  r->SetLeaveOut(get<ULONG>(b, 16));
  r->SetComponents(get<ULONG>(b, 20));
  r->SetSumOfSquares(get<double>(b, 24));
  r->SetClassVarIndexForYs(get<ULONG>(b, 32));
  if (get<ULONG>(b, 36) != kMarker) return fail("CALIBSETRes Restore: Wrong version ID marker.");
  if (get<ULONG>(b, 40) != kVersion) return fail("CALIBSETRes Restore: Wrong version.");
  r->SetCalibTransfer(get<ULONG>(b, 44) != 0);
  r->SetProbThreshold(get<float>(b, 48));
  r->SetOSCComponents(get<ULONG>(b, 60));
  r->SetOSCTolerance(get<float>(b, 64));
  // The search stops at the end of the block. It must succeed before the MvName is made, since
  // that constructor gets a bare pointer and would read on to the next zero.
  const void* end = std::memchr(b + kHeadBytes, 0, in.Left() - kHeadBytes);
  if (!end) return RefuseArchive("CALIBSETRes::Restore", "The folder name of the result is not terminated.");
  OMFolderName_Share(new MvName(reinterpret_cast<const char*>(b + kHeadBytes), 0));
  const uint8_t* after = static_cast<const uint8_t*>(end) + 1;
  BoundedReader rest(after, static_cast<size_t>(in.end - after));
  if (!BaseRes::Restore(rest)) return fail("CALIBSETRes BaseRes Restore failure.");
  in.pos = rest.pos;
  return true;
}

PCRRes::PCRRes(bool prediction, PCRResTR* record) : CALIBSETRes(record) {
  // Each concrete class makes its own record type here, as CALIBSETRes itself leaves a null record
  // as it is.
  if (!record) HoldRecord(new PCRResTR(prediction));
}
PCRRes::~PCRRes() {}

PLSRes::PLSRes(bool prediction, PLSResTR* record) : CALIBSETRes(record) {
  if (!record) HoldRecord(new PLSResTR(prediction));
}
PLSRes::~PLSRes() {}

PLSDARes::PLSDARes(bool prediction, PLSDAResTR* record) : CALIBSETRes(record) {
  if (!record) HoldRecord(new PLSDAResTR(prediction));
}
PLSDARes::~PLSDARes() {}
