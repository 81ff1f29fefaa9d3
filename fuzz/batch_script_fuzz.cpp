// Batch scripts as a user writes them: the file read line by line, each argument's numbers, the
// transform lines into their list and the inline and file bitmaps. Lines keep within their
// length, the list within its size, and a bitmap read whole holds exactly the bits its text set.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "solvarine/script/script_bitmaps.h"
#include "solvarine/script/script_numbers.h"
#include "solvarine/script/script_reader.h"
#include "solvarine/script/script_state.h"
#include "solvarine/script/script_transforms.h"
#include "velmar/containers/data_bitmap.h"

namespace {

void inlineBitmap(const std::string& argument) {
  DataBitmap* bitmap = nullptr;
  const ULONG length = static_cast<ULONG>(argument.size());
  if (PopulateBitmap(bitmap, argument.c_str(), length)) {
    fuzz::Require(bitmap && bitmap->NumBits() == length, "a bitmap read whole is as long as its text");
    for (ULONG i = 0; i < length; ++i)
      fuzz::Require(bitmap->TestBit(i + 1) == (argument[i] == '1'), "a bitmap holds the bits its text set");
  }
  if (bitmap) bitmap->Release();
}

void fileBitmap(const uint8_t* data, size_t size) {
  const std::string path = fuzz::ScratchPath("rows.bits");
  if (!fuzz::WriteFile(path, data, size)) return;
  if (DataBitmap* bitmap = LoadBitmapFile(path.c_str())) {
    fuzz::Require(bitmap->NumBits() == size, "a bitmap file gives a bit a character");
    for (size_t i = 0; i < size; ++i)
      fuzz::Require(bitmap->TestBit(static_cast<ULONG>(i + 1)) == (data[i] == '1'), "a bitmap file's bits are its ones");
    bitmap->Release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  const std::string path = fuzz::ScratchPath("input.sscript");
  if (!fuzz::WriteFile(path, data, size)) return 0;
  ScriptReader reader;
  fuzz::Require(reader.Open(path), "a written script opens");
  ScriptTransformList transforms;
  char command = 0;
  std::string argument;
  ULONG lines = 0;
  for (ScriptReader::Result r; (r = reader.Next(command, argument)) == ScriptReader::kLine;) {
    fuzz::Require(reader.LineNumber() == ++lines, "lines are counted one by one");
    fuzz::Require(argument.size() <= kScriptMaxArgument, "an argument keeps within its length");
    ScanScriptUInt(argument.c_str());
    ScanScriptFloat(argument.c_str());
    if (IsScriptTransformCommand(command) && !AppendScriptTransform(command, argument.c_str(), transforms)) break;
    fuzz::Require(transforms.count <= kScriptMaxTransforms, "the transform list keeps within its size");
    if (command == 'C' || command == 'R') inlineBitmap(argument);
  }
  reader.Close();
  fileBitmap(data, size);
  return 0;
}
