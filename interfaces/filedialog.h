#pragma once
// The file-dialog component: shows the open and save dialogs that a parameter record describes.
// The caller puts a FileDlgLoadData (slot 3), FileDlgSave (slot 4) or FileDlgLoadMulti (slot 5)
// record on a data-store node of type kFileDlgNodeType and passes the store and the node; the
// component writes the answer into that record. S_OK: confirmed, the record holds the full
// name(s) and the filter index out. S_FALSE: the user cancelled. E_FAIL: the node holds no
// record of the kind the slot reads, its filter table is empty or not two columns, or the dialog
// failed; this thread's error object then carries the description.
#include "interfaces/storvane.h"
#include "platform/com/unknown.h"

// {6A67DE31-2771-40EF-A1D4-C1EA1447DBE9}: the class.
constexpr CLSID CLSID_FileDialogs = {0x6A67DE31, 0x2771, 0x40EF, {0xA1, 0xD4, 0xC1, 0xEA, 0x14, 0x47, 0xDB, 0xE9}};
// {B49DCA3D-ACDF-4522-9E54-B3CC7AC4B237}: its one interface.
constexpr IID IID_IOpenDataFile_1 = {0xB49DCA3D, 0xACDF, 0x4522, {0x9E, 0x54, 0xB3, 0xCC, 0x7A, 0xC4, 0xB2, 0x37}};

// The type of the node that carries a parameter record.
constexpr ULONG kFileDlgNodeType = 28;
// Record types (word 0) each slot reads.
constexpr ULONG kFileDlgLoadDataType = 1003;
constexpr ULONG kFileDlgSaveType = 1004;
constexpr ULONG kFileDlgLoadMultiType = 1005;

struct IOpenDataFile_1 : IUnknown {
  // 3: open one file (FileDlgLoadData).
  virtual HRESULT OpenFile(IShareData* store, STOR_VANE_ID node) = 0;
  // 4: save one file (FileDlgSave); the default extension is the chosen filter's.
  virtual HRESULT SaveFile(IShareData* store, STOR_VANE_ID node) = 0;
  // 5: open several files (FileDlgLoadMulti), one full name per element.
  virtual HRESULT OpenFiles(IShareData* store, STOR_VANE_ID node) = 0;
};
