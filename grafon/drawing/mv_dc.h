#pragma once
// The device-context wrapper every drawing call takes. Its 8-byte archive (type, HDC) carries a
// DC to a receiver in the same process, which draws into it while it lives.
#include "grafon/grafon_api.h"
#include "platform/gdi/gdi.h"
#include "velmar/memory/mv_object.h"

enum DC_Type : ULONG {
  DC_METAFILE = 0,  // over a metafile DC: the views' picture copies
  DC_PRINTER = 1,  // the printer DC handed to the begin and end of a print job
  DC_WINDOW = 3,   // a window DC, and the DC of each printed page
};

// Whether a printed page has pages after it, as the window that prints it says; unset when it
// says nothing.
enum MvMorePages : uint8_t { MORE_PAGES_UNSET = 0, MORE_PAGES = 1, NO_MORE_PAGES = 2 };

class GRAFON_API MvDC : public virtual MvObject {
 public:
  MvDC() { Clear(); }
  MvDC(const MvDC& other) : MvObject() { *this = other; }
  MvDC& operator=(const MvDC& other);

  void Clear();
  void Set(HWND hwnd, HDC hdc, int flag);
  void Create(HWND hwnd);
  void Destroy();
  // A memory DC compatible with source: every field copied, the HDC a new compatible DC that the
  // caller deletes with DeleteDC.
  bool CreateCompatible(const MvDC& source);

  static ULONG GetArchiveSize() { return 8; }
  unsigned char* Archive(unsigned char* buf) const;
  static void FreeArchive(unsigned char* buf);

  void SetType(DC_Type type) { type_ = type; }
  DC_Type GetType() const { return type_; }
  HDC GetHDC() const { return hdc_; }
  HWND GetHWND() const { return hwnd_; }
  int GetBindFlag() const { return bindFlag_; }
  const RECT& GetExtent() const { return extent_; }
  // Binders (printing) set the extent and the binding flag.
  void SetExtent(const RECT& extent) { extent_ = extent; }
  void SetBindFlag(int flag) { bindFlag_ = flag; }
  // Not archived: the page's printer reads it back from the DC it handed out.
  void SetMorePages(bool more) { morePages_ = more ? MORE_PAGES : NO_MORE_PAGES; }
  void ResetMorePages() { morePages_ = MORE_PAGES_UNSET; }
  MvMorePages GetMorePages() const { return morePages_; }

 private:
  HDC hdc_;
  HWND hwnd_;
  ULONG word_;
  int32_t bindFlag_;
  RECT extent_;
  DC_Type type_;
  BYTE stateByte_;
  ULONG stateWord_;
  MvMorePages morePages_ = MORE_PAGES_UNSET;
};
