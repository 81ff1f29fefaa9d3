// The pixel stores of bitmaps let go of, kept for the next bitmaps of about their size.
#include <mutex>

#include "platform/gdi/gdi_object.h"

namespace gdi {
namespace {

// Small stores come cheaply from the allocator; a few large ones are worth keeping.
constexpr size_t kSmallest = 16 * 1024;          // pixels
constexpr size_t kMostKept = 6;
constexpr size_t kMostPixelsKept = 8u << 20;      // 32 MB in all

struct Pool {
  std::mutex lock;
  std::vector<std::vector<uint32_t>> stores;
  size_t pixels = 0;
};

Pool& pool() {
  static Pool* p = new Pool;  // lives on past static destruction, as bitmaps may
  return *p;
}

}  // namespace

std::vector<uint32_t> TakePixels(size_t count) {
  std::vector<uint32_t> taken;
  if (count >= kSmallest) {
    Pool& p = pool();
    std::lock_guard<std::mutex> hold(p.lock);
    // The smallest store that holds count without wasting more than its size again.
    size_t best = p.stores.size();
    for (size_t i = 0; i < p.stores.size(); ++i) {
      size_t room = p.stores[i].capacity();
      if (room >= count && room <= 2 * count && (best == p.stores.size() || room < p.stores[best].capacity()))
        best = i;
    }
    if (best < p.stores.size()) {
      taken = std::move(p.stores[best]);
      p.stores.erase(p.stores.begin() + static_cast<std::ptrdiff_t>(best));
      p.pixels -= taken.capacity();
    }
  }
  // Value-initialised, which comes to one memset rather than a store a pixel.
  taken.clear();
  taken.resize(count);
  return taken;
}

void GivePixelsBack(std::vector<uint32_t>&& pixels) {
  std::vector<uint32_t> store = std::move(pixels);
  if (store.capacity() < kSmallest || store.capacity() > kMostPixelsKept) return;
  Pool& p = pool();
  std::lock_guard<std::mutex> hold(p.lock);
  // The oldest go first to make room.
  while (!p.stores.empty() && (p.stores.size() >= kMostKept || p.pixels + store.capacity() > kMostPixelsKept)) {
    p.pixels -= p.stores.front().capacity();
    p.stores.erase(p.stores.begin());
  }
  p.pixels += store.capacity();
  p.stores.push_back(std::move(store));
}

}  // namespace gdi
