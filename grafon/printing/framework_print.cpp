/*
 * Runs a print job from dialog to finished document. The dialog is a replaceable callback that may
 * edit the printer data, and without one the dialog counts as accepted. The device context is
 * built from that data, so the dialog must come first.
 */
#include "grafon/printing/framework_print.h"

namespace {
TPrinter::DialogUser dialogUser = nullptr;
}

TPrinter::DialogUser TPrinter::SetDialogUser(DialogUser user) {
  DialogUser previous = dialogUser;
  dialogUser = user;
  return previous;
}

bool TPrinter::ExecPrintDialog(TWindow*) { return dialogUser ? dialogUser(data_) : true; }

void TPrinter::Setup(TWindow* parent) {
  // The flag is set only for this call, so a later Print does not open the setup form.
  data_.Flags |= PD_PRINTSETUP;
  ExecPrintDialog(parent);
  data_.Flags &= ~PD_PRINTSETUP;
}

HDC TPrinter::CreateDC() const {
  return CreatePrinterDC(data_.Driver.c_str(), data_.Device.c_str(), data_.Output.c_str(), &data_.DevMode);
}

bool TPrinter::Print(TWindow* parent, TPrintout& printout, bool prompt) {
  if (prompt && !ExecPrintDialog(parent)) return false;
  HDC dc = CreateDC();
  if (!dc) return false;
  SIZE page{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
  DOCINFO info{printout.GetTitle(), data_.Output.empty() ? nullptr : data_.Output.c_str()};
  bool started = StartDoc(dc, &info) != 0;
  if (started) {
    printout.SetPrintParams(dc, page);
    printout.BeginPrinting();
    // Pages count from 1 until HasPage refuses, so the printout alone decides the length.
    for (int n = 1; printout.HasPage(n); ++n) {
      StartPage(dc);
      RECT band{0, 0, page.cx, page.cy};
      printout.PrintPage(n, band, 0);
      EndPage(dc);
    }
    printout.EndPrinting();
    EndDoc(dc);
  }
  DeletePrinterDC(dc);
  return started;
}
