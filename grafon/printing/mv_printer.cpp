/*
 * Runs a print job or a two-page preview for an MvWindow, which draws the pages itself. Print
 * settles the page range from the dialog and the window's count, then hands an MvPrintout to the
 * framework printer; PrintPreview gives such a printout to two child windows that share one
 * printer DC. In both, PrintPage leaves the answer for the next HasPage in morePages_, so pages
 * have to be drawn in ascending order.
 */
#include "grafon/printing/mv_printer.h"

#include <algorithm>
#include <vector>

#include "grafon/windows/mv_window.h"

namespace {

MvPrinter::ModalUser modalUser = nullptr;

constexpr int kPreviewMargin = 15;

// A printer DC handed out through CreatePrinterDC, deleted through DestroyPrinterDC.
struct PrintDC {
  HDC hdc;
};

// One page of the preview: the printout draws the page on the printer DC, which is then shrunk
// into the page window.
class PreviewPage : public TWindow {
 public:
  PreviewPage(TWindow* parent, TPrintout& printout, HDC printerDC, SIZE page, int number)
      : TWindow(parent, ""), printout_(printout), printerDC_(printerDC), page_(page), number_(number) {}
  const char* GetClassName() override { return "PreviewPage"; }
  // Draws the page at full printer size, then shrinks it into the client area. Both pages share
  // the DC, so the white fill has to come first: it removes the other page's drawing, and leaves a
  // blank sheet when HasPage says there is no such page.
  void Paint(HDC dc, bool, RECT&) override {
    RECT all{0, 0, page_.cx, page_.cy};
    FillRect(printerDC_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    printout_.SetPrintParams(printerDC_, page_);
    if (printout_.HasPage(number_)) printout_.PrintPage(number_, all, 0);
    RECT client{};
    GetClientRect(GetHandle(), &client);
    StretchBlt(dc, 0, 0, client.right, client.bottom, printerDC_, 0, 0, page_.cx, page_.cy, SRCCOPY);
  }

 private:
  TPrintout& printout_;
  HDC printerDC_;
  SIZE page_;
  int number_;
};

// The layout window of the preview: places its two pages whenever it is sized.
class PreviewLayout : public TWindow {
 public:
  PreviewLayout(TWindow* parent, TPrintout& printout, HDC printerDC, SIZE page)
      : TWindow(parent, ""), printout_(printout), printerDC_(printerDC), page_(page) {
    Attr.Style = WS_CHILD | WS_VISIBLE;
  }
  const char* GetClassName() override { return "PreviewLayout"; }
  void SetupWindow() override {
    for (int i = 0; i < 2; ++i) {
      pages_[i] = new PreviewPage(this, printout_, printerDC_, page_, i + 1);
      pages_[i]->Create();
    }
    Place();
  }
  void PaintPages() {
    // Goes in page order because page 1's PrintPage decides whether HasPage lets page 2 draw;
    // UpdateWindow paints each one before the loop moves on.
    for (TWindow* p : pages_) {
      InvalidateRect(p->GetHandle(), nullptr, TRUE);
      UpdateWindow(p->GetHandle());
    }
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // WM_SIZE can arrive before SetupWindow has made the pages, when there is nothing to place
    // yet.
    if (message == WM_SIZE && pages_[0]) Place();
    return TWindow::WindowProc(message, wParam, lParam);
  }
  ~PreviewLayout() override {
    for (TWindow* p : pages_) delete p;
  }
  TWindow* Page(int i) const { return pages_[i]; }

 private:
  void Place() {
    RECT client{};
    GetClientRect(GetHandle(), &client);
    RECT places[2];
    PreviewPagePlaces(client.right, client.bottom, page_, places);
    for (int i = 0; i < 2; ++i)
      ::MoveWindow(pages_[i]->GetHandle(), places[i].left, places[i].top, places[i].right - places[i].left,
                   places[i].bottom - places[i].top, FALSE);
  }
  TPrintout& printout_;
  HDC printerDC_;
  SIZE page_;
  TWindow* pages_[2] = {nullptr, nullptr};
};

}  // namespace

MvPrintout::MvPrintout(const char* title, MvWindow* window, _IRC printRect, int scaleToPage, int firstPage,
                       int lastPage, bool beginEnd)
    : TPrintout(title),
      window_(window),
      printRect_(printRect),
      scaleToPage_(scaleToPage),
      firstPage_(firstPage),
      lastPage_(lastPage),
      beginEnd_(beginEnd ? 1 : 0) {
  SetBanding(true);
}

MvDC MvPrintout::PageDC(DC_Type type) const {
  MvDC dc;
  dc.Set(0, DC, 1);
  dc.SetType(type);
  dc.SetExtent(RECT{0, 0, PageSize.cx, PageSize.cy});
  return dc;
}

void MvPrintout::BeginPrinting() {
  if (!beginEnd_) return;
  MvDC dc = PageDC(DC_PRINTER);
  window_->BeginPrinting(dc);
}

void MvPrintout::EndPrinting() {
  if (!beginEnd_) return;
  MvDC dc = PageDC(DC_PRINTER);
  window_->EndPrinting(dc);
}

void MvPrintout::PrintPage(int page, RECT& band, unsigned) {
  int oldMode = 0;
  SIZE oldWindow{}, oldViewport{};
  if (scaleToPage_) {
    // The window's drawing fills the page's smaller side, keeping its proportions.
    int m = std::min(PageSize.cx, PageSize.cy);
    // MM_ISOTROPIC takes the window extents first and then shrinks the viewport to match: a 200 x
    // 100 drawing on an 800 x 1000 page asks for 800 x 800 and gets 800 x 400.
    oldMode = SetMapMode(DC, MM_ISOTROPIC);
    SetWindowExtEx(DC, printRect_.right - printRect_.left, printRect_.bottom - printRect_.top, &oldWindow);
    SetViewportExtEx(DC, m, m, &oldViewport);
    IntersectClipRect(DC, band.left, band.top, band.right, band.bottom);
  }
  MvDC dc = PageDC(DC_WINDOW);
  dc.ResetMorePages();
  // Page numbers come in counted from 1 within the range: with firstPage_ 5 and lastPage_ 7, pages
  // 1, 2 and 3 draw the window's 5, 6 and 7, and the last clears morePages_.
  int windowPage = page + firstPage_ - 1;
  window_->Print(dc, static_cast<unsigned>(windowPage));
  // Counted in the window's pages, so a range that starts past 1 stops at its last page too; a
  // window that says a page is its last stops the job there, whatever its count said.
  morePages_ = windowPage < lastPage_ && dc.GetMorePages() != NO_MORE_PAGES ? 1 : 0;
  // The preview fills and copies this DC in page pixels, so the mapping must be back as it was
  // before PrintPage returns.
  if (scaleToPage_) {
    SetWindowExtEx(DC, oldWindow.cx, oldWindow.cy, nullptr);
    SetViewportExtEx(DC, oldViewport.cx, oldViewport.cy, nullptr);
    SetMapMode(DC, oldMode);
  }
}

TModalFrame::TModalFrame(TWindow* parent, const char* title) : TFrameWindow(parent, title) {
  Attr.W = 640;
  Attr.H = 480;
}

bool TModalFrame::CloseWindow(int retVal) {
  if (!CanClose()) return false;
  Destroy(retVal);
  return true;
}

// Sets the result before the window goes, so whoever closed the frame can read 2 from ModalResult
// right after.
void TModalFrame::Destroy(int retVal) {
  result_ = 2;
  TFrameWindow::Destroy(retVal);
}

void PreviewPagePlaces(int layoutWidth, int layoutHeight, SIZE page, RECT places[2]) {
  const int m = kPreviewMargin;
  // Takes the height less both margins and a whole percentage of it for the width: in a 600 x 450
  // layout a 794 x 1123 page gives 420 high, 70 percent, so 294 wide. The zero check covers an
  // empty page size.
  if (page.cy >= page.cx) {
    int height = layoutHeight - 2 * m;
    int percent = page.cy ? static_cast<int>(static_cast<long long>(page.cx) * 100 / page.cy) : 0;
    int width = height * percent / 100;
    places[0] = RECT{m, m, m + width, m + height};
    places[1] = RECT{layoutWidth - m - width, m, layoutWidth - m, m + height};
  } else {
    // Landscape pages fill the width and share one rectangle: 1123 x 794 in the same layout gives
    // 570 x 399.
    int width = layoutWidth - 2 * m;
    int percent = static_cast<int>(static_cast<long long>(page.cy) * 100 / page.cx);
    int height = width * percent / 100;
    places[0] = RECT{m, m, layoutWidth - m, m + height};
    places[1] = places[0];
  }
}

MvPrinter::ModalUser MvPrinter::SetModalUser(ModalUser user) {
  ModalUser previous = modalUser;
  modalUser = user;
  return previous;
}

MvPrinter::MvPrinter(TApplication* app) : printer_(new MvBasePrinter), app_(app) {}

MvPrinter::~MvPrinter() { delete printer_; }

TWindow* MvPrinter::MainWindow() const { return app_ ? app_->GetMainWindow() : nullptr; }

int MvPrinter::Print(MvWindow* window) {
  TPrintData& data = printer_->GetSetup();
  // The setup data lives as long as the printer, so the setup flag and the range of an earlier job
  // are reset here.
  data.Flags = (data.Flags | PD_NOSELECTION) & ~PD_PRINTSETUP;
  data.FromPage = 1;
  data.ToPage = -1;
  data.MinPage = 1;
  data.MaxPage = -1;
  if (!printer_->ExecPrintDialog(MainWindow())) return 0;
  // Asked after the dialog, since the user may have picked another printer there.
  SIZE page = GetPageSz();
  _IRC rect{0, 0, page.cx, page.cy};
  bool server = window->UseServerBasedPrinting() != 0;
  if (!server) window->GetPrintSize(rect);
  unsigned count = 0;
  window->GetPrintPages(count);
  int first = 1, last = static_cast<int>(count);
  // Without PD_PAGENUMS the dialog's range is ignored. With it, 2 to 9 of 3 pages prints 2 to 3.
  if (data.Flags & PD_PAGENUMS) {
    first = data.FromPage;
    last = std::min(data.ToPage, static_cast<int>(count));
    // A range wholly past the window's pages has nothing to print; the printout would print its
    // first page regardless.
    if (first > last) return 1;
  }
  // A server-based window draws in page pixels and gets the begin and end calls; another one is
  // scaled to the page and gets neither.
  TWindow* tw = window->GetTWindow();
  MvPrintout printout(tw ? tw->GetCaption() : "", window, rect, server ? 0 : 1, first, last, server);
  printer_->Print(MainWindow(), printout, false);
  return 1;
}

void MvPrinter::PrintPreview(MvWindow* window, _IRC rect, unsigned pages) {
  HDC dc = printer_->CreateDC();
  if (!dc) return;
  SIZE page{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
  MvPrintout printout("", window, rect, 1, 1, static_cast<int>(pages), false);
  TModalFrame frame(MainWindow(), "Preview");
  frame.Create();
  RECT client{};
  GetClientRect(frame.GetHandle(), &client);
  // Locals go in reverse order, so the layout and its pages are deleted before the frame and the
  // printout they use.
  PreviewLayout layout(&frame, printout, dc, page);
  layout.Attr.W = client.right;
  layout.Attr.H = client.bottom;
  layout.Create();
  frame.SetClient(&layout);
  ShowWindow(frame.GetHandle(), SW_SHOWNORMAL);
  layout.PaintPages();
  if (modalUser) modalUser(frame);
  if (frame.GetHandle()) frame.Destroy(0);
  // Comes after the frame is destroyed, because the pages draw through this DC while their windows
  // exist.
  DeletePrinterDC(dc);
}

void MvPrinter::Setup(MvWindow* window) { printer_->Setup(window ? window->GetTWindow() : MainWindow()); }

// Opens a DC for each query, so the answer follows the printer chosen at that moment.
int MvPrinter::Caps(int index) {
  HDC dc = printer_->CreateDC();
  int value = GetDeviceCaps(dc, index);
  DeletePrinterDC(dc);
  return value;
}

bool MvPrinter::ColorOk() { return Caps(NUMCOLORS) > 2; }

SIZE MvPrinter::GetPageSz() { return SIZE{Caps(HORZRES), Caps(VERTRES)}; }

void MvPrinter::GetMargins(_IRC* margins) {
  if (!margins) return;
  const RECT& m = printer_->GetSetup().Margins;
  *margins = _IRC{m.left, m.top, m.right, m.bottom};
}

float MvPrinter::GetAspect() {
  int y = Caps(ASPECTY);
  return y ? static_cast<float>(static_cast<double>(Caps(ASPECTX)) / y) : 0.0f;
}

HDC MvPrinter::CreatePrinterDC(void** out) {
  if (!out) return 0;
  HDC dc = printer_->CreateDC();
  *out = dc ? new PrintDC{dc} : nullptr;
  return dc;
}

// Takes only what CreatePrinterDC stored in out, and ends both the DC and its holder, so each
// object may be passed once.
void MvPrinter::DestroyPrinterDC(void* dcObject) {
  if (!dcObject) return;
  auto* dc = static_cast<PrintDC*>(dcObject);
  DeletePrinterDC(dc->hdc);
  delete dc;
}
