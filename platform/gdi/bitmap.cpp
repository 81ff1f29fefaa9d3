// Bitmaps: device bitmaps of 32-bit pixels, monochrome bitmaps kept as black and white pixels,
// module bitmaps and PNG output.
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/gdi/gdi_object.h"
#include "platform/kernel/last_error.h"

using namespace gdi;

namespace {

constexpr int kMaxSide = 1 << 15;

// Rows of one-bit data are padded to 16-bit words, so a width of 17 takes (17 + 15) / 16 = 2
// words, or 4 bytes.
LONG monoRowBytes(int width) { return ((width + 15) / 16) * 2; }

// The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 shifted right by 5. A set bit
// becomes white and a clear one black, one 32-bit word per pixel, so drawing code handles both
// depths alike.
void unpackMono(Bitmap& b, const BYTE* bits) {
  LONG stride = monoRowBytes(b.width);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      b.row(y)[x] = (bits[y * stride + x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
}

LONG bitmapBytes(const Bitmap& b) {
  return b.bitsPixel == 1 ? monoRowBytes(b.width) * b.height : b.width * b.height * 4;
}

}  // namespace

// Takes one plane of 1 or 32 bits per pixel. Null bits leave the pixels as NewBitmap made them.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide || planes != 1 ||
      (bitsPerPixel != 1 && bitsPerPixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // An empty size is not an error: it gives a 1 x 1 monochrome bitmap, and bits is not read.
  if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  Bitmap* b = NewBitmap(width, height, static_cast<WORD>(bitsPerPixel));
  if (bits && bitsPerPixel == 1) unpackMono(*b, static_cast<const BYTE*>(bits));
  // The top byte is cleared so that stored pixels stay 0x00RRGGBB, whatever the caller keeps
  // there.
  if (bits && bitsPerPixel == 32)
    for (size_t i = 0; i < b->count(); ++i) b->data()[i] = static_cast<const uint32_t*>(bits)[i] & 0xFFFFFF;
  return Register(b);
}

// The bitmap draws straight into the caller's pixels instead of copying them, so that memory must
// outlive it. An empty size is refused here, unlike in CreateBitmap.
HBITMAP CreateBitmapOnMemory(int width, int height, const BitmapMemory& memory) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || !memory.pixels) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto* b = new Bitmap;
  b->width = width;
  b->height = height;
  b->memory = memory;
  return Register(b);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (!LookupDC(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return CreateBitmap(width, height, 1, 32, nullptr);
}

// Null bits asks for the full size in bytes. Otherwise at most bytes are copied, and a short
// buffer receives just the start of the data.
LONG GetBitmapBits(HBITMAP h, LONG bytes, void* bits) {
  Bitmap* b = LookupBitmap(h);
  if (!b || bytes < 0) return 0;
  if (!bits) return bitmapBytes(*b);
  if (b->bitsPixel == 32) {
    LONG n = std::min(bytes, bitmapBytes(*b));
    std::memcpy(bits, b->data(), n);
    return n;
  }
  // The whole bitmap is packed first, so a short count may end in the middle of a row. A pixel
  // counts as white when the top bit of its red byte is set: 0x800000 gives 1, 0x7FFFFF gives 0.
  std::vector<BYTE> packed(bitmapBytes(*b), 0);
  LONG stride = monoRowBytes(b->width);
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x)
      if (b->row(y)[x] & 0x800000) packed[y * stride + x / 8] |= 0x80 >> (x % 8);
  LONG n = std::min<LONG>(bytes, static_cast<LONG>(packed.size()));
  std::memcpy(bits, packed.data(), n);
  return n;
}

// Needs data for the whole bitmap. A shorter buffer changes nothing and returns 0.
LONG SetBitmapBits(HBITMAP h, DWORD bytes, const void* bits) {
  Bitmap* b = LookupBitmap(h);
  if (!b || !bits || static_cast<LONG>(bytes) < bitmapBytes(*b)) return 0;
  if (b->bitsPixel == 1) unpackMono(*b, static_cast<const BYTE*>(bits));
  else
    for (size_t i = 0; i < b->count(); ++i) b->data()[i] = static_cast<const uint32_t*>(bits)[i] & 0xFFFFFF;
  return bitmapBytes(*b);
}

// Changes the height in place. It is limited to 32-bit bitmaps that own their pixels, are not
// stock and are not selected.
BOOL ResizeBitmapRows(HBITMAP h, int height) {
  Bitmap* b = LookupBitmap(h);
  if (!b || b->stock || b->selections || b->memory.pixels || b->bitsPixel != 32 || height <= 0 || height > kMaxSide)
    return FALSE;
  size_t count = static_cast<size_t>(b->width) * static_cast<size_t>(height);
  // Staying within the capacity keeps the vector from reallocating, so pointers from BitmapPixels
  // stay valid. With room for 5000 pixels and a width of 100, height 50 fits and 51 is refused.
  // Rows added by the resize start black.
  if (count > b->pixels.capacity()) return FALSE;
  b->pixels.resize(count);
  b->height = height;
  return TRUE;
}

// The pointer leads to the bitmap's own storage, with rows of width words and no padding. For a
// bad handle, width and height are left untouched.
uint32_t* BitmapPixels(HBITMAP h, int* width, int* height) {
  Bitmap* b = LookupBitmap(h);
  if (!b) return nullptr;
  if (width) *width = b->width;
  if (height) *height = b->height;
  return b->data();
}

bool WriteBitmapPng(HBITMAP h, const char* path) {
  Bitmap* b = LookupBitmap(h);
  if (!b || !path) return false;
  // Cairo's RGB24 pixels are our pixels: 0x00RRGGBB words.
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(b->data()),
                                                           CAIRO_FORMAT_RGB24, b->width, b->height, b->width * 4);
  // The surface only borrows the pixels, so destroying it leaves the bitmap intact. If creating it
  // failed, the write reports that error and the result is false.
  bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

namespace {

struct Resource {
  int width, height;
  std::vector<uint32_t> pixels;
};

std::mutex resourceLock;
// The map is allocated once and not destroyed, so it still works while other statics are torn down
// at exit. Callers hold resourceLock while they use it.
std::map<std::pair<HINSTANCE, std::string>, Resource>& resources() {
  static auto* r = new std::map<std::pair<HINSTANCE, std::string>, Resource>;
  return *r;
}

// A pointer value below 0x10000 is an integer id, not text, and must not be read as a string. Id
// 101 becomes "#101", so it finds the same entry as the text "#101".
std::string resourceName(LPCSTR name) {
  auto id = reinterpret_cast<uintptr_t>(name);
  if (id < 0x10000) return "#" + std::to_string(id);
  return name;
}

}  // namespace

// The pixels are copied, so the caller may free them afterwards. Registering the same module and
// name again replaces the entry.
bool RegisterBitmapResource(HINSTANCE module, LPCSTR name, int width, int height, const uint32_t* pixels) {
  if (!name || !pixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  std::lock_guard<std::mutex> lock(resourceLock);
  resources()[{module, resourceName(name)}] = {width, height, std::vector<uint32_t>(pixels, pixels + width * height)};
  return true;
}

// Each call makes a new bitmap from the stored pixels, so changing one does not affect the next.
// The lock is held until CreateBitmap has copied them, because r refers into the map.
HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name) {
  if (!name) return 0;
  std::lock_guard<std::mutex> lock(resourceLock);
  auto it = resources().find({module, resourceName(name)});
  if (it == resources().end()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  const Resource& r = it->second;
  return CreateBitmap(r.width, r.height, 1, 32, r.pixels.data());
}
