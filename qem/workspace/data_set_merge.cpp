// Two data sets merged in memory: as samples (the second's rows below the first's, each block
// as wide as the wider of the two) or as variables (each of the second's blocks to the right of
// the first's same block).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qem/files/slv_data.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/file_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"

namespace {

struct Shape {
  ULONG blocks[3];  // X, class, Y columns
  ULONG samples;
  // The 0-based column where block b starts. With blocks of 3, 1 and 2 columns the starts are 0, 3
  // and 4, and columns() is 6.
  ULONG first(int b) const { return b == 0 ? 0 : b == 1 ? blocks[0] : blocks[0] + blocks[1]; }
  ULONG columns() const { return blocks[0] + blocks[1] + blocks[2]; }
};

Shape shapeOf(const SlvData& d) {
  return Shape{{d.GetNumIndepVars(), d.GetNumClassVars(), d.GetNumDepVars()}, d.GetNumRows()};
}

// k0 counts from 0 and is shifted to the list's own base. A missing list, a position past its end
// or an empty name all give an empty string, so callers can always append one entry per column or
// row.
std::string nameAt(MvNames* names, ULONG k0) {
  if (!names || k0 >= names->Size()) return std::string();
  ULONG i = names->GetBaseIndex() + k0;
  const char* text = names->NameLength(i) ? names->Ref(i) : nullptr;
  return text ? text : "";
}

// Columns [from0, from0 + n) of src into dst at column to0, row at0 (all 0-based).
void copyColumns(Matrix* src, ULONG from0, ULONG n, Matrix* dst, ULONG to0, ULONG at0) {
  // All rows of src are copied, so dst needs at least at0 + rows of them; rows outside that range
  // are left alone.
  ULONG rows = src->GetRows();
  for (ULONG k = 0; k < n; ++k) {
    MatrixColumn from = src->Column(from0 + k), to = dst->Column(to0 + k).From(at0);
    // Only columns whose values lie next to each other in both matrices can be copied as one
    // block.
    if (from.stride == 1 && to.stride == 1) {
      std::memcpy(to.p, from.p, sizeof(float) * rows);
    } else {
      for (ULONG r = 0; r < rows; ++r) to[r] = from[r];
    }
  }
}

MvNames* namesFrom(const std::vector<std::string>& texts) {
  MvNames* names = new MvNames(static_cast<ULONG>(texts.size()), 1);
  if (NoMemoryFor(names, "qemMergeDataSets")) return nullptr;
  for (ULONG k = 0; k < texts.size(); ++k) {
    // The list counts from 1, the vector from 0. A list that could not be filled completely is
    // given up.
    if (!names->Set(k + 1, texts[k].c_str())) {
      names->Shake();
      return nullptr;
    }
  }
  return names;
}

// Block b's names of d: the k-th of its columns, from k0 on.
void appendBlockNames(std::vector<std::string>& out, const SlvData& d, const Shape& s, int b, ULONG k0) {
  for (ULONG k = k0; k < s.blocks[b]; ++k) out.push_back(nameAt(d.GetVariableNames(), s.first(b) + k));
}

// Adds nothing when to0 is not above from0.
void appendSampleNames(std::vector<std::string>& out, const SlvData& d, ULONG from0, ULONG to0) {
  for (ULONG k = from0; k < to0; ++k) out.push_back(nameAt(d.GetSampleNames(), k));
}

bool commit(SlvData& first, Matrix* merged, const std::vector<std::string>& vars,
            const std::vector<std::string>& samples, const Shape& out) {
  MvNames* varNames = namesFrom(vars);
  MvNames* sampleNames = varNames ? namesFrom(samples) : nullptr;
  // The column counts follow only after matrix and both name lists were accepted, since they
  // describe the new matrix.
  bool ok = sampleNames && first.SetData(merged, false) && first.SetVariableNames(varNames, false) &&
            first.SetSampleNames(sampleNames, false);
  if (ok) first.SetNumVars(out.blocks[0], out.blocks[1], out.blocks[2]);
  if (varNames && !ok) varNames->Shake();
  if (sampleNames && !ok) sampleNames->Shake();
  return ok;
}

}  // namespace

bool qemMergeDataSets(SlvData* first, SlvData* second, bool asSamples) {
  if (!first || !second || !first->GetData() || !second->GetData()) return false;
  Shape a = shapeOf(*first), b = shapeOf(*second), out{};
  // Blocks 3, 1, 2 with 10 samples and blocks 2, 2, 1 with 4 samples become 3, 2, 2 with 14
  // samples when merged as samples, and 5, 3, 3 with 10 samples when merged as variables.
  for (int k = 0; k < 3; ++k)
    out.blocks[k] = asSamples ? std::max(a.blocks[k], b.blocks[k]) : a.blocks[k] + b.blocks[k];
  out.samples = asSamples ? a.samples + b.samples : std::max(a.samples, b.samples);
  // The block counts must add up to the real matrix width, or the copying below would address
  // wrong columns.
  if (a.columns() != first->GetNumColumns() || b.columns() != second->GetNumColumns()) return false;
  Matrix* merged = new Matrix(out.columns(), out.samples);
  if (NoMemoryFor(merged, "qemMergeDataSets")) return false;
  // This reference keeps the matrix alive through commit; the Release at the end frees it if
  // nobody else took one.
  merged->AddRef();
  bool ok = merged->GetCols() == out.columns() && merged->GetRows() == out.samples;
  std::vector<std::string> vars, samples;
  if (ok) {
    // Cells covered by neither source must read as missing. In the example above, merged as
    // samples, the third X column has no values in rows 10 to 13.
    merged->Set(kMissingValue);
    for (int k = 0; k < 3; ++k) {
      copyColumns(first->GetData(), a.first(k), a.blocks[k], merged, out.first(k), 0);
      // As variables, the second's block starts behind the first's: in the example its class
      // columns go to 5 + 1 = 6 and onwards.
      ULONG to = asSamples ? out.first(k) : out.first(k) + a.blocks[k];
      copyColumns(second->GetData(), b.first(k), b.blocks[k], merged, to, asSamples ? a.samples : 0);
      appendBlockNames(vars, *first, a, k, 0);
      // Names must be added in column order. As samples, shared columns keep the first's names and
      // the second only names its extra ones: with 1 and 2 class columns, just its second class
      // name is added.
      appendBlockNames(vars, *second, b, k, asSamples ? a.blocks[k] : 0);
    }
    appendSampleNames(samples, *first, 0, a.samples);
    // As variables the rows are shared, so the second only names rows beyond the first's last one;
    // 10 and 4 samples add none.
    appendSampleNames(samples, *second, asSamples ? 0 : a.samples, b.samples);
    ok = commit(*first, merged, vars, samples, out);
  }
  merged->Release();
  return ok;
}
