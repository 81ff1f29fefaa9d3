/*
 * Binds, copies and archives a device context with its window and page state. Copies share one HDC
 * and no destructor here gives it back, so a single holder must do so. Create pairs with Destroy.
 */
#include "grafon/drawing/mv_dc.h"

#include <cstring>

#include "velmar/memory/heap_manager.h"

MvDC& MvDC::operator=(const MvDC& other) {
  hdc_ = other.hdc_;
  hwnd_ = other.hwnd_;
  word_ = other.word_;
  bindFlag_ = other.bindFlag_;
  extent_ = other.extent_;
  type_ = other.type_;
  stateByte_ = other.stateByte_;
  stateWord_ = 0;
  morePages_ = other.morePages_;
  return *this;
}

void MvDC::Clear() {
  hdc_ = 0;
  hwnd_ = 0;
  word_ = 0;
  bindFlag_ = 0;
  extent_ = {0, 0, 0, 0};
  type_ = DC_WINDOW;
  stateByte_ = 0;
  stateWord_ = 0;
  morePages_ = MORE_PAGES_UNSET;
}

// Leaves the extent and the more-pages state as they were; Clear resets those too.
void MvDC::Set(HWND hwnd, HDC hdc, int flag) {
  hwnd_ = hwnd;
  hdc_ = hdc;
  bindFlag_ = flag;
  word_ = 0;
  type_ = DC_WINDOW;
  stateByte_ = 0;
  stateWord_ = 0;
}

void MvDC::Create(HWND hwnd) {
  hwnd_ = hwnd;
  hdc_ = GetDC(hwnd);
  word_ = 0;
  bindFlag_ = 0;
  type_ = DC_WINDOW;
  stateByte_ = 0;
  stateWord_ = 0;
}

void MvDC::Destroy() { ReleaseDC(hwnd_, hdc_); }

bool MvDC::CreateCompatible(const MvDC& source) {
  *this = source;
  // The assignment has just zeroed this field, so it is copied separately.
  stateWord_ = source.stateWord_;
  hdc_ = CreateCompatibleDC(source.hdc_);
  return hdc_ != 0;
}

unsigned char* MvDC::Archive(unsigned char* buf) const {
  if (!buf) buf = static_cast<unsigned char*>(i_malloc(GetArchiveSize(), 0));
  if (!buf) return nullptr;
  uint32_t words[2] = {type_, hdc_};
  // Low byte first on every host: type 3 becomes 03 00 00 00.
  for (int i = 0; i < 2; ++i)
    for (int b = 0; b < 4; ++b) buf[4 * i + b] = static_cast<unsigned char>(words[i] >> (8 * b));
  return buf;
}

void MvDC::FreeArchive(unsigned char* buf) { i_free(buf); }
