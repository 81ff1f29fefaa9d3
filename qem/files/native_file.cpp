/*
 * Forwards the file operations to the adapter, turning its load result into 1 or 0; the descriptor
 * and subtype arguments have no effect here.
 */
#include "qem/files/native_file.h"

#include "velmar/data/mv_name.h"

ULONG NativeFile::Load(const char* name, IoDescriptor*) { return adapter_.Load(name) ? 1 : 0; }

SlvData* NativeFile::LoadData(MvName* name, IoDescriptor*) {
  return name && name->Text() ? adapter_.LoadData(name->Text()) : nullptr;
}

bool NativeFile::Save(const char* name, ULONG) { return adapter_.Save(name); }

bool NativeFile::SaveMatrix(const char* name, const char* title, Matrix* matrix, MvNames* columns, MvNames* rows,
                            ULONG) {
  return adapter_.SaveMatrix(name, title, matrix, columns, rows);
}
