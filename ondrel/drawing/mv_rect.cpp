/*
 * Implements the rectangle's arithmetic, its byte archive, its transfer through global memory and
 * the search for border crossings. GenMakeHandle fills a global block with what Archive produces;
 * SetRectangle reads it back through Restore and frees it, so a handle serves for one transfer.
 * Intersect gathers candidate points in a small collector that drops duplicates, and succeeds only
 * when two remain.
 */
#include "ondrel/drawing/mv_rect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/kernel/global_memory.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/distributions.h"
#include "velmar/system/sys_layer.h"

namespace ondrel {

namespace {

// Shifting instead of copying memory fixes the byte order whatever the host's is; -2 is stored as
// FE FF FF FF.
void put32(unsigned char* at, LONG v) {
  auto u = static_cast<uint32_t>(v);
  for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(u >> (8 * b));
}

LONG get32(const unsigned char* at) {
  uint32_t u = 0;
  for (int b = 0; b < 4; ++b) u |= static_cast<uint32_t>(at[b]) << (8 * b);
  return static_cast<LONG>(u);
}

}  // namespace

MvRect::MvRect(const MvPoint& a, const MvPoint& b)
    : CRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)) {}

void MvRect::InflateRect(int n) { OffsetRect(n, n); }

void MvRect::DeflateRect(int n) {
  OffsetRect(-n, -n);
  // Each coordinate is clamped by itself, so the size can shrink: (1, 5, 10, 10) moved by 3 is
  // (-2, 2, 7, 7) and ends as (0, 2, 7, 7).
  SetRect(std::max(left, 0), std::max(top, 0), std::max(right, 0), std::max(bottom, 0));
}

void MvRect::Expand(int n) { SetRect(std::max(left - n, 0), std::max(top - n, 0), right + n, bottom + n); }

void MvRect::Contract(int n) {
  left += n;
  top += n;
  // left has already moved here, so too large an n gives an empty rectangle, not a flipped one:
  // (0, 0, 6, 6) by 5 ends as (5, 5, 5, 5).
  right = std::max(right - n, left);
  bottom = std::max(bottom - n, top);
}

// A rectangle with right < left has a negative width; the product is taken as unsigned.
ULONG MvRect::Area() const { return static_cast<ULONG>(Width()) * static_cast<ULONG>(Height()); }

void MvRect::Report(const char* text) const {
  char line[1100];
  if (text)
    std::snprintf(line, sizeof line, "%.1023s l:%i t:%i r:%i b:%i", text, left, top, right, bottom);
  else
    std::snprintf(line, sizeof line, "l:%i t:%i r:%i b:%i", left, top, right, bottom);
  err_PostMessage(line);
}

unsigned char* MvRect::Archive(ULONG& size) const {
  auto* block = new unsigned char[kArchiveBytes];
  put32(block, left);
  put32(block + 4, top);
  put32(block + 8, right);
  put32(block + 12, bottom);
  size = kArchiveBytes;
  return block;
}

const unsigned char* MvRect::Restore(const unsigned char* at) {
  SetRect(get32(at), get32(at + 4), get32(at + 8), get32(at + 12));
  return at + kArchiveBytes;
}

void MvRect::FreeArchive(unsigned char* block) { delete[] block; }

HGLOBAL MvRect::GenMakeHandle() const {
  void* memory = SysAllocate(kArchiveBytes);
  if (!memory) return 0;
  ULONG size;
  unsigned char* block = Archive(size);
  std::memcpy(memory, block, kArchiveBytes);
  FreeArchive(block);
  HGLOBAL handle = GlobalHandle(memory);
  GlobalUnlock(handle);
  return handle;
}

// The handle is a table id, never an address, so one that locks nothing is not read through.
MvRect& MvRect::SetRectangle(HGLOBAL handle) {
  auto* memory = static_cast<const unsigned char*>(GlobalLock(handle));
  if (!memory) return *this;
  // A block under 16 bytes leaves the rectangle unchanged, but it is still freed below.
  if (GlobalSize(handle) >= kArchiveBytes) Restore(memory);
  SysFree(const_cast<unsigned char*>(memory));
  return *this;
}

namespace {

// Tolerance in degrees around the axis directions, which are handled apart because the general
// case divides by the tangent and multiplies by it.
constexpr double kAngleBand = 1.1920928955078125e-7;

bool near(double angle, double at) { return angle >= at - kAngleBand && angle <= at + kAngleBand; }

struct Crossings {
  MvPoint points[4];
  int count = 0;
  void add(int x, int y) {
    // A line through a corner meets two edges at one point; counting it twice would spoil the test
    // for exactly two crossings.
    for (int i = 0; i < count; ++i)
      if (points[i].x == x && points[i].y == y) return;
    if (count < 4) points[count++] = MvPoint(x, y);
  }
  // A horizontal or vertical line meets two opposite edges, even of a rectangle without width.
  void set(const MvPoint& a, const MvPoint& b) {
    points[0] = a;
    points[1] = b;
    count = 2;
  }
};

}  // namespace

bool MvRect::Intersect(const MvPoint& p, float angle, MvPoint& first, MvPoint& second) const {
  Crossings c;
  double a = angle;
  if (near(a, 0.0) || near(a, 180.0)) {
    if (top <= p.y && p.y <= bottom) c.set(MvPoint(left, p.y), MvPoint(right, p.y));
  } else if (near(a, 90.0) || near(a, 270.0)) {
    if (left <= p.x && p.x <= right) c.set(MvPoint(p.x, top), MvPoint(p.x, bottom));
  } else {
    double t = std::tan(a * 3.14159265359 / 180.0);
    auto horizontal = [&](LONG y) {
      // Solves the line for x at a given edge height. Through (50, 50) at 60 degrees, the top edge
      // 0 gives 50 + Round(-28.87) = 21.
      LONG x = p.x + Round(static_cast<float>(y - p.y) / t);
      if (left <= x && x <= right) c.add(x, y);
    };
    auto vertical = [&](LONG x) {
      LONG y = p.y + Round((x - p.x) * t);
      if (top <= y && y <= bottom) c.add(x, y);
    };
    // This order decides which point is first. Through (5, 5) at 45 degrees in (0, 0, 10, 10), the
    // top gives (0, 0), the right gives (10, 10), and the other two edges only repeat them.
    horizontal(top);
    vertical(right);
    horizontal(bottom);
    vertical(left);
  }
  // A lone crossing is still handed out in first, although the answer is then false.
  first = c.points[0];
  second = c.points[1];
  return c.count == 2;
}

}  // namespace ondrel
