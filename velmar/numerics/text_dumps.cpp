/*
 * Writes a matrix, vector, bitmap or mark table as readable text. Each function opens its file
 * through openDump, settles the number of entries with written, prints a heading with the full and
 * the written count, and then loops over the entries. The outcome is that of fclose, because
 * buffered text may reach the file only then and a failure would show up there.
 */
#include "velmar/numerics/text_dumps.h"

#include <cstdio>
#include <vector>

#include "platform/kernel/text_file.h"
#include "shared/n_mark.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// With a count of 3, n = 1 gives 1, while n = 0 and n = 4 both give 3.
ULONG written(ULONG n, ULONG count) { return n > 0 && n <= count ? n : count; }

// Both pointers are tested before the open, since opening for writing would create the file or
// empty an existing one.
std::FILE* openDump(const char* path, const void* value) {
  return path && value ? platform::OpenFile(path, "wt") : nullptr;
}

}  // namespace

bool WriteMatrixToFile(const char* path, Matrix* M, ULONG n) {
  std::FILE* f = openDump(path, M);
  if (!f) return false;
  // The limit applies to columns only; every row is still written, just shorter.
  ULONG cols = written(n, M->GetCols());
  std::fprintf(f, "# rows: %i \t# cols: %i ", int(M->GetRows()), int(M->GetCols()));
  std::fprintf(f, "\twriting %i cols\n", int(cols));
  for (ULONG r = 1; r <= M->GetRows(); ++r) {
    std::fprintf(f, "row %i:\t", int(r));
    for (ULONG c = 1; c <= cols; ++c) std::fprintf(f, " %e \t", double(M->Get(c, r)));
    std::fprintf(f, "\n");
  }
  return std::fclose(f) == 0;
}

bool WriteVectorToFile(const char* path, Vector* v, ULONG n) {
  std::FILE* f = openDump(path, v);
  if (!f) return false;
  // Size counts the rows in use, so rows hidden by LimitSize are not dumped.
  ULONG rows = written(n, v->Size());
  std::fprintf(f, "vector has # rows: %i \t", int(v->Size()));
  std::fprintf(f, "\twriting %i rows\n", int(rows));
  for (ULONG i = 1; i <= rows; ++i) {
    float x = v->Get(i);
    // A NaN fails both comparisons and so takes the exponent form, as the empty mark 1e38 does.
    std::fprintf(f, x > 0 && x < 100 ? "row %i:\t %f \n" : "row %i:\t %e \n", int(i), double(x));
  }
  return std::fclose(f) == 0;
}

bool WriteBitmapToFile(const char* path, DataBitmap* b, ULONG n) {
  std::FILE* f = openDump(path, b);
  if (!f) return false;
  ULONG bits = written(n, b->NumBits());
  std::fprintf(f, "# bits: %i baseindex:%i \t", int(b->NumBits()), int(b->GetBaseIndex()));
  std::fprintf(f, "\twriting %i bits\n", int(bits));
  for (ULONG i = 1; i <= bits; ++i)
    std::fprintf(f, "bit %i:\t %i \n", int(i), b->TestBit(b->GetBaseIndex() + i - 1) ? 1 : 0);
  return std::fclose(f) == 0;
}

bool WriteNMarkToFile(const char* path, NMark* m, ULONG n) {
  std::FILE* f = openDump(path, m);
  if (!f) return false;
  ULONG size1 = m->DimensionSize(0), marks = written(n, size1);
  std::fprintf(f, "#dims:%i Size1:%i \t", int(m->NumDimensions()), int(size1));
  std::fprintf(f, "\twriting %i bits from 1st dim\n", int(marks));
  // The other dimensions stay at their first index.
  std::vector<ULONG> index(m->NumDimensions() ? m->NumDimensions() : 1, 0);
  for (ULONG k = 0; k < marks; ++k) {
    // The index has at least one slot even for a table without dimensions, so this write stays in
    // range.
    index[0] = k;
    // StoreIndex must come first, as it selects the cell GetInternal reads. A refused index prints
    // as 0.
    int mark = m->StoreIndex(index.data()) ? m->GetInternal() : 0;
    std::fprintf(f, "idx %i:\t %i \n", int(k), mark);
  }
  return std::fclose(f) == 0;
}
