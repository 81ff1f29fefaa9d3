#pragma once
// The parameter records of the open and save dialogs: the caller describes a dialog in one of
// them, puts it on a data-store node and hands the node to the file-dialog component, which
// writes the names chosen and the filter the user ended with back into the same record. Every
// table a record refers to is held by a tag, given back when it is replaced or the record goes.
#include "shared/held_record.h"
#include "shared/n_string.h"

class VELMAR_API FileDlgBase : public TagRef {
 public:
  HeldRecord m_Filters;         // rows of (description, pattern)
  HeldRecord m_DlgTitle;        // element 0
  HeldRecord m_DlgStartFolder;  // element 0
  ULONG m_uFilterIdxInBase1;
  ULONG m_uFilterIdxOutBase1;
  HWND m_hWnd;

  // A setter takes a tag on the new table before it gives back the old one; it refuses (false,
  // nothing changed) a record that is not a text table or cannot be tagged. Null clears.
  bool SetFilters(NStringChar* filters) { return Hold(m_Filters, filters); }
  NStringChar* GetFilters() const { return m_Filters.As<NStringChar>(); }
  bool SetDlgTitle(NStringChar* title) { return Hold(m_DlgTitle, title); }
  NStringChar* GetDlgTitle() const { return m_DlgTitle.As<NStringChar>(); }
  bool SetDlgStartFolder(NStringChar* folder) { return Hold(m_DlgStartFolder, folder); }
  NStringChar* GetDlgStartFolder() const { return m_DlgStartFolder.As<NStringChar>(); }
  void SetFilterIdxInBase1(ULONG index) { m_uFilterIdxInBase1 = index; }
  ULONG GetFilterIdxInBase1() const { return m_uFilterIdxInBase1; }
  void SetFilterIdxOutBase1(ULONG index) { m_uFilterIdxOutBase1 = index; }
  ULONG GetFilterIdxOutBase1() const { return m_uFilterIdxOutBase1; }
  void SetHWND(HWND owner) { m_hWnd = owner; }
  HWND GetHWND() const { return m_hWnd; }

  bool FileDlgBaseDestructor();

 protected:
  explicit FileDlgBase(ULONG type);
  void SetType(ULONG type) { m_uType = type; }
  static bool Hold(HeldRecord& held, NStringChar* table);
};

// Open one file: the full name chosen.
class VELMAR_API FileDlgLoadData : public FileDlgBase {
 public:
  HeldRecord m_FQFN;

  FileDlgLoadData();
  bool SetFQFN(NStringChar* name) { return Hold(m_FQFN, name); }
  NStringChar* GetFQFN() const { return m_FQFN.As<NStringChar>(); }
};

// Save one file: the name proposed (no folder) and the full name chosen.
class VELMAR_API FileDlgSave : public FileDlgBase {
 public:
  HeldRecord m_NoPathFN;
  HeldRecord m_FQFN;

  FileDlgSave();
  bool SetNoPathFN_ToDLG(NStringChar* name) { return Hold(m_NoPathFN, name); }
  NStringChar* GetNoPathFN_ToDLG() const { return m_NoPathFN.As<NStringChar>(); }
  bool SetFQFN_FromDLG(NStringChar* name) { return Hold(m_FQFN, name); }
  NStringChar* GetFQFN_FromDLG() const { return m_FQFN.As<NStringChar>(); }
};

// Open several files: one full name per element.
class VELMAR_API FileDlgLoadMulti : public FileDlgBase {
 public:
  HeldRecord m_FQFNarray;

  FileDlgLoadMulti();
  bool SetFQFNarray_FromDlg(NStringChar* names) { return Hold(m_FQFNarray, names); }
  NStringChar* GetFQFNarray_FromDlg() const { return m_FQFNarray.As<NStringChar>(); }
};

// A new one-element text table holding text (empty for null), untagged; null when out of memory.
VELMAR_API NStringChar* GenOneTextTable(const char* text);
// Element 0 of a one-dimensional text table; null for none.
VELMAR_API const char* FirstTextOf(NStringChar* table);
