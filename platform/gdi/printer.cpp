/*
 * Keeps one job record for each printer DC, in a map keyed by the handle, and turns the DC's page
 * bitmap into PDF pages or PNG files. CreatePrinterDC makes the bitmap and the record; StartDoc,
 * StartPage, drawing, EndPage and EndDoc then follow in that order, and DeletePrinterDC releases
 * everything. Page calls return 0 while no document is open.
 */
#include "platform/gdi/printer.h"
#include "platform/gdi/device_caps.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Has no destructor and is copied into the map, so the bitmap and the PDF surface must be released
// by hand, in DeletePrinterDC and endDocument.
struct Job {
  HBITMAP page = 0;
  platform::PagePrinter caps;
  std::string output;
  int pageNumber = 0;
  bool inDoc = false;
  cairo_surface_t* pdf = nullptr;  // the document when the output names a .pdf file
};

// The comparison is case-sensitive, and a bare ".pdf" does not count because a stem is required.
bool isPdf(const std::string& output) {
  return output.size() > 4 && output.compare(output.size() - 4, 4, ".pdf") == 0;
}

std::map<HDC, Job>& jobs() {
  static auto* m = new std::map<HDC, Job>;
  return *m;
}

platform::PagePrinter& current() {
  static auto* p = new platform::PagePrinter;
  return *p;
}

// The pointer stays valid until this DC's entry is erased; adding other jobs does not move it.
Job* jobOf(HDC hdc) {
  auto it = jobs().find(hdc);
  return it == jobs().end() ? nullptr : &it->second;
}

// Pixels at 96 an inch, PDF pages in points.
constexpr double kPointsPerPixel = 72.0 / 96.0;

void writePage(const Job& job) {
  int w = job.caps.width, h = job.caps.height;
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  GetBitmapBits(job.page, static_cast<LONG>(pixels.size()), pixels.data());
  // Drawing masks pixels to 24 bits, which leaves the alpha byte 0; without this the page would
  // come out transparent.
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;
  // The surface borrows the pixel buffer, so it has to be destroyed before the vector goes out of
  // scope.
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, w, h, w * 4);
  if (job.pdf) {
    cairo_t* cr = cairo_create(job.pdf);
    cairo_scale(cr, kPointsPerPixel, kPointsPerPixel);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
  } else {
    std::string file = job.output + "-" + std::to_string(job.pageNumber) + ".png";
    cairo_surface_write_to_png(surface, file.c_str());
  }
  cairo_surface_destroy(surface);
}

// Destroying the surface is what completes the PDF file. The pointer is then cleared, so a second
// call does nothing.
void endDocument(Job& job) {
  job.inDoc = false;
  if (job.pdf) cairo_surface_destroy(job.pdf);
  job.pdf = nullptr;
}

}  // namespace

HDC CreatePrinterDC(const char*, const char* device, const char*, const DEVMODE*) {
  if (device && *device && std::strcmp(device, kPagePrinterName) != 0) return 0;
  Job job;
  // A copy: a later SetPagePrinter affects only DCs created after it.
  job.caps = current();
  job.page = CreateBitmap(job.caps.width, job.caps.height, 1, 32, nullptr);
  if (!job.page) return 0;
  HDC hdc = CreateDCForBitmap(job.page);
  if (!hdc) {
    DeleteObject(job.page);
    return 0;
  }
  jobs()[hdc] = job;
  return hdc;
}

BOOL DeletePrinterDC(HDC hdc) {
  Job* job = jobOf(hdc);
  if (!job) return FALSE;
  // Saved first, because erasing the entry destroys the job.
  HBITMAP page = job->page;
  endDocument(*job);
  jobs().erase(hdc);
  DeleteDC(hdc);
  DeleteObject(page);
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  Job* job = jobOf(hdc);
  if (!job) return gdi::DisplayDeviceCaps(hdc, index);
  switch (index) {
    case HORZRES:
      return job->caps.width;
    case VERTRES:
      return job->caps.height;
    case NUMCOLORS:
      return job->caps.colours;
    case ASPECTX:
      return job->caps.aspectX;
    case ASPECTY:
      return job->caps.aspectY;
    default:
      return 0;
  }
}

int StartDoc(HDC hdc, const DOCINFO* info) {
  Job* job = jobOf(hdc);
  if (!job || job->inDoc) return 0;
  job->inDoc = true;
  // StartPage increments before use, so output "out" yields out-1.png first.
  job->pageNumber = 0;
  job->output = info && info->lpszOutput ? info->lpszOutput : "";
  // A page of 794 x 1123 pixels becomes 595.5 x 842.25 points.
  if (isPdf(job->output))
    job->pdf = cairo_pdf_surface_create(job->output.c_str(), job->caps.width * kPointsPerPixel,
                                        job->caps.height * kPointsPerPixel);
  return 1;
}

int StartPage(HDC hdc) {
  Job* job = jobOf(hdc);
  if (!job || !job->inDoc) return 0;
  ++job->pageNumber;
  RECT all{0, 0, job->caps.width, job->caps.height};
  FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  return 1;
}

int EndPage(HDC hdc) {
  Job* job = jobOf(hdc);
  if (!job || !job->inDoc) return 0;
  if (!job->output.empty()) writePage(*job);
  return 1;
}

int EndDoc(HDC hdc) {
  Job* job = jobOf(hdc);
  if (!job || !job->inDoc) return 0;
  endDocument(*job);
  return 1;
}

namespace platform {
void SetPagePrinter(const PagePrinter& printer) { current() = printer; }
const PagePrinter& GetPagePrinter() { return current(); }
}  // namespace platform
