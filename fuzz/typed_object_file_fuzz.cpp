// The file of typed objects: every record that reads is saved to a second file and read back
// from it into an object of the same type with an archive block alike.
#include "fuzz/fuzz_support.h"
#include "velmar/system/mvhl_file.h"

namespace {

// Records read from one input; a file of more is as good as a longer one for the reader.
constexpr int kMaxRecords = 64;

void requireSavedCopyReadsEqual(DataType* object) {
  const std::string path = fuzz::ScratchPath("copy.mvh");
  {
    MvhlFile out(path.c_str(), 0);
    fuzz::Require(out.Create() && out.Save(object) && out.Close(), "an object that was read saves");
  }
  MvhlFile in(path.c_str(), 0);
  fuzz::Require(in.Open(true), "a saved file opens");
  DataType* back = in.Load();
  fuzz::Require(back != nullptr, "a saved object reads back");
  fuzz::Require(fuzz::ArchiveAlike(back, object), "a saved object reads back as its type with a block alike");
  back->Release();
  in.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  const std::string path = fuzz::ScratchPath("input.mvh");
  if (!fuzz::WriteFile(path, data, size)) return 0;
  MvhlFile file(path.c_str(), 0);
  if (!file.Open(true)) return 0;
  for (int i = 0; i < kMaxRecords; ++i) {
    DataType* object = file.Load();
    if (!object) break;
    requireSavedCopyReadsEqual(object);
    object->Release();
  }
  file.Close();
  return 0;
}
