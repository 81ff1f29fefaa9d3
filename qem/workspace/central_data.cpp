/*
 * Keeps the matrix, the two name lists, the three block counts and the active class in step while
 * columns or rows are deleted, inserted, reordered or merged. Receive turns a broadcast verb into
 * one of the public operations. These check the map against the table before they write, edit the
 * cells through table_edits or a freshly laid out matrix, rewrite the names, and then settle the
 * counts and the active class. The empties maps are caches over the matrix, so code that changes
 * cells has to drop them. Map positions count from 1, and 0 stands for dropped or none.
 */
#include "qem/workspace/central_data.h"

#include <cstdio>
#include <string>
#include <vector>

#include "qem/workspace/data_info.h"
#include "qem/workspace/table_edits.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/mapping.h"
#include "velmar/data/merging.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"

using table_edits::ReadNames;
using table_edits::WriteNames;

namespace {

void declare(const char* source) { err_Declare(source, ERR_ERROR, kCentralDataError, 0); }

// Declares "<operation> {<what>}" as the table's consistency failure.
bool fail(const char* operation, const char* what) {
  // fail("DeleteRows", "missing pInfo") declares the source "CentralData::DeleteRows {missing
  // pInfo}". The answer is always false, so a caller can return the call itself.
  std::string source = std::string("CentralData::") + operation + " {" + what + "}";
  declare(source.c_str());
  return false;
}

template <class T>
void hold(T*& slot, T* object) {
  // Counting the new object up first keeps it alive when the slot already holds that same object
  // as its last reference. A null object just empties the slot.
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

// Makes the slot's object when it has none; false, declared, when there is no memory for it.
template <class T>
bool ensure(T*& slot, T* (*make)(), const char* source) {
  // An object already in the slot is kept as it is, so outside holders of the matrix or the names
  // go on seeing the live table.
  if (!slot) hold(slot, make());
  return !NoMemoryFor(slot, source);
}

Matrix* newMatrix() { return new Matrix; }
MvNames* newNames() { return new MvNames(0u, 1u); }

// The form must hold exactly one %u, since n is passed as an unsigned: "var%u" with 7 gives
// "var7". Longer results are cut to the 31 characters that fit.
std::string defaultName(const char* form, ULONG n) {
  char text[32];
  std::snprintf(text, sizeof text, form, static_cast<unsigned>(n));
  return text;
}

// Copies the map into a vector counted from 0, starting at the map's own base index, so the
// readers below need not know that base.
std::vector<ULONG> entries(Mapping& map) {
  std::vector<ULONG> out(map.GetCount());
  for (ULONG k = 0; k < map.GetCount(); ++k) out[k] = map[static_cast<ULONG>(map.GetBaseIndex()) + k];
  return out;
}

// The delete form read as new positions, 0 for a dropped element.
// Kept elements must take the places 1, 2, ... in order; anything else is refused as a bad map.
std::vector<ULONG> keptPositions(Mapping& map, ULONG& kept, bool& valid) {
  std::vector<ULONG> pos = entries(map);
  kept = 0;
  valid = true;
  // Entries {1, dropped, 2} become {1, 0, 2} with kept 2. Entries {2, 1} are invalid, because the
  // first kept element has to take place 1. The count is raised only for elements that are not
  // dropped.
  for (ULONG& p : pos) {
    if (p == kMappingDropped) {
      p = 0;
    } else if (p != ++kept) {
      valid = false;
    }
  }
  return pos;
}

// Needs one old name for each entry of pos. Names a, b, c with pos {1, 0, 2} give a, c.
std::vector<std::string> deleteNames(const std::vector<std::string>& old, const std::vector<ULONG>& pos, ULONG kept) {
  std::vector<std::string> out(kept);
  for (size_t i = 0; i < pos.size(); ++i)
    if (pos[i]) out[pos[i] - 1] = old[i];
  return out;
}

// What a delete map asks of one axis of the table (its size, and its names): the new positions,
// the count kept and the names that stay; false, declared, when the map does not fit.
struct Deletion {
  // For each old element its new place counted from 1, or 0 when it is dropped.
  std::vector<ULONG> pos;
  ULONG kept = 0;
  std::vector<std::string> names;
};

// Only reads the table, so a refusal leaves it untouched. The size checks come before the names
// are picked, because deleteNames indexes the old names by the map's entries.
bool planDeletion(const char* operation, Mapping* map, ULONG size, MvNames* names, Deletion& plan) {
  if (!map) return fail(operation, "missing pInfo");
  if (map->GetCount() != size) return fail(operation, "data/map size missmatch");
  if (!names || map->GetCount() != names->Size()) return fail(operation, "names/map size missmatch");
  bool valid = false;
  plan.pos = keptPositions(*map, plan.kept, valid);
  if (!valid) return fail(operation, "data/map size missmatch");
  plan.names = deleteNames(ReadNames(names), plan.pos, plan.kept);
  return true;
}

// Every entry of pos must lie in 1 to count, as readInsertion makes sure. Old names a, b with pos
// {1, 3} and count 4 give a, var2, b, var4: a new element is named after its own new place.
std::vector<std::string> insertNames(const std::vector<std::string>& old, const std::vector<ULONG>& pos, ULONG count,
                                     const char* form) {
  std::vector<std::string> out(count);
  std::vector<bool> taken(count + 1, false);
  for (size_t i = 0; i < pos.size(); ++i) {
    out[pos[i] - 1] = old[i];
    taken[pos[i]] = true;
  }
  for (ULONG p = 1; p <= count; ++p)
    if (!taken[p]) out[p - 1] = defaultName(form, p);
  return out;
}

// Here the map runs the other way from a deletion or insertion: entry j names the old place of
// what now stands at j. Names a, b, c with {3, 1, 2} give c, a, b.
std::vector<std::string> reorderNames(const std::vector<std::string>& old, const std::vector<ULONG>& oldPos) {
  std::vector<std::string> out(oldPos.size());
  for (size_t j = 0; j < oldPos.size(); ++j) out[j] = old[oldPos[j] - 1];
  return out;
}

// An insertion map: one increasing entry per old element, or the append form (old count + 1
// entries, the last the new count). Answers the new places of the old elements.
bool readInsertion(Mapping& map, ULONG oldCount, std::vector<ULONG>& pos, ULONG& newCount, ULONG& appended) {
  std::vector<ULONG> e = entries(map);
  appended = 0;
  // With two old elements, entries {1, 3, 5} are the append form: the old ones go to 1 and 3, and
  // 5 - 3 = 2 new ones follow the last. An empty table has no entry to subtract, so {4} simply
  // appends four.
  if (e.size() == oldCount + 1) {
    appended = oldCount == 0 ? e.back() : e.back() - e[oldCount - 1];
    e.pop_back();
  }
  // The append form is refused when it appends nothing. The plain form can only insert before an
  // old element, so its last entry is also the new count.
  if (e.size() != oldCount || (map.GetCount() != oldCount && appended == 0)) return false;
  ULONG last = 0;
  for (ULONG p : e) {
    // Places must rise strictly. This keeps the old order, rules out two elements sharing a place,
    // and lets insertBlocks take the gap between neighbours without going below zero.
    if (p == kMappingDropped || p <= last) return false;
    last = p;
  }
  pos = e;
  newCount = last + appended;
  return true;
}

// Marks the map invalid when an entry is 0, lies past count or repeats. Once the caller has also
// checked that there are count entries, a valid result is a full permutation. The range test
// stands before seen[p], so the lookup stays inside the vector.
std::vector<ULONG> oldPositions(Mapping& map, ULONG count, bool& valid) {
  std::vector<ULONG> pos = entries(map);
  std::vector<bool> seen(count + 1, false);
  valid = true;
  for (ULONG p : pos) {
    if (p == 0 || p > count || seen[p]) valid = false;
    else seen[p] = true;
  }
  return pos;
}

// Blocks are numbered 0 for X, 1 for class and 2 for Y, the order of the columns in the table;
// nameBlock and the start arrays of the merges use the same numbers.
Matrix* columnBlock(Merging& m, int which) {
  return which == 0 ? m.GetMergeXData() : which == 1 ? m.GetMergeCData() : m.GetMergeYData();
}

MvNames* nameBlock(Merging& m, int which) {
  return which == 0 ? m.GetXVariableNames() : which == 1 ? m.GetCVariableNames() : m.GetYVariableNames();
}

// Copies all rows of the chosen columns, with firstCol, toCol and toRow counted from 1. The target
// must already be large enough; with toRow 11, source row 1 lands in row 11.
void copyBlock(Matrix& to, Matrix& from, ULONG firstCol, ULONG cols, ULONG toCol, ULONG toRow) {
  for (ULONG c = 0; c < cols; ++c)
    for (ULONG r = 1; r <= from.GetRows(); ++r) to.Set(toCol + c, toRow + r - 1, from.Get(firstCol + c, r));
}

// Skips the first from names: a, b, c with 2 gives c. A list that is no longer than from gives
// nothing, so the iterator never steps past its end.
std::vector<std::string> tail(MvNames* names, ULONG from) {
  std::vector<std::string> all = ReadNames(names);
  if (from >= all.size()) return {};
  return std::vector<std::string>(all.begin() + from, all.end());
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace

CentralData::CentralData()
    : matrix_(nullptr),
      varNames_(nullptr),
      sampleNames_(nullptr),
      numX_(0),
      numClass_(0),
      numY_(0),
      activeClass_(0),
      emptiesColumn_(nullptr),
      emptiesRow_(nullptr),
      changed_(0) {}

CentralData::~CentralData() {
  Reset();
}

// The base class sees the hub first, a null one included; the eight table verbs are then
// registered only with a real hub.
void CentralData::Subscribe(CentralBroadcastFacility* hub) {
  BroadcastReceptor::Subscribe(hub);
  if (!hub) return;
  for (BROADCAST_VERB verb : {BCV_DATA_CREATED, BCV_COLUMNS_DELETED, BCV_COLUMNS_INSERTED, BCV_ROWS_DELETED,
                              BCV_ROWS_INSERTED, BCV_COLUMNS_REORDERED, BCV_ROWS_REORDERED, BCV_DATA_MERGED})
    hub->Subscribe(verb, this);
}

ULONG CentralData::Receive(BROADCAST_VERB verb, RefClass* payload) {
  // A payload of the wrong type casts to null, and the operation then declares it as "missing
  // pInfo". True and false become the answers 1 and 0, and a verb not listed here answers 0.
  Mapping* map = dynamic_cast<Mapping*>(payload);
  switch (verb) {
    case BCV_GENERAL: return 1;
    case BCV_COLUMNS_DELETED: return DeleteColumns(map);
    case BCV_COLUMNS_INSERTED: return InsertColumns(map);
    case BCV_ROWS_DELETED: return DeleteRows(map);
    case BCV_ROWS_INSERTED: return InsertRows(map);
    case BCV_COLUMNS_REORDERED: return ReorderColumns(map);
    case BCV_ROWS_REORDERED: return ReorderRows(map);
    case BCV_DATA_CREATED: return CreateData(dynamic_cast<DataInfo*>(payload));
    case BCV_DATA_MERGED: return MergeData(dynamic_cast<Merging*>(payload));
    default: return 0;
  }
}

ULONG CentralData::GetNumSamples() const { return matrix_ ? matrix_->GetRows() : 0; }

ULONG CentralData::GetNumVars() const { return matrix_ ? matrix_->GetCols() : 0; }

// A refusal leaves the earlier active class in place, so callers that changed the shape must deal
// with it themselves, as afterShapeChange does.
bool CentralData::SetActiveClass(ULONG n) {
  if (n == 0) {
    activeClass_ = 0;
    return true;
  }
  if (n > numClass_) {
    err_Declare("CentralData::SetActiveClass", ERR_ERROR, kClassRangeError, 0);
    return false;
  }
  if (!matrix_) {
    err_Declare("CentralData::SetActiveClass {No Main Data}", ERR_ERROR, kCentralDataError, 0);
    return false;
  }
  // Class n is column numX_ + n of the table: with 3 X columns, class 2 is column 5.
  if (!matrix_->ColAllNonEmptyValues(numX_ + n)) {
    std::string text = defaultName("C%u", n);
    err_Declare("CentralData::SetActiveClass", ERR_ERROR, kClassMissingError, 1, ERR_PARAM_STRING, text.c_str());
    return false;
  }
  activeClass_ = n;
  return true;
}

// Also serves as the destructor's cleanup, because it releases all five counted objects.
void CentralData::Reset() {
  hold(matrix_, static_cast<Matrix*>(nullptr));
  hold(varNames_, static_cast<MvNames*>(nullptr));
  hold(sampleNames_, static_cast<MvNames*>(nullptr));
  numX_ = numClass_ = numY_ = activeClass_ = 0;
  dropEmpties(true, true);
  changed_ = 1;
}

bool CentralData::SetMatrix(Matrix* matrix) {
  if (matrix) {
    // A sum of 0 means the counts are not set yet, so there is nothing to disagree with. A null
    // matrix skips these checks and takes the table away, leaving names and counts as they are.
    ULONG sum = numX_ + numClass_ + numY_;
    if (varNames_ && varNames_->Size() != matrix->GetCols()) return false;
    if (sampleNames_ && sampleNames_->Size() != matrix->GetRows()) return false;
    if (sum && sum != matrix->GetCols()) return false;
  }
  hold(matrix_, matrix);
  dropEmpties(true, true);
  changed_ = 1;
  return true;
}

// Names are kept as given: user names such as "x.10" are data, and the list keeps one entry per
// column even where trailing names are empty.
bool CentralData::SetVarNames(MvNames* names) {
  if (names) {
    ULONG sum = numX_ + numClass_ + numY_;
    if (matrix_ && names->Size() != matrix_->GetCols()) return false;
    if (sum && names->Size() != sum) return false;
  }
  hold(varNames_, names);
  changed_ = 1;
  return true;
}

bool CentralData::SetSampleNames(MvNames* names) {
  if (names && matrix_ && names->Size() != matrix_->GetRows()) return false;
  hold(sampleNames_, names);
  changed_ = 1;
  return true;
}

// The active class is not looked at here; ReorderColumns settles it itself after this call.
bool CentralData::SetVarCounts(ULONG independent, ULONG classVars, ULONG dependent) {
  ULONG sum = independent + classVars + dependent;
  if (matrix_ && sum != matrix_->GetCols()) return false;
  if (varNames_ && sum != varNames_->Size()) return false;
  numX_ = independent;
  numClass_ = classVars;
  numY_ = dependent;
  changed_ = 1;
  return true;
}

bool CentralData::SetDefaultVarNames(ULONG first, ULONG last) {
  if (!varNames_) return false;
  std::vector<std::string> texts = ReadNames(varNames_);
  // A last of 0 or past the end is cut to the list's size, and a first of 0 is read as 1. With
  // five names and first 4, only the names 4 and 5 become var4 and var5.
  if (last == 0 || last > texts.size()) last = static_cast<ULONG>(texts.size());
  for (ULONG n = first ? first : 1; n <= last; ++n) texts[n - 1] = defaultName("var%u", n);
  return WriteNames(varNames_, texts);
}

bool CentralData::SetDefaultSampleNames(ULONG first, ULONG last) {
  if (!sampleNames_) return false;
  std::vector<std::string> texts = ReadNames(sampleNames_);
  if (last == 0 || last > texts.size()) last = static_cast<ULONG>(texts.size());
  for (ULONG n = first ? first : 1; n <= last; ++n) texts[n - 1] = defaultName("smp%u", n);
  return WriteNames(sampleNames_, texts);
}

void CentralData::ValuesChanged() {
  dropEmpties(true, true);
  changed_ = 1;
}

// The map stays cached until dropEmpties releases it. The returned pointer carries no reference of
// its own, so it should be kept past a change of the table only by a caller that has added one.
DataBitmap* CentralData::EmptiesColumn() {
  if (!matrix_) return nullptr;
  if (!emptiesColumn_) {
    ULONG n = matrix_->GetCols();
    hold(emptiesColumn_, new DataBitmap(n, false, 1));
    if (NoMemoryFor(emptiesColumn_, "CentralData::EmptiesColumn")) return nullptr;
    for (ULONG c = 1; c <= n; ++c)
      if (!matrix_->ColAllNonEmptyValues(c)) emptiesColumn_->SetBit(c, true);
  }
  return emptiesColumn_;
}

DataBitmap* CentralData::EmptiesRow() {
  if (!matrix_) return nullptr;
  if (!emptiesRow_) {
    ULONG n = matrix_->GetRows();
    hold(emptiesRow_, new DataBitmap(n, false, 1));
    if (NoMemoryFor(emptiesRow_, "CentralData::EmptiesRow")) return nullptr;
    for (ULONG r = 1; r <= n; ++r)
      if (!matrix_->RowAllNonEmptyValues(r)) emptiesRow_->SetBit(r, true);
  }
  return emptiesRow_;
}

void CentralData::dropEmpties(bool columns, bool rows) {
  if (columns) hold(emptiesColumn_, static_cast<DataBitmap*>(nullptr));
  if (rows) hold(emptiesRow_, static_cast<DataBitmap*>(nullptr));
}

// A class that can no longer be active after the shape change is cleared rather than left
// pointing past the class block.
void CentralData::afterShapeChange(ULONG activeClass) {
  // SetActiveClass looks at the new counts and cells, so the caller must have written both before
  // it comes here. A refused class also declares its error on the way.
  if (!SetActiveClass(activeClass)) activeClass_ = 0;
  changed_ = 1;
}

bool CentralData::CreateData(DataInfo* info) {
  if (!info) return fail("CreateData", "missing pInfo");
  ULONG vars = info->NumTotalVars(), samples = info->GetNumSamples();
  // Zero sizes are refused before anything is made or resized.
  if (vars == 0 || samples == 0) return fail("CreateData", "Dimension of 0");
  const char* source = "CentralData::CreateData";
  if (!ensure(matrix_, newMatrix, source) || !ensure(varNames_, newNames, source) ||
      !ensure(sampleNames_, newNames, source))
    return false;
  // The objects are resized in place, so whoever holds the matrix or a name list sees the new
  // table. The cells then start out empty and the names start at var1 and smp1.
  if (!matrix_->Resize(vars, samples)) return false;
  matrix_->Set(kMissingValue);
  if (!varNames_->Resize(vars) || !sampleNames_->Resize(samples)) return false;
  numX_ = info->GetNumIndepVars();
  numClass_ = info->GetNumClassVars();
  numY_ = info->GetNumDepVars();
  SetDefaultVarNames();
  SetDefaultSampleNames();
  activeClass_ = 0;
  dropEmpties(true, true);
  changed_ = 1;
  return true;
}

bool CentralData::DeleteColumns(Mapping* map) {
  // A null map passes this test on purpose, so that planDeletion reports it as missing. Once the
  // plan succeeds, the map was there and so matrix_ is set.
  if (map && !matrix_) return fail("DeleteColumns", "data/map size missmatch");
  Deletion plan;
  if (!planDeletion("DeleteColumns", map, matrix_ ? matrix_->GetCols() : 0, varNames_, plan)) return false;
  const std::vector<ULONG>& pos = plan.pos;
  if (!table_edits::DeleteColumns(*matrix_, pos, plan.kept) || !WriteNames(varNames_, plan.names)) return false;
  // The copies are lowered while the members keep the old block borders, which the loop needs to
  // tell the block of each old column. With 2 X, 2 class and 1 Y column and class 2 active,
  // dropping column 3 leaves one class column, and the active class moves from 2 to 1.
  ULONG x = numX_, c = numClass_, y = numY_, active = activeClass_;
  for (ULONG i = 1; i <= pos.size(); ++i) {
    if (pos[i - 1]) continue;
    if (i <= numX_) {
      --x;
    } else if (i <= numX_ + numClass_) {
      --c;
      // Without an active class this never holds, since i - numX_ is at least 1 within the class
      // block.
      if (i - numX_ <= activeClass_) --active;
    } else {
      --y;
    }
  }
  numX_ = x;
  numClass_ = c;
  numY_ = y;
  activeClass_ = 0;
  dropEmpties(true, false);
  afterShapeChange(active);
  return true;
}

bool CentralData::DeleteRows(Mapping* map) {
  if (map && !matrix_) return fail("DeleteRows", "data/map size missmatch");
  Deletion plan;
  if (!planDeletion("DeleteRows", map, matrix_ ? matrix_->GetRows() : 0, sampleNames_, plan)) return false;
  if (!table_edits::DeleteRows(*matrix_, plan.pos, plan.kept) || !WriteNames(sampleNames_, plan.names)) return false;
  dropEmpties(false, true);
  afterShapeChange(activeClass_);
  return true;
}

// An absent matrix is made first, so that a map in append form can be read against a table of no
// columns.
bool CentralData::InsertColumns(Mapping* map) {
  if (!map) return fail("InsertColumns", "missing pInfo");
  if (!ensure(matrix_, newMatrix, "CentralData::InsertColumns")) return false;
  ULONG old = matrix_->GetCols();
  if (!insertBlocks(*map, old)) return false;
  return true;
}

bool CentralData::insertBlocks(Mapping& map, ULONG oldCount) {
  std::vector<ULONG> pos;
  ULONG count = 0, appended = 0;
  if (!readInsertion(map, oldCount, pos, count, appended)) return fail("InsertColumns", "data/map size missmatch");
  // insertNames reads one old name per map entry, so the list has to match the old column count
  // before the names are built.
  if (!varNames_ || varNames_->Size() != oldCount) return fail("InsertColumns", "names/map size missmatch");
  std::vector<std::string> names = insertNames(ReadNames(varNames_), pos, count, "var%u");
  if (!table_edits::InsertColumns(*matrix_, pos, count, kMissingValue) || !WriteNames(varNames_, names)) return false;
  // New columns join the block of the old column they stand before, and appended ones the last
  // block that has columns. With 2 X, 2 class and 1 Y column, places {1, 3, 4, 6, 7} add one X and
  // one class column, giving 3, 3 and 1. An active class 2 becomes 3, as the new class column
  // stands before it.
  ULONG x = numX_, c = numClass_, y = numY_, active = activeClass_;
  ULONG previous = 0;
  for (ULONG i = 1; i <= pos.size(); ++i) {
    ULONG inserted = pos[i - 1] - previous - 1;  // new columns just before old column i
    previous = pos[i - 1];
    if (i <= numX_) {
      x += inserted;
    } else if (i > numX_ + numClass_) {
      y += inserted;
    } else {
      c += inserted;
      if (i - numX_ <= activeClass_) active += inserted;
    }
  }
  (y ? y : c ? c : x) += appended;
  numX_ = x;
  numClass_ = c;
  numY_ = y;
  activeClass_ = 0;
  // The new columns are filled with the missing value, so the map over the rows changes too.
  dropEmpties(true, true);
  afterShapeChange(active);
  return true;
}

bool CentralData::InsertRows(Mapping* map) {
  if (!map) return fail("InsertRows", "missing pInfo");
  ULONG old = matrix_ ? matrix_->GetRows() : 0;
  std::vector<ULONG> pos;
  ULONG count = 0, appended = 0;
  if (!matrix_ || !readInsertion(*map, old, pos, count, appended)) return fail("InsertRows", "data/map size missmatch");
  if (!sampleNames_ || sampleNames_->Size() != old) return fail("InsertRows", "names/map size missmatch");
  std::vector<std::string> names = insertNames(ReadNames(sampleNames_), pos, count, "smp%u");
  if (!table_edits::InsertRows(*matrix_, pos, count, kMissingValue) || !WriteNames(sampleNames_, names)) return false;
  dropEmpties(true, true);
  // New rows bring empty cells into the class columns. SetActiveClass refuses a class with an
  // empty cell, and the active class is then cleared.
  afterShapeChange(activeClass_);
  return true;
}

bool CentralData::ReorderColumns(Mapping* map) {
  if (!map) return fail("ReorderColumns", "missing pInfo");
  bool valid = false;
  ULONG cols = matrix_ ? matrix_->GetCols() : 0;
  std::vector<ULONG> from = oldPositions(*map, cols, valid);
  if (!matrix_ || map->GetCount() != cols) return fail("ReorderColumns", "data/map size missmatch");
  if (!varNames_ || map->GetCount() != varNames_->Size()) return fail("ReorderColumns", "names/map size missmatch");
  if (map->GetNumDivisions() != 3) return fail("ReorderColumns", "improper division count");
  // The three divisions of the map are the new sizes of the X, class and Y blocks.
  ULONG x = map->GetDivision(0), c = map->GetDivision(1), y = map->GetDivision(2);
  // The active class follows its variable wherever the reorder takes it, also within the block.
  ULONG active = 0;
  if (activeClass_) {
    ULONG at = map->FindNewIndex(numX_ + activeClass_);
    if (at == kMappingDropped) return fail("ReorderColumns", "map missing active class var");
    // With x 2 and c 2, a class variable that moves to column 3 becomes class 1; at column 5 it
    // has left the class block and no class stays active.
    active = at > x && at <= x + c ? at - x : 0;
  }
  if (!valid) return fail("ReorderColumns", "data/map size missmatch");
  table_edits::ReorderColumns(*matrix_, from);
  if (!WriteNames(varNames_, reorderNames(ReadNames(varNames_), from))) return false;
  // The new counts must stand before afterShapeChange, which finds the class column through numX_.
  SetVarCounts(x, c, y);
  activeClass_ = 0;
  // Each row keeps the same cells in another order, so the map over the rows still holds.
  dropEmpties(true, false);
  afterShapeChange(active);
  return true;
}

bool CentralData::ReorderRows(Mapping* map) {
  if (!map) return fail("ReorderRows", "missing pInfo");
  bool valid = false;
  ULONG rows = matrix_ ? matrix_->GetRows() : 0;
  std::vector<ULONG> from = oldPositions(*map, rows, valid);
  if (!matrix_ || map->GetCount() != rows || !valid) return fail("ReorderRows", "data/map size missmatch");
  if (!sampleNames_ || map->GetCount() != sampleNames_->Size()) return fail("ReorderRows", "names/map size missmatch");
  table_edits::ReorderRows(*matrix_, from);
  if (!WriteNames(sampleNames_, reorderNames(ReadNames(sampleNames_), from))) return false;
  // Columns keep their cells, so the map over the columns and the active class both stay valid.
  dropEmpties(false, true);
  changed_ = 1;
  return true;
}

bool CentralData::MergeData(Merging* merge) {
  if (!merge) return fail("MergeData", "missing pInfo");
  if (!ensure(matrix_, newMatrix, "CentralData::MergeData")) return false;
  matrix_->DefaultFill(kMissingValue);
  ULONG ox = 0, oc = 0, oy = 0, os = 0, mx = 0, mc = 0, my = 0;
  merge->GetOldDataParams(ox, oc, oy, os);
  merge->GetVariableCounts(mx, mc, my);
  // The merge was prepared against a table of a certain size; if that is no longer the size here,
  // its places would not fit.
  if (matrix_->GetCols() != ox + oc + oy || matrix_->GetRows() != os || numX_ + numClass_ + numY_ != ox + oc + oy)
    return fail("MergeData", "data size mismatch");
  if (mx + mc + my == 0 || merge->GetSampleCount() == 0 ||
      (merge->GetDirection() != MergeSamples && merge->GetDirection() != MergeVariables))
    return fail("MergeData", "invalid pInfo");
  bool ok = merge->GetDirection() == MergeSamples ? mergeSamples(*merge) : mergeVariables(*merge);
  if (!ok) return false;
  ULONG nx = 0, nc = 0, ny = 0, ns = 0;
  merge->GetNewDataParams(nx, nc, ny, ns);
  // The counts change only after the merged table has been committed.
  numX_ = nx;
  numClass_ = nc;
  numY_ = ny;
  // Both merges put the old columns first within their block, so the class keeps its number and
  // only its cells need another look. Unlike SetActiveClass, this clears it without declaring an
  // error.
  if (activeClass_ && !matrix_->ColAllNonEmptyValues(nx + activeClass_)) activeClass_ = 0;
  dropEmpties(true, true);
  changed_ = 1;
  return true;
}

// The new table is laid out apart and copied in once, so a failure leaves the old one whole.
bool CentralData::mergeSamples(Merging& merge) {
  ULONG ox, oc, oy, os, nx, nc, ny, ns;
  merge.GetOldDataParams(ox, oc, oy, os);
  merge.GetNewDataParams(nx, nc, ny, ns);
  Matrix fresh(nx + nc + ny, ns);
  fresh.Set(kMissingValue);
  // Old sizes 2, 1, 1 start the blocks at columns 1, 3, 4; new sizes 3, 1, 1 start them at 1, 4,
  // 5. With 10 old samples the merged rows begin at row 11, and rows 1 to 10 of the new third X
  // column stay missing.
  ULONG oldStart[3] = {1, ox + 1, ox + oc + 1}, oldCount[3] = {ox, oc, oy};
  ULONG newStart[3] = {1, nx + 1, nx + nc + 1};
  for (int b = 0; b < 3; ++b) {
    copyBlock(fresh, *matrix_, oldStart[b], oldCount[b], newStart[b], 1);
    if (Matrix* block = columnBlock(merge, b)) copyBlock(fresh, *block, 1, block->GetCols(), newStart[b], os + 1);
  }
  std::vector<std::string> old = ReadNames(varNames_), names;
  for (int b = 0; b < 3; ++b) {
    append(names, std::vector<std::string>(old.begin() + oldStart[b] - 1, old.begin() + oldStart[b] - 1 + oldCount[b]));
    // The first oldCount columns of a merged block continue the old ones and keep their names;
    // only columns beyond them bring new names.
    append(names, tail(nameBlock(merge, b), oldCount[b]));
  }
  // The list is brought to exactly one entry per column, with empty names filling a shortfall.
  names.resize(nx + nc + ny);
  std::vector<std::string> samples = ReadNames(sampleNames_);
  append(samples, ReadNames(merge.GetSampleNames()));
  samples.resize(ns);
  return commitMerged(fresh, names, samples);
}

bool CentralData::mergeVariables(Merging& merge) {
  ULONG ox, oc, oy, os, nx, nc, ny, ns;
  merge.GetOldDataParams(ox, oc, oy, os);
  merge.GetNewDataParams(nx, nc, ny, ns);
  Matrix fresh(nx + nc + ny, ns);
  fresh.Set(kMissingValue);
  ULONG oldStart[3] = {1, ox + 1, ox + oc + 1}, oldCount[3] = {ox, oc, oy};
  ULONG newStart[3] = {1, nx + 1, nx + nc + 1};
  std::vector<std::string> old = ReadNames(varNames_), names;
  for (int b = 0; b < 3; ++b) {
    copyBlock(fresh, *matrix_, oldStart[b], oldCount[b], newStart[b], 1);
    // New columns follow the old ones of their own block. With old sizes 2, 1, 1 and new sizes 3,
    // 1, 2, the added X column goes to 3 and the added Y column to 5 + 1 = 6.
    if (Matrix* block = columnBlock(merge, b)) copyBlock(fresh, *block, 1, block->GetCols(), newStart[b] + oldCount[b], 1);
    append(names, std::vector<std::string>(old.begin() + oldStart[b] - 1, old.begin() + oldStart[b] - 1 + oldCount[b]));
    append(names, ReadNames(nameBlock(merge, b)));
  }
  names.resize(nx + nc + ny);
  std::vector<std::string> samples = ReadNames(sampleNames_);
  // The old samples keep their names; only samples past the old count take one from the merge.
  // Their cells in the old columns stay missing.
  if (ns > os) append(samples, tail(merge.GetSampleNames(), os));
  samples.resize(ns);
  return commitMerged(fresh, names, samples);
}

bool CentralData::commitMerged(Matrix& fresh, const std::vector<std::string>& names,
                               const std::vector<std::string>& samples) {
  const char* source = "CentralData::MergeData";
  // The name lists are made before the cells are copied, so running out of memory here leaves the
  // old cells in place. Copying into the existing matrix keeps the pointer that others hold.
  if (!ensure(varNames_, newNames, source) || !ensure(sampleNames_, newNames, source)) return false;
  if (!matrix_->Copy(&fresh)) return false;
  return WriteNames(varNames_, names) && WriteNames(sampleNames_, samples);
}
