#include "grafon/plot/point_stamps.h"

PointStamps::PointStamps(HDC like, unsigned size, const unsigned char* mask, const unsigned char* selMask, ULONG back)
    : like_(like), size_(size), mask_(mask), selMask_(selMask), back_(back) {}

PointStamps::~PointStamps() {
  for (auto& m : made_) {
    if (m.second.old) SelectObject(m.second.dc, m.second.old);
    if (m.second.dc) DeleteDC(m.second.dc);
    if (m.second.bitmap) DeleteObject(m.second.bitmap);
  }
}

PointStamps::Made& PointStamps::MadeFor(ULONG colour, bool selected) {
  auto key = std::make_pair(colour, selected);
  auto found = made_.find(key);
  if (found != made_.end()) return found->second;
  Made m{CreateCompatibleDC(like_), CreateCompatibleBitmap(like_, size_, size_), 0};
  if (m.dc && m.bitmap) {
    m.old = SelectObject(m.dc, m.bitmap);
    const unsigned char* mask = selected ? selMask_ : mask_;
    for (unsigned row = 0; row < size_; ++row)
      for (unsigned col = 0; col < size_; ++col)
        SetPixel(m.dc, col, row, mask[row * size_ + col] ? (colour ^ back_) : 0);
  }
  return made_.emplace(key, m).first->second;
}

void PointStamps::Stamp(HDC dc, int x, int y, ULONG colour, bool selected) {
  Made& m = MadeFor(colour, selected);
  if (!m.dc || !m.bitmap) return;
  int c = static_cast<int>(size_ / 2);
  BitBlt(dc, x - c, y - c, size_, size_, m.dc, 0, 0, SRCINVERT);
}
