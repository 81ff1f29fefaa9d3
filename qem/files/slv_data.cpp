/*
 * Keeps one data table in memory and moves it in and out of a single global block. The matrix and
 * both name lists are reference counted: the holder owns one reference to each, and the setters
 * and GlobalRestore exchange them through hold. The column split is stored only as three counts,
 * so the columns must already stand in X, class, Y order for it to mean anything.
 * PartitionVariables creates that order from the marks in the names, and TagVariables writes the
 * marks back from the counts. GlobalArchive and GlobalRestore share one block layout and have to
 * be changed together.
 */
#include "qem/files/slv_data.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/kernel/global_memory.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr char kRestoreSource[] = "SlvData::GlobalRestore";
constexpr float kMissing = 1e38f;
// Class values are small integers; anything else in a class column is missing.
constexpr float kLargestClassValue = 32767.0f;

// Exchanges the reference a member holds. The new object is referenced before the old one is
// released, so storing the object that is already in the slot cannot destroy it.
template <class T>
void hold(T*& slot, T* object) {
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

// A size of 0 keeps the length of the source, as the setters want it; the getters pass the row or
// column count. A copy that cannot be resized is discarded with Shake, since nobody holds a
// reference to it yet.
MvNames* copyNames(MvNames* names, ULONG size) {
  MvNames* copy = new MvNames(*names);
  if (NoMemoryFor(copy, "SlvData::GetNames")) return nullptr;
  if (size && copy->Size() != size && !copy->Resize(size)) {
    copy->Shake();
    return nullptr;
  }
  return copy;
}

bool namesBlank(MvNames* names) {
  if (!names) return true;
  for (ULONG i = names->GetBaseIndex(), n = 0; n < names->Size(); ++i, ++n)
    if (names->NameLength(i) != 0) return false;
  return true;
}

// A missing list or name gives no mark, so such a column counts as X.
char markOf(MvNames* names, ULONG i) {
  const char* text = names ? names->Ref(i) : nullptr;
  return text ? text[0] : '\0';
}

// The bubble pass's swap rule: Y columns sink below everything, class columns below X ones.
bool outOfOrder(char a, char b) { return (a == '$' && b != '$') || (a == '*' && b != '$' && b != '*'); }

// The rest is copied out first because it points into the very name that Set replaces.
bool stripMark(MvNames* names, ULONG i) {
  std::string rest = names->Ref(i) + 1;
  return names->Set(i, rest.c_str());
}

// The range test comes first and also fails for NaN. 3 and -32767 pass, while 2.5, 40000 and the
// missing value 1e38 do not.
bool isClassValue(float v) { return std::fabs(v) <= kLargestClassValue && std::floor(v) == v; }

// Writes the low byte first, whatever the machine's own order, and moves the position on by four:
// 258 becomes 02 01 00 00.
void putWord(unsigned char*& at, ULONG w) {
  for (int b = 0; b < 4; ++b) *at++ = static_cast<unsigned char>(w >> (8 * b));
}

// A member's archive, or a size of 0 for a missing member; false when it reports bytes it
// cannot give.
bool archiveOf(DataType* member, unsigned char*& block, ULONG& size) {
  block = nullptr;
  size = 0;
  if (!member) return true;
  ULONG expected = member->GetArchiveSize();
  if (expected == 0) return true;
  // On a size mismatch the block is still handed back, so the caller must free it even when the
  // result is false.
  block = member->Archive(size);
  return block && size == expected;
}

bool refuse() {
  err_Declare(kRestoreSource, ERR_ERROR, kSlvDataErrBlock, 0);
  return false;
}

// A sized archive of the block restored into a new object of type T, base index 1 for names.
template <class T>
T* restoreSized(BoundedReader& in, T* fresh) {
  ULONG size = 0;
  if (NoMemoryFor(fresh, kRestoreSource)) return nullptr;
  // This reference belongs to the caller, who releases it after the holder has taken its own.
  fresh->AddRef();
  if (!in.ReadU32(size) || size > in.Left()) {
    fresh->Release();
    refuse();
    return nullptr;
  }
  // The member reads from a reader limited to its own bytes, so it cannot run into the next
  // archive. It must also use up all of them; bytes left over count as a bad block. With size 0
  // the object stays as it was constructed.
  BoundedReader part(in.pos, size);
  in.pos += size;
  if (size && (!fresh->Restore(part) || part.Left() != 0)) {
    fresh->Release();
    if (part.Left() != 0) refuse();
    return nullptr;
  }
  return fresh;
}

}  // namespace

SlvData::SlvData()
    : columns_(0), rows_(0), numX_(0), numClass_(0), numY_(0), matrix_(nullptr), varNames_(nullptr), reserved_(0),
      sampleNames_(nullptr) {}

// The default constructor runs first so that the pointers are null when GlobalRestore exchanges
// them.
SlvData::SlvData(HGLOBAL block) : SlvData() { GlobalRestore(block); }

SlvData::~SlvData() { Destroy(); }

void SlvData::Destroy() {
  // The casts are needed because a bare nullptr gives the template no type to deduce. Each slot
  // ends up null, so Destroy can be called again.
  hold(matrix_, static_cast<Matrix*>(nullptr));
  hold(varNames_, static_cast<MvNames*>(nullptr));
  hold(sampleNames_, static_cast<MvNames*>(nullptr));
  columns_ = rows_ = numX_ = numClass_ = numY_ = reserved_ = 0;
}

Matrix* SlvData::GetData(bool copy) const {
  if (!matrix_ || !copy) return matrix_;
  Matrix* m = new Matrix(matrix_);
  if (NoMemoryFor(m, "SlvData::GetData")) return nullptr;
  // A copy with other dimensions than its source is treated as failed and discarded.
  if (m->GetCols() != matrix_->GetCols() || m->GetRows() != matrix_->GetRows()) {
    m->Shake();
    return nullptr;
  }
  return m;
}

MvNames* SlvData::GetSampleNames(bool copy) const {
  if (!sampleNames_ || !copy) return sampleNames_;
  return copyNames(sampleNames_, rows_);
}

MvNames* SlvData::GetVariableNames(bool copy) const {
  if (!varNames_ || !copy) return varNames_;
  return copyNames(varNames_, columns_);
}

bool SlvData::SetData(Matrix* matrix, bool copy) {
  if (matrix && copy) {
    Matrix* m = new Matrix(matrix);
    if (NoMemoryFor(m, "SlvData::SetData")) return false;
    matrix = m;
  }
  hold(matrix_, matrix);
  SetDimensions();
  return true;
}

bool SlvData::SetSampleNames(MvNames* names, bool copy) {
  if (names && copy && !(names = copyNames(names, 0))) return false;
  hold(sampleNames_, names);
  return true;
}

bool SlvData::SetVariableNames(MvNames* names, bool copy) {
  if (names && copy && !(names = copyNames(names, 0))) return false;
  hold(varNames_, names);
  return true;
}

void SlvData::SetDimensions() {
  if (!matrix_) {
    columns_ = rows_ = numX_ = numClass_ = numY_ = 0;
    return;
  }
  columns_ = matrix_->GetCols();
  rows_ = matrix_->GetRows();
  // The sum is made in 64 bits so that large counts cannot wrap round to a match. A split of 3, 1
  // and 1 survives with 5 columns, but with 6 it becomes 6, 0 and 0.
  if (uint64_t(numX_) + numClass_ + numY_ != columns_) SetNumVars(columns_, 0, 0);
}

void SlvData::SetNumVars(ULONG x, ULONG c, ULONG y) {
  numX_ = x;
  numClass_ = c;
  numY_ = y;
}

bool SlvData::AreSampleNamesBlank() const { return namesBlank(sampleNames_); }

bool SlvData::AreVariableNamesBlank() const { return namesBlank(varNames_); }

bool SlvData::SetDefaultValues(float value) {
  if (!matrix_) {
    Matrix* m = new Matrix(columns_, rows_);
    if (NoMemoryFor(m, "SlvData::SetDefaultValues")) return false;
    if (m->GetCols() != columns_ || m->GetRows() != rows_) {
      m->Shake();
      return false;
    }
    hold(matrix_, m);
  } else {
    // An existing matrix only fills in counts that are still 0.
    if (!columns_) columns_ = matrix_->GetCols();
    if (!rows_) rows_ = matrix_->GetRows();
  }
  matrix_->Set(value);
  return true;
}

bool SlvData::setDefaultNames(MvNames*& names, ULONG count, const char* text, ULONG first) {
  if (!names) {
    MvNames* made = new MvNames(count, 1);
    if (NoMemoryFor(made, "SlvData::SetDefaultNames")) return false;
    if (made->Size() != count) {
      made->Shake();
      return false;
    }
    hold(names, made);
  }
  ULONG base = names->GetBaseIndex();
  ULONG last = base + names->Size();  // one past
  // With base 1, three names, prefix "var" and first 2, last is 4, so names 2 and 3 become "var2"
  // and "var3" and name 1 stays as it is.
  for (ULONG i = first ? first : base; i < last; ++i)
    if (!names->Set(i, (std::string(text) + std::to_string(i)).c_str())) return false;
  return true;
}

bool SlvData::SetDefaultColNames(const char* prefix, ULONG first) {
  // An existing list decides the count, so a matrix made later by SetDefaultValues gets one column
  // per name.
  if (varNames_) columns_ = varNames_->Size();
  return setDefaultNames(varNames_, columns_, prefix ? prefix : "var", first);
}

bool SlvData::SetDefaultRowNames(const char* prefix, ULONG first) {
  if (sampleNames_) rows_ = sampleNames_->Size();
  return setDefaultNames(sampleNames_, rows_, prefix ? prefix : "smp", first);
}

bool SlvData::TagVariables(bool tag) {
  if (!tag || !varNames_) return true;
  ULONG base = varNames_->GetBaseIndex();
  // k counts columns from 0 and starts behind the X block. With 2 X, 1 class and 1 Y column and
  // base 1, name 3 gets '*' and name 4 gets '$'.
  for (ULONG k = numX_; k < columns_ && k < varNames_->Size(); ++k) {
    std::string text = (k < uint64_t(numX_) + numClass_ ? "*" : "$") + std::string(varNames_->Ref(base + k));
    if (!varNames_->Set(base + k, text.c_str())) return false;
  }
  return true;
}

// A bubble sort that moves matrix columns and names together, followed by a pass that strips and
// counts the marks. The columns "$y", "a", "*c", "b" become "a", "*c", "b", "$y" after the first
// pass and "a", "b", "*c", "$y" after the second; the third swaps nothing and ends the sort. The
// counts are then 2 X, 1 class and 1 Y.
bool SlvData::PartitionVariables() {
  if (!matrix_) return false;
  columns_ = matrix_->GetCols();
  rows_ = matrix_->GetRows();
  MvNames* names = varNames_;
  ULONG base = names ? names->GetBaseIndex() : 1;
  bool swapped = true;
  for (ULONG pass = 1; swapped && pass <= columns_; ++pass) {
    swapped = false;
    for (ULONG i = 1; i + pass <= columns_; ++i) {
      // Equal marks are never swapped, which keeps the order within each block. Without a name
      // list no mark is found, so the swap below is not reached with a null list.
      if (!outOfOrder(markOf(names, base + i - 1), markOf(names, base + i))) continue;
      if (!matrix_->SwapColumns(i, i + 1) || !names->Swap(base + i - 1, base + i)) return false;
      swapped = true;
    }
  }
  ULONG classes = 0, ys = 0;
  for (ULONG i = 1; i <= columns_; ++i) {
    // Matrix columns count from 1 but names from the list's base, hence the shift by base - 1.
    char mark = markOf(names, base + i - 1);
    if (mark != '*' && mark != '$') continue;
    if (!stripMark(names, base + i - 1)) return false;
    if (mark == '$') {
      ++ys;
      continue;
    }
    ++classes;
    for (ULONG r = 1; r <= rows_; ++r)
      if (!isClassValue(matrix_->Get(i, r))) matrix_->Set(i, r, kMissing);
  }
  SetNumVars(columns_ - classes - ys, classes, ys);
  return true;
}

void SlvData::TreatNames(bool flag) {
  TreatOneNames(varNames_, flag);
  TreatOneNames(sampleNames_, flag);
}

void SlvData::TreatOneNames(MvNames* names, bool flag) {
  if (!names) return;
  for (ULONG i = names->GetBaseIndex(), n = 0; n < names->Size(); ++i, ++n) {
    char* text = names->Ref(i);
    if (!text) continue;
    // An empty name has no character to overwrite in place, so it goes through Set; the other
    // replacements keep the length and are written directly into the text.
    if (flag && !*text) {
      names->Set(i, "\x02");
      continue;
    }
    for (char* c = text; *c; ++c) {
      if (flag && *c == ' ') *c = '\x02';
      else if (flag && *c == ',') *c = '\x03';
      else if (!flag && *c == '\x02') *c = ' ';
      else if (!flag && *c == '\x03') *c = ',';
    }
  }
}

// The block holds the total and five counts (24 bytes), then a size word and the archive for the
// matrix, the variable names and the sample names, with the reserved word between the last two.
// The three sizes and the reserved word bring the fixed part to 40 bytes.
HGLOBAL SlvData::GlobalArchive() const {
  unsigned char* parts[3] = {nullptr, nullptr, nullptr};
  ULONG sizes[3] = {0, 0, 0};
  DataType* members[3] = {matrix_, varNames_, sampleNames_};
  bool ok = true;
  for (int k = 0; k < 3 && ok; ++k) ok = archiveOf(members[k], parts[k], sizes[k]);
  // Added in 64 bits, because the total must fit the 32-bit word at the head of the block; a
  // larger one gives no block.
  uint64_t total = uint64_t(sizes[0]) + sizes[1] + sizes[2] + kSlvDataBlockFixedBytes;
  HGLOBAL block = ok && total <= 0xFFFFFFFFull ? GlobalAlloc(GMEM_FIXED, total) : 0;
  if (block) {
    auto* at = static_cast<unsigned char*>(GlobalLock(block));
    for (ULONG w : {ULONG(total), columns_, rows_, numX_, numClass_, numY_}) putWord(at, w);
    for (int k = 0; k < 3; ++k) {
      putWord(at, sizes[k]);
      if (sizes[k]) std::memcpy(at, parts[k], sizes[k]);
      at += sizes[k];
      if (k == 1) putWord(at, reserved_);
    }
    GlobalUnlock(block);
  }
  // Runs after failures too, since an archive made before the failing one still has to be freed.
  for (int k = 0; k < 3; ++k)
    if (parts[k]) members[k]->FreeArchive(parts[k]);
  return block;
}

bool SlvData::GlobalRestore(HGLOBAL block) {
  const void* data = block ? GlobalLock(block) : nullptr;
  if (!data) return refuse();
  BoundedReader in(data, GlobalSize(block));
  ULONG head[6] = {};
  bool ok = true;
  for (ULONG& w : head) ok = ok && in.ReadU32(w);
  // The total bounds every archive in the block, and the block bounds the total.
  ok = ok && head[0] >= kSlvDataBlockFixedBytes && head[0] <= GlobalSize(block);
  if (!ok) {
    GlobalUnlock(block);
    return refuse();
  }
  // The system may allocate more than was asked for, so the reader ends at the stored total;
  // otherwise padding would fail the test below that nothing is left.
  in.end = static_cast<const uint8_t*>(data) + head[0];
  Matrix* m = restoreSized(in, new Matrix);
  // Each part is tried only if the one before it succeeded, in the order GlobalArchive wrote them.
  MvNames* vars = m ? restoreSized(in, new MvNames(0, 1)) : nullptr;
  ULONG reserved = 0;
  if (vars && !in.ReadU32(reserved)) {
    vars->Release();
    vars = nullptr;
    refuse();
  }
  MvNames* samples = vars ? restoreSized(in, new MvNames(0, 1)) : nullptr;
  // The counts must describe the matrix the block carries.
  ok = samples && in.Left() == 0 && uint64_t(head[3]) + head[4] + head[5] == head[1] &&
       ((m->GetCols() == head[1] && m->GetRows() == head[2]) || (m->GetCols() == 0 && m->GetRows() == 0));
  // When samples is null an earlier step has already failed, so only a failure of the final check
  // is declared here. That check lets a 0 x 0 matrix pass with nonzero counts, as a missing matrix
  // is archived with size 0.
  if (samples && !ok) refuse();
  GlobalUnlock(block);
  // The holder changes only now that everything has been read and checked. hold adds references of
  // its own, so the loop below drops the local ones on success and frees the objects on failure.
  if (ok) {
    hold(matrix_, m);
    hold(varNames_, vars);
    hold(sampleNames_, samples);
    columns_ = head[1];
    rows_ = head[2];
    SetNumVars(head[3], head[4], head[5]);
    reserved_ = reserved;
  }
  for (DataType* own : {static_cast<DataType*>(m), static_cast<DataType*>(vars), static_cast<DataType*>(samples)})
    if (own) own->Release();
  return ok;
}
