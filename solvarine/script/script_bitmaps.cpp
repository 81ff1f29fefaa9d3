#include "solvarine/script/script_bitmaps.h"

#include <cstdio>
#include <vector>

#include "qem/workspace/block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "solvarine/script/script_messages.h"
#include "velmar/containers/data_bitmap.h"

namespace {

constexpr ULONG kNoSubset = 0xFFFFFFFFu;
constexpr ULONG kFirstFileBits = 1024;

void release(DataBitmap*& bitmap) {
  if (bitmap) bitmap->Release();
  bitmap = nullptr;
}

DataBitmap* clearBitmap(ULONG bits) {
  auto* b = new DataBitmap(bits, false, 1);
  b->AddRef();
  return b;
}

// The bitmap exists at size, or is made all clear at it; false after posting the mismatch.
bool sized(DataBitmap*& bitmap, ULONG size, const std::string& mismatch) {
  if (!bitmap) {
    bitmap = clearBitmap(size);
    return true;
  }
  if (bitmap->NumBits() == size) return true;
  PostScriptMessage(mismatch);
  return false;
}

}  // namespace

bool PopulateBitmap(DataBitmap*& bitmap, const char* text, ULONG length) {
  release(bitmap);
  bitmap = clearBitmap(length);
  for (ULONG i = 0; i < length; ++i) {
    if (text[i] != '0' && text[i] != '1') return false;
    if (text[i] == '1') bitmap->SetBit(i + 1, true);
  }
  return true;
}

DataBitmap* LoadBitmapFile(const char* path) {
  std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) {
    PostScriptMessage("Unable to open Bitmap file in script.");
    return nullptr;
  }
  // Grows by doubling as the file is read and is cut to the count at the end.
  DataBitmap* bitmap = clearBitmap(kFirstFileBits);
  ULONG count = 0;
  bool ok = true;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    if (c != '0' && c != '1') {
      ok = false;
      break;
    }
    if (count == bitmap->NumBits() && !bitmap->Resize(count * 2, false)) {
      ok = false;
      break;
    }
    ++count;
    if (c == '1') bitmap->SetBit(count, true);
  }
  // A folder opens but cannot be read.
  const bool unreadable = std::ferror(file) != 0;
  std::fclose(file);
  if (unreadable) {
    PostScriptMessage("Unable to open Bitmap file in script.");
    bitmap->Release();
    return nullptr;
  }
  if (ok) ok = bitmap->Resize(count, false);
  if (!ok) {
    PostScriptMessage("Invalid character in Bitmap file.");
    bitmap->Release();
    return nullptr;
  }
  return bitmap;
}

ULONG CreateExclusionSet(const char* name, DataBitmap*& columns, DataBitmap*& rows) {
  const std::string set = name ? name : "";
  const std::string failed = "Failed to create Exclusion Set '" + set + "'.  Mismatch between declared # ";
  if (!sized(columns, qemGetNumVariables(), failed + "columns and data set size.")) return kNoSubset;
  if (!sized(rows, qemGetNumSamples(), failed + "rows and data set size.")) return kNoSubset;
  // The subset keeps bitmaps of its own: the runner's stay for later lines, and two subsets of
  // one script must not change together when one is edited.
  auto* cols = new DataBitmap(*columns);
  auto* rowsCopy = new DataBitmap(*rows);
  cols->AddRef();
  rowsCopy->AddRef();
  ULONG handle = qemXSMNew(set.c_str(), cols, rowsCopy);
  cols->Release();
  rowsCopy->Release();
  if (handle == kNoSubset) PostScriptMessage("Failed to create Exclusion Set '" + set + "'.");
  return handle;
}
