// Tagged records as the record streamer frames them: the type word picks the registered record
// type, so every type is reached from the first bytes. A record that reads writes again, and what
// it writes reads back into a record that writes the same bytes.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "shared/model_base.h"
#include "shared/record_streamer.h"
#include "shared/user_ids.h"

namespace {

// Certificates inside other records pack with the seed this gives, so their writes repeat.
ULONG fixedSeed() { return 11; }

// Stored-model records write only once they come from a result; one read here is marked so, as a
// model linked to a result would be.
void allowWriting(TagRef* record) {
  ULONG type = record->GetType();
  if (type == kTypeModelSIMCAClass || type == kTypeModelFBRegPerY) return;  // parts of a model, no ModelBase
  if ((type >= kTypeModelALS && type <= kTypeModelFBRegPerY) || type == kTypeModelLWR)
    static_cast<ModelBase*>(record)->SetFromAlgResult(true);
}

TagRef* readRecord(const uint8_t* data, size_t size) {
  if (size == 0) return nullptr;
  std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!in) return nullptr;
  TagRef* record;
  {
    StreamProxy proxy(in);
    record = RecordStreamRead(&proxy);
  }
  std::fclose(in);
  return record;
}

// Empty when the record does not write itself.
Bytes writeRecord(TagRef* record) {
  char* buffer = nullptr;
  size_t length = 0;
  std::FILE* out = open_memstream(&buffer, &length);
  if (!out) return {};
  bool ok;
  {
    StreamProxy proxy(out);
    ok = RecordStreamWrite(record, &proxy);
  }
  std::fclose(out);
  Bytes bytes = ok ? Bytes(buffer, buffer + length) : Bytes();
  std::free(buffer);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  SetRandomSeedSource(fixedSeed);
  TagRef* record = readRecord(data, size);
  if (!record) return 0;
  allowWriting(record);
  Bytes first = writeRecord(record);
  fuzz::Require(!first.empty(), "a record that was read writes again");
  TagRef* back = readRecord(first.data(), first.size());
  fuzz::Require(back != nullptr, "a written record reads back");
  allowWriting(back);
  fuzz::Require(back->GetType() == record->GetType(), "a written record reads back as its type");
  if (fuzz::HoldsCertificate(record))
    fuzz::Require(fuzz::CertificatesAlike(back, record), "a certificate read back holds the same texts");
  else
    fuzz::Require(writeRecord(back) == first, "a record read back writes the same bytes");
  back->ShakeTag();
  record->ShakeTag();
  return 0;
}
