// An exclusion set's bitmap archive from a project file: the first two bytes give the table's
// column and row counts, the rest is the block. A block that restores archives again, and that
// archive restores into bitmaps equal to the first.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "qem/workspace/exclude.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/memory/heap_manager.h"

namespace {

bool sameBits(DataBitmap* a, DataBitmap* b) {
  if (!a || !b) return a == b;
  return a->IsEqual(b) && a->NumBits() == b->NumBits();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzz::ErrorScope errors;
  Exclude set("fuzz", 0, nullptr, nullptr);
  ULONG cols = data[0], rows = data[1];
  if (!set.RestoreBMs(data + 2, static_cast<ULONG>(size - 2), cols, rows)) {
    fuzz::Require(!set.GetRowBitmap() && !set.GetColBitmap(), "a refused block leaves the bitmaps as they were");
    return 0;
  }
  fuzz::Require(!set.GetColBitmap() || set.GetColBitmap()->NumBits() == cols, "columns have the table's count");
  fuzz::Require(!set.GetRowBitmap() || set.GetRowBitmap()->NumBits() == rows, "rows have the table's count");
  ULONG length = 0;
  unsigned char* block = set.ArchiveBMs(length);
  fuzz::Require(block != nullptr, "restored bitmaps archive");
  Exclude back("back", 1, nullptr, nullptr);
  fuzz::Require(back.RestoreBMs(block, length, cols, rows), "an archive of restored bitmaps restores");
  fuzz::Require(sameBits(back.GetRowBitmap(), set.GetRowBitmap()) && sameBits(back.GetColBitmap(), set.GetColBitmap()),
                "bitmaps read back equal");
  i_free(block);
  return 0;
}
