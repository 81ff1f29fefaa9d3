#pragma once
// The printer of a headless system: one page printer whose DCs draw into a page bitmap. A job
// whose output ends in ".pdf" becomes that PDF document, a page each; any other output gets a
// PNG file a page (<output>-<page>.png); a job without output writes nothing.
#include "platform/gdi/gdi.h"

#pragma GCC visibility push(default)

constexpr int HORZRES = 8, VERTRES = 10, NUMCOLORS = 24, ASPECTX = 40, ASPECTY = 42;
constexpr int HORZSIZE = 4, VERTSIZE = 6, BITSPIXEL = 12, LOGPIXELSX = 88, LOGPIXELSY = 90;
constexpr const char* kPagePrinterName = "Page Printer";

struct DEVMODE {
  char dmDeviceName[32];
  short dmOrientation;  // 1 portrait, 2 landscape
};

struct DOCINFO {
  const char* lpszDocName;
  const char* lpszOutput;  // the PDF file or the stem of the PNG pages; null writes none
};

// A DC on the page printer (device kPagePrinterName, or null for it); 0 for any other device.
HDC CreatePrinterDC(const char* driver, const char* device, const char* output, const DEVMODE* mode);
BOOL DeletePrinterDC(HDC hdc);
// Capabilities of a printer DC; a metafile DC answers its reference's, any other DC the
// screen's (millimetres at 96 pixels an inch).
int GetDeviceCaps(HDC hdc, int index);
int StartDoc(HDC hdc, const DOCINFO* info);  // the job number, 0 when refused
int StartPage(HDC hdc);                      // clears the page to white
int EndPage(HDC hdc);
int EndDoc(HDC hdc);


namespace platform {
struct PagePrinter {
  int width = 794, height = 1123;  // A4 portrait at 96 pixels an inch
  int colours = 256;
  int aspectX = 100, aspectY = 100;
};
void SetPagePrinter(const PagePrinter& printer);
// The screen size DCs answer (1024 x 768 unless set).
void SetScreenDeviceSize(int width, int height);
const PagePrinter& GetPagePrinter();
}  // namespace platform

#pragma GCC visibility pop
