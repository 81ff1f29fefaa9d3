#pragma once
// Printing any MvWindow and its two-page preview. The window draws each page itself; printing
// here picks the pages, scales the window's drawing to the paper and runs the preview frame.
#include "grafon/grafon_api.h"
#include "grafon/printing/framework_print.h"
#include "grafon/drawing/mv_dc.h"
#include "grafon/drawing/mv_rect.h"
#include "platform/owl/application.h"
#include "velmar/data/ref_class.h"

class MvWindow;

class MvBasePrinter : public TPrinter, public RefClass {};

class GRAFON_API MvPrintout : public TPrintout, public RefClass {
 public:
  MvPrintout(const char* title, MvWindow* window, _IRC printRect, int scaleToPage, int firstPage, int lastPage,
             bool beginEnd);
  void BeginPrinting() override;
  bool HasPage(int) override { return morePages_ != 0; }
  void PrintPage(int page, RECT& band, unsigned flags) override;
  void EndPrinting() override;

 private:
  MvDC PageDC(DC_Type type) const;

  MvWindow* window_;
  _IRC printRect_;
  int32_t scaleToPage_;
  int32_t firstPage_, lastPage_;
  uint8_t morePages_ = 1;
  uint8_t beginEnd_;
};

// The preview's frame: closing it ends the modal loop.
class GRAFON_API TModalFrame : public TFrameWindow, public RefClass {
 public:
  TModalFrame(TWindow* parent, const char* title);
  void Destroy(int retVal = 0) override;
  // Closing destroys the window; the preview that made the frame deletes it after the loop.
  bool CloseWindow(int retVal = 0) override;
  void SetClient(TWindow* client) { client_ = client; }
  TWindow* GetClient() const { return client_; }
  int ModalResult() const { return result_; }

 private:
  TWindow* client_ = nullptr;
  int result_ = 0;
};

// The places of the two preview pages in a layout window of the given client size.
GRAFON_API void PreviewPagePlaces(int layoutWidth, int layoutHeight, SIZE page, RECT places[2]);

class GRAFON_API MvPrinter : public RefClass {
 public:
  // The application gives the main window that parents the dialogs and the preview.
  explicit MvPrinter(TApplication* app = nullptr);
  ~MvPrinter() override;
  MvPrinter(const MvPrinter&) = delete;
  MvPrinter& operator=(const MvPrinter&) = delete;

  int Print(MvWindow* window);
  void PrintPreview(MvWindow* window, _IRC rect, unsigned pages);
  void Setup(MvWindow* window);
  bool ColorOk();
  SIZE GetPageSz();
  void GetMargins(_IRC* margins);
  float GetAspect();
  HDC CreatePrinterDC(void** out);
  void DestroyPrinterDC(void* dcObject);

  TPrintData& GetSetup() { return printer_->GetSetup(); }
  // The user of the preview's modal loop on a headless system; without one the frame is closed
  // at once.
  using ModalUser = void (*)(TModalFrame& frame);
  static ModalUser SetModalUser(ModalUser user);

 private:
  int Caps(int index);
  TWindow* MainWindow() const;

  MvBasePrinter* printer_;
  TApplication* app_;
};
