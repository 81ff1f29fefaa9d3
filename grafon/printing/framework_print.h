#pragma once
// The framework's printing: the printer with its dialog data, the printout a window prints
// through, and the print dialog, whose user is a hook on a headless system (batch runs accept it
// as it stands).
#include "grafon/grafon_api.h"
#include <string>

#include "platform/gdi/printer.h"
#include "platform/owl/window.h"

constexpr DWORD PD_PAGENUMS = 0x2, PD_NOSELECTION = 0x4, PD_PRINTSETUP = 0x40;

struct GRAFON_API TPrintData {
  DWORD Flags = 0;
  int FromPage = 1, ToPage = -1, MinPage = 1, MaxPage = -1;
  RECT Margins{0, 0, 0, 0};
  std::string Driver, Device = kPagePrinterName, Output;
  DEVMODE DevMode{};
};

class GRAFON_API TPrintout {
 public:
  explicit TPrintout(const char* title) : title_(title ? title : "") {}
  virtual ~TPrintout() {}
  virtual void SetPrintParams(HDC dc, SIZE pageSize) {
    DC = dc;
    PageSize = pageSize;
  }
  virtual void BeginPrinting() {}
  virtual bool HasPage(int page) { return page == 1; }
  virtual void PrintPage(int page, RECT& band, unsigned flags) = 0;
  virtual void EndPrinting() {}
  const char* GetTitle() const { return title_.c_str(); }
  void SetBanding(bool banding) { Banding = banding; }

  HDC DC = 0;
  SIZE PageSize{0, 0};
  bool Banding = false;

 private:
  std::string title_;
};

class GRAFON_API TPrinter {
 public:
  // The user of the print dialog: may change the data; false cancels.
  using DialogUser = bool (*)(TPrintData& data);
  static DialogUser SetDialogUser(DialogUser user);

  TPrintData& GetSetup() { return data_; }
  bool ExecPrintDialog(TWindow* parent);
  void Setup(TWindow* parent);
  // A DC on the chosen printer; the caller deletes it with DeletePrinterDC.
  HDC CreateDC() const;
  // Prints every page the printout has, after the dialog when prompt is set.
  bool Print(TWindow* parent, TPrintout& printout, bool prompt);

 private:
  TPrintData data_;
};
