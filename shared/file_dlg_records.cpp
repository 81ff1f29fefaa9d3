/*
 * Ties each dialog record to its type id and its teardown. The base constructor installs the base
 * teardown, and each derived constructor then overwrites Destructor with one that also knows the
 * derived class's name tables. A derived teardown runs the base part first and gives back its own
 * tables only if that succeeded.
 */
#include "shared/file_dlg_records.h"

#include "shared/type_id_registry.h"

namespace {

bool FDBDestructor(TagRef* r) { return static_cast<FileDlgBase*>(r)->FileDlgBaseDestructor(); }

bool LoadDataDestructor(TagRef* r) {
  auto* self = static_cast<FileDlgLoadData*>(r);
  if (!self->FileDlgBaseDestructor()) return false;
  self->m_FQFN.Release();
  return true;
}

bool SaveDestructor(TagRef* r) {
  auto* self = static_cast<FileDlgSave*>(r);
  if (!self->FileDlgBaseDestructor()) return false;
  self->m_NoPathFN.Release();
  self->m_FQFN.Release();
  return true;
}

bool LoadMultiDestructor(TagRef* r) {
  auto* self = static_cast<FileDlgLoadMulti*>(r);
  if (!self->FileDlgBaseDestructor()) return false;
  self->m_FQFNarray.Release();
  return true;
}

}  // namespace

FileDlgBase::FileDlgBase(ULONG type) : m_uFilterIdxInBase1(0), m_uFilterIdxOutBase1(0), m_hWnd(0) {
  SetType(type);
  Destructor = FDBDestructor;
}

bool FileDlgBase::Hold(HeldRecord& held, NStringChar* table) {
  // Null skips the type test and goes on to Share, which then only gives back the old tag.
  if (table && table->GetType() != kTypeNStringChar) return false;
  return held.Share(table);
}

bool FileDlgBase::FileDlgBaseDestructor() {
  if (!TagRefDestructor()) return false;
  m_Filters.Release();
  m_DlgTitle.Release();
  m_DlgStartFolder.Release();
  return true;
}

FileDlgLoadData::FileDlgLoadData() : FileDlgBase(kTypeFileDlgLoadData) { Destructor = LoadDataDestructor; }

FileDlgSave::FileDlgSave() : FileDlgBase(kTypeFileDlgSave) { Destructor = SaveDestructor; }

FileDlgLoadMulti::FileDlgLoadMulti() : FileDlgBase(kTypeFileDlgLoadMulti) { Destructor = LoadMultiDestructor; }

NStringChar* GenOneTextTable(const char* text) {
  auto* table = new NStringChar(1, 1u);
  if (!table) return nullptr;
  // Null text is stored as an empty string, so a table that is returned has its element 0 set.
  if (!table->Set(text ? text : "", 0u)) {
    delete table;
    return nullptr;
  }
  return table;
}

const char* FirstTextOf(NStringChar* table) { return NameInSet(table, 0); }
