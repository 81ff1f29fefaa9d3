/*
 * Wraps one tagged result record and turns it into a byte block and back. The constructor tags the
 * record, and the record queries read through it, answering 0, false or null once it was refused
 * or dropped. Archive writes the user certificate, a kind number and the time stamp; Restore reads
 * them into the record already held. The folder variants put a caller's head and the folder name
 * in front of that base block. A failed restore drops the record, which leaves the object without
 * one.
 */
#include "qem/algorithms/base_res.h"

#include <cstring>

#include "qem/workspace/block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/user_id.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

const char kRestoreSource[] = "BaseRes::Restore";
constexpr ULONG kFirstResultType = 1023, kLastResultType = 1300;
constexpr ULONG kFixedBytes = 20;  // size, marker, version, kind, 0

struct Kind {
  ULONG type, run, prediction;
};
// The kind number written to archives depends on type and direction: type 1030 gives 2 for a run
// and 3 for a prediction, while 1026 gives 1 for both.
constexpr Kind kKinds[] = {
    {1026, 1, 1},   {1030, 2, 3},   {1027, 4, 5},   {1034, 6, 8},   {1037, 7, 7},
    {1032, 9, 11},  {1031, 12, 14}, {1035, 15, 15}, {1024, 17, 19}, {1036, 18, 18},
    {1025, 20, 21}, {1023, 22, 23}, {1033, 24, 26}, {1029, 27, 28},
};

void putWord(unsigned char* at, ULONG value) { std::memcpy(at, &value, 4); }

}  // namespace

BaseRes::BaseRes(AlgResTR* record)
    : DataType(DT_AlgResults), hXcl_(kNoXclHandle), registered_(0), record_(nullptr), tag_(0) {
  HoldRecord(record);
}

BaseRes::~BaseRes() { DropRecord(); }

// A second record is ignored while one is held. A type outside 1023 to 1300 gives the fresh tag
// back, so record_ stays null and later calls must test it.
void BaseRes::HoldRecord(AlgResTR* record) {
  if (!record || record_) return;
  ULONG tag = record->Tag();
  if (!tag) {
    record->ShakeTag();  // a new record nobody could hold
    return;
  }
  if (record->GetType() < kFirstResultType || record->GetType() > kLastResultType) {
    err_PostMessage("PROGRAMMING MISTAKE: Invalid AlgResTR type.");
    record->UnTag(tag);
    return;
  }
  record_ = record;
  tag_ = tag;
}

void BaseRes::DropRecord() {
  // The member is cleared before the tag is given back, so a repeated call finds null and does not
  // untag twice.
  AlgResTR* record = record_;
  record_ = nullptr;
  if (record) record->UnTag(tag_);
  tag_ = 0;
}

bool BaseRes::RefuseArchive(const char* source, const char* why) {
  err_Declare(source, ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, why);
  DropRecord();
  return false;
}

// The block is head, folder name with its terminator, then the base archive: a head of 8, folder
// "A" and a base of 40 bytes make 8 + 2 + 40 = 50. The total goes into the first word before fill
// runs, so headBytes must be at least 4 and fill should leave that word alone. On null, size is
// unchanged.
unsigned char* BaseRes::ArchiveWithFolder(ULONG headBytes, ULONG& size, const std::function<void(unsigned char*)>& fill) {
  ULONG baseSize = 0;
  unsigned char* base = BaseRes::Archive(baseSize);
  if (!base) return nullptr;
  MvName* folder = OMFolderName_GenRef();
  const char* text = folder && folder->Text() ? folder->Text() : "";
  const ULONG n = static_cast<ULONG>(std::strlen(text)) + 1;
  const ULONG total = headBytes + n + baseSize;
  auto* block = static_cast<unsigned char*>(i_malloc0(total, 0));
  if (block) {
    std::memcpy(block, &total, 4);
    fill(block);
    std::memcpy(block + headBytes, text, n);
    std::memcpy(block + headBytes + n, base, baseSize);
    size = total;
  }
  i_free(base);
  if (folder) folder->Release();
  return block;
}

bool BaseRes::RefuseRestore(const char* source, const char* failure, const char* why) {
  err_PostMessage(failure);
  return RefuseArchive(source, why);
}

// The reader must still stand at the start of the block, since the head is skipped here and not
// parsed. Its position moves behind the base archive on success and stays put on failure.
bool BaseRes::RestoreFolderAndBase(BoundedReader& in, ULONG headBytes, const char* source, const char* failure) {
  if (in.Left() < headBytes) return RefuseRestore(source, failure, "The result archive is shorter than its head.");
  const uint8_t* at = in.pos + headBytes;
  const void* end = std::memchr(at, 0, static_cast<size_t>(in.end - at));
  if (!end) return RefuseRestore(source, failure, "The folder name of the result is not terminated.");
  MvName* name = new MvName(reinterpret_cast<const char*>(at), 0);
  if (!name) return RefuseRestore(source, failure, "No memory for the folder name of the result.");
  name->AddRef();
  OMFolderName_Share(name);
  name->Release();
  const uint8_t* after = static_cast<const uint8_t*>(end) + 1;
  BoundedReader rest(after, static_cast<size_t>(in.end - after));
  if (!BaseRes::Restore(rest)) {
    // The base declared why; the record goes with it.
    err_PostMessage(failure);
    DropRecord();
    return false;
  }
  in.pos = rest.pos;
  return true;
}

// An exclusion set decides the counts when its handle resolves; otherwise whole chooses between
// the full data set and 0.
void BaseRes::SubsetCounts(bool whole, ULONG& vars, ULONG& samples) const {
  Exclude* set = hXcl_ == kNoXclHandle ? nullptr : qemXSMGet(hXcl_);
  vars = set ? qemGetNumIndepVarsIncluded(set) : whole ? qemGetNumIndepVars() : 0;
  samples = set ? qemGetNumSamplesIncluded(set) : whole ? qemGetNumSamples() : 0;
}

ULONG BaseRes::ID_Translate() const {
  if (!record_) return 0;
  for (const Kind& k : kKinds)
    if (k.type == record_->GetType()) return record_->IsPrediction() ? k.prediction : k.run;
  // A type that HoldRecord accepts but the table lacks, such as 1100, ends here.
  return 0;
}

bool BaseRes::isPredictionResult() const { return record_ && record_->IsPrediction(); }

void BaseRes::ThingySetting_Set(ULONG n) {
  // The setting is stored in one byte: 255 is kept, while 256 becomes 0 instead of being cut down
  // by the cast.
  if (record_) record_->SetThingySetting(n > 255 ? 0 : static_cast<BYTE>(n));
}

UserID* BaseRes::UserIDGenRef() const {
  if (!record_ || !record_->UserIDRef()) return nullptr;
  UserID* id = new UserID(record_->UserIDRef());
  if (id) id->AddRef();
  return id;
}

// An empty text counts as none. The reference is taken before the test so that the Release below
// can let go of a rejected name.
MvName* BaseRes::certificateText(MvName* (UserID::*gen)() const) const {
  UserID* id = UserIDGenRef();
  if (!id) return nullptr;
  MvName* name = (id->*gen)();
  id->Release();
  if (!name) return nullptr;
  name->AddRef();
  if (name->Text() && *name->Text()) return name;
  name->Release();
  return nullptr;
}

MvName* BaseRes::TimeStamp_GenRef() const { return certificateText(&UserID::DateTime_Gen); }
MvName* BaseRes::UserID_GenRef() const { return certificateText(&UserID::ID_Gen); }
MvName* BaseRes::UserIDSource_GenRef() const { return certificateText(&UserID::Source_Gen); }
MvName* BaseRes::UserLogin_GenRef() const { return certificateText(&UserID::Login_Gen); }

MvName* BaseRes::GenNameOfStore(NStringChar* names) {
  const char* text = NameInSet(names, 0);
  if (!text) return nullptr;
  MvName* name = new MvName(text, 0);
  if (name) name->AddRef();
  return name;
}

void BaseRes::ShareName(MvName* name, HeldRecord* member) {
  if (!name) {
    member->Release();
    return;
  }
  name->AddRef();  // keeps the name's store alive until the member has tagged it
  ULONG position = 0;
  member->Share(name->SharedData(position));
  name->Release();
}

MvName* BaseRes::OMFolderName_GenRef() const { return record_ ? GenNameOfStore(record_->OMFolderNameRef()) : nullptr; }

void BaseRes::OMFolderName_Share(MvName* name) {
  if (record_) {
    ShareName(name, &record_->m_OMFolderName);
  } else if (name) {
    // Without a record the pair of calls still disposes of a name that came in with no reference.
    name->AddRef();
    name->Release();
  }
}

// With an identity of u = 30 bytes and no time stamp, t is 1 and the total 51: the identity starts
// at 12, the kind is at 42, the zero word at 46 and the text at 50.
unsigned char* BaseRes::Archive(ULONG& size) {
  UserID* id = UserIDGenRef();
  if (!id) return nullptr;
  ULONG u = 0;
  unsigned char* identity = id->Archive(u);
  id->Release();
  if (!identity) return nullptr;
  MvName* stamp = TimeStamp_GenRef();
  const char* text = stamp ? stamp->Text() : "";
  ULONG t = static_cast<ULONG>(std::strlen(text)) + 1;
  ULONG total = u + t + kFixedBytes;
  auto* block = static_cast<unsigned char*>(i_malloc0(total, 0));
  if (block) {
    putWord(block, total);
    putWord(block + 4, kBaseResMarker);
    putWord(block + 8, kBaseResVersion);
    std::memcpy(block + 12, identity, u);
    putWord(block + 12 + u, ID_Translate());
    std::memcpy(block + kFixedBytes + u, text, t);
    size = total;
  }
  i_free(identity);
  if (stamp) stamp->Release();
  return block;
}

unsigned char* BaseRes::Archive() {
  ULONG size = 0;
  return Archive(size);
}

void BaseRes::FreeArchive(unsigned char* block) {
  if (block) i_free(block);
}

// The total-size word is not relied on: the reader stops behind the time stamp's terminator.
bool BaseRes::Restore(BoundedReader& in) {
  if (!record_) return false;
  auto refuse = [this] {
    err_Declare(kRestoreSource, ERR_ERROR, kBaseResRestoreError, 0);
    DropRecord();
    return false;
  };
  // Both the identity and the time stamp are restored into the record's certificate, so one must
  // exist before reading starts.
  if (!record_->UserIDRef()) {
    DataCert* cert = new DataCert;
    if (!cert || !record_->UserID_Share(cert)) {
      if (cert) cert->ShakeTag();
      return refuse();
    }
  }
  // Reading runs on a copy, so the caller's reader does not move when the archive is refused.
  BoundedReader r = in;
  ULONG word = 0, version = 1;
  if (!r.ReadU32(word)) return refuse();
  // The marker is read ahead on a second copy. If it is absent, r still stands on that word, which
  // is then read as the kind, and version 1 means no identity follows.
  BoundedReader marked = r;
  if (marked.ReadU32(word) && word == kBaseResMarker) {
    if (!marked.ReadU32(version)) return refuse();
    r = marked;
  }
  if (version >= 2) {
    UserID* id = UserIDGenRef();
    bool restored = id && id->Restore(r);
    if (id) id->Release();
    if (!restored) return refuse();
  }
  ULONG kind = 0, zero = 0;
  if (!r.ReadU32(kind) || !r.ReadU32(zero)) return refuse();
  // The terminator must lie inside the block before the text is handed on as a C string.
  const void* end = std::memchr(r.pos, 0, r.Left());
  if (!end || !record_->UserIDRef()->DateTime_Overwrite(reinterpret_cast<const char*>(r.pos))) return refuse();
  r.pos = static_cast<const uint8_t*>(end) + 1;
  in = r;
  return true;
}
