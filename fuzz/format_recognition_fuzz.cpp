// The store's recognition of a file's format and its guess of a text's separator: the first byte
// chooses the file's extension (none, or one the store knows by name), the rest is the file,
// which the store opens as whatever its name and content say. The text reader of the file agrees
// with the decoder of its bytes under the separator guessed for them, a file the store took as
// text reads as that text, and nothing of a refused file is left in the store.
#include <string>

#include "components/storvane/delimited_text.h"
#include "components/storvane/share_data.h"
#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"
#include "interfaces/storvane.h"

namespace {

const char* const kExtensions[] = {"", ".csv", ".tsv", ".txt", ".dat", ".svt", ".jdx", ".spc"};

IShareData* store() {
  static IShareData* sv = NewShareData();
  return sv;
}

bool knownKind(ULONG kind) {
  return kind == kSvFileNative || kind == kSvFileText || kind == kSvFileBinaryModel || kind == kSvFileSpc ||
         kind == kSvFileJcamp;
}

// Whether the store opens the file, and as which kind.
bool opened(const std::string& path, ULONG* kind) {
  IShareData* sv = store();
  STOR_VANE_ID root = 0, file = 0;
  *kind = kSvFileRecognise;
  if (FAILED(sv->CreateNode(0, 0, &root))) return false;
  bool ok = SUCCEEDED(sv->OpenFile(root, path.c_str(), 0, kind, &file));
  if (file) sv->CloseFile(file);
  sv->DeleteNode(root);
  STOR_VANE_ID leftover = 0;
  sv->FirstChild(0, &leftover);
  fuzz::Require(leftover == 0, "no tree of the file is left in the store");
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::ErrorScope errors;
  const std::string path = fuzz::ScratchPath("input") + kExtensions[data[0] % 8];
  const BYTE* bytes = data + 1;
  const size_t length = size - 1;
  if (!fuzz::WriteFile(path, bytes, length)) return 0;

  const DelimitedFormat& guess = DelimitedFormatFor(path, bytes, length);
  fuzz::Require(&guess == &kCsvFormat || &guess == &kTsvFormat, "the guess is one of the two text formats");
  DetachedNode decoded, read;
  const bool decodes = DecodeDelimitedText(bytes, length, guess, &decoded, nullptr);
  const bool reads = SUCCEEDED(ReadDelimitedFile(path, nullptr, &read));
  fuzz::Require(reads == decodes, "the file's text reader agrees with the decoder under the guessed separator");

  ULONG kind = kSvFileRecognise;
  if (opened(path, &kind)) {
    fuzz::Require(knownKind(kind), "an opened file is of a kind the store knows");
    if (kind == kSvFileText) fuzz::Require(reads, "a file the store took as text reads as that text");
  }
  return 0;
}
