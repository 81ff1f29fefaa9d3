// Bitmaps travel between clients as PNG; Cairo's RGB24 is our 0x00RRGGBB word.
#include <cairo.h>

#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/user/x11/selection.h"

namespace platform::x11 {
namespace {

// Turns bitmaps into PNG bytes and back through Cairo image surfaces. To encode, rows are copied
// into a surface and Cairo hands the file to append piece by piece; to decode, Cairo pulls the
// bytes through take, with Reader holding the position, and the pixels are copied into a new
// bitmap.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct Reader {
  const std::string& bytes;
  size_t at = 0;
};

cairo_status_t take(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<Reader*>(closure);
  // at never passes the size, so the subtraction cannot wrap. With 10 bytes and at 8, a request
  // for 4 is an error and a cut-off PNG fails.
  if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes.data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string EncodePng(HBITMAP bitmap) {
  int width = 0, height = 0;
  const uint32_t* pixels = BitmapPixels(bitmap, &width, &height);
  if (!pixels || width <= 0 || height <= 0) return {};
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(s);
  unsigned char* rows = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  // Bitmap rows are packed at width words, while Cairo's stride may be wider, so rows go one by
  // one.
  for (int y = 0; y < height; ++y)
    std::memcpy(rows + static_cast<size_t>(y) * stride, pixels + static_cast<size_t>(y) * width,
                static_cast<size_t>(width) * 4);
  cairo_surface_mark_dirty(s);
  std::string out;
  // Pieces may have been appended before a failure, so they are dropped.
  if (cairo_surface_write_to_png_stream(s, append, &out) != CAIRO_STATUS_SUCCESS) out.clear();
  cairo_surface_destroy(s);
  return out;
}

// Transparent pixels come out as Cairo's premultiplied colour over black.
HBITMAP DecodePng(const std::string& bytes) {
  Reader r{bytes};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(take, &r);
  HBITMAP out = 0;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* rows = cairo_image_surface_get_data(s);
    out = width > 0 && height > 0 ? CreateBitmap(width, height, 1, 32, nullptr) : 0;
    int w = 0, h = 0;
    uint32_t* pixels = out ? BitmapPixels(out, &w, &h) : nullptr;
    for (int y = 0; pixels && y < height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(rows + static_cast<size_t>(y) * stride);
      // The mask clears the top byte: 0xFF102030 becomes 0x102030.
      for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = row[x] & 0xFFFFFF;
    }
  }
  // On failure Cairo returns an error surface, not null, so both paths destroy it.
  cairo_surface_destroy(s);
  return out;
}

}  // namespace platform::x11
