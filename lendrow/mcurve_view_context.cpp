/*
 * Holds the view's reactions to finished drags, its tool cursors and the vertex arrays that the
 * drawing code consumes. Select sends a drag on by its type; curve and range drags become a
 * selection bitmap, which handOver packs with its name, broadcasts to the application and keeps as
 * the pending block. BuildVertexArray is called once for each curve drawn and reuses both the
 * array and a cache of drawing codes, so its calls within one drawing pass depend on each other.
 */
#include "lendrow/mcurve_view_context.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "interfaces/tolvex.h"
#include "ondrel/drags/mv_drag.h"
#include "platform/kernel/module.h"
#include "platform/user/cursor.h"
#include "velmar/memory/heap_manager.h"

namespace lendrow {
namespace {

// The module the library's resources are registered under: the library's own file.
HINSTANCE libraryModule() {
  // Looked up once and then kept. The address of this very function leads to the file that
  // contains it; if no module is known for that file, the process's main module serves.
  static const HINSTANCE module = [] {
    Dl_info info{};
    HINSTANCE found = 0;
    if (dladdr(reinterpret_cast<void*>(&libraryModule), &info) && info.dli_fname) found = GetModuleHandle(info.dli_fname);
    return found ? found : GetModuleHandle(nullptr);
  }();
  return module;
}

// The masks have 32 rows of 4 bytes with the leftmost pixel in the highest bit: x = 10, y = 2 is
// byte 2 * 4 + 1 = 9, mask 0x20. Clearing the AND bit and setting the XOR bit makes the pixel
// white. Points outside are ignored.
void ink(CursorImage& image, int x, int y) {
  if (x < 0 || y < 0 || x > 31 || y > 31) return;
  image.andMask[y * 4 + x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
  image.xorMask[y * 4 + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
}

// A small cross at the hot spot and a mark of the tool beside it, so each tool looks its own.
CursorImage sketch(ULONG resource) {
  CursorImage image{};
  // AND bits of one with XOR bits of zero leave the screen showing through wherever nothing is
  // inked.
  std::memset(image.andMask, 0xFF, sizeof image.andMask);
  for (int d = -5; d <= 5; ++d) ink(image, 15 + d, 15), ink(image, 15, 15 + d);
  for (int d = 0; d < 8; ++d) {
    switch (resource) {
      case kCursorZoom: ink(image, 20 + d, 20), ink(image, 20 + d, 27), ink(image, 20, 20 + d), ink(image, 27, 20 + d); break;
      case kCursorSelect: ink(image, 20 + d, 20 + d); break;
      case kCursorInfo: ink(image, 24, 20 + d); break;
      case kCursorRange: ink(image, 21, 20 + d), ink(image, 27, 20 + d); break;
      default: ink(image, 20 + d, 24), ink(image, 24, 20 + d); break;
    }
  }
  image.hotSpot = POINT{15, 15};
  return image;
}

}  // namespace

HCURSOR LoadLibraryCursor(ULONG resource) {
  char name[16];
  std::snprintf(name, sizeof name, "#%u", static_cast<unsigned>(resource));
  HINSTANCE module = libraryModule();
  // A cursor already registered under this name wins; the sketch is registered only when there is
  // none, so later calls find it here.
  if (HCURSOR there = LoadCursor(module, name)) return there;
  RegisterCursorResource(module, name, sketch(resource));
  return LoadCursor(module, name);
}

MCurveViewContext::MCurveViewContext() {
  ondrel::ToolCursors c;
  c.select = LoadLibraryCursor(kCursorSelect);
  c.arrow = LoadCursor(0, IDC_ARROW);
  c.zoom = LoadLibraryCursor(kCursorZoom);
  c.info = LoadLibraryCursor(kCursorInfo);
  c.range = LoadLibraryCursor(kCursorRange);
  c.rangeLimit = LoadLibraryCursor(kCursorRangeLimit);
  SetToolCursors(c);
}

MCurveViewContext::~MCurveViewContext() {}

void MCurveViewContext::Select(ondrel::MvDrag* drag) {
  switch (drag->GetDragType()) {
    case ondrel::DT_RANGE:
    case ondrel::DT_RANGE_LIMIT: selectRange(drag); break;
    case ondrel::DT_SELECT: selectCurve(drag); break;
    case ondrel::DT_ZOOM: Zoom(drag); break;
    default: break;
  }
}

void MCurveViewContext::ShowPointInfo(const ondrel::MvPoint& point) {
  char text[128] = "";
  if (IsPointInRect(point, plotRect_) && yAxis_ && yAxis_->IsScaled()) {
    float y = static_cast<float>(yAxis_->UnscaleCoord(point.y));
    double x = GetXIndexFromPixel(point, false);
    std::snprintf(text, sizeof text, "x = %.4f y = %f", x, static_cast<double>(y));
  }
  // Outside the plot, or without a scaled y axis, the text is still empty and clears the previous
  // reading.
  if (app_) app_->ShowStatusText(text);
}

void MCurveViewContext::selectCurve(ondrel::MvDrag* drag) {
  ULONG curve = 0;
  // An ignored click also resets the pending code, whereas a drag that yields no bitmap leaves it
  // as it was.
  if (CanIgnoreClick(drag, curve)) {
    pendingCode_ = 0;
    return;
  }
  DataBitmap* bitmap = BuildSelectionBM(drag, curve);
  if (!bitmap) return;
  bitmap->IncRef();
  IncorporateModifiers(bitmap, drag);
  handOver(GetSelectID(GetVerticalAxisType()), bitmap);
  bitmap->Release();
}

void MCurveViewContext::selectRange(ondrel::MvDrag* drag) {
  DataBitmap* bitmap = BuildRangeSelectionBM(drag);
  if (!bitmap) return;
  bitmap->IncRef();
  IncorporateRangeModifiers(bitmap, drag);
  handOver(GetSelectID(GetHorizontalAxisType()), bitmap);
  bitmap->Release();
}

// Packs the name with its terminator, then the archive, into one block: the name ABC and an
// archive of 20 bytes take 24. A null name becomes a lone terminator. If archiving or allocation
// fails, the earlier pending block and code stay in place.
void MCurveViewContext::handOver(const char* name, DataBitmap* bitmap) {
  if (!name) name = "";
  ULONG size = 0;
  unsigned char* archive = bitmap->Archive(size);
  if (!archive) return;
  size_t length = std::strlen(name) + 1;
  auto* block = static_cast<unsigned char*>(i_malloc(static_cast<ULONG>(length + size), 0));
  if (block) {
    std::memcpy(block, name, length);
    std::memcpy(block + length, archive, size);
  }
  bitmap->FreeArchive(archive);
  if (!block) return;
  // The host reads the block it is given but never keeps or frees it: it stays the pending one.
  if (app_) app_->Broadcast(block);
  // The old block is freed only once the new one is complete and broadcast. Without an application
  // the new block still becomes the pending one.
  if (pendingBlock_) i_free(pendingBlock_);
  pendingBlock_ = block;
  pendingCode_ = 1;
}

bool MCurveViewContext::VertexHasValue(ULONG vertex, ULONG curve) const {
  return GetVertexPoint(curve, vertex).y != kMissingPixel;
}

// Curves count from 1 in the map, and only an entry of exactly 1 marks missing values. No map, or
// a curve beyond it, means none.
bool MCurveViewContext::curveHasMissing(ULONG curve) const {
  Vector* map = viewData_ ? viewData_->GetMissingValMap() : nullptr;
  return map && curve >= 1 && curve <= map->Size() && map->Get(curve) == 1;
}

// Fills the array for one curve, creating it when given null. Index 0 is unused, hence n + 1
// entries. The caller must pass null again once the number of vertices or their x values change,
// because a reused array keeps its size and x.
VertexArray* MCurveViewContext::BuildVertexArray(VertexArray* array, ULONG curve) {
  ULONG n = GetMaxNumPlotVertices();
  bool fresh = array == nullptr;
  if (fresh) {
    array = new VertexArray;
    array->count = n;
    array->points.assign(n + 1, POINT{0, 0});
    array->codes.assign(n + 1, VC_NONE);
    codeCache_.clear();
    lastHadMissing_ = false;
  }
  bool missing = curveHasMissing(curve);
  // y of every vertex in one pass; a vertex without value keeps its old y.
  bool previous = true;
  // Curves without missing values all have the same codes, a point and then lines, so these are
  // worked out once and cached.
  bool computeCodes = fresh || missing || codeCache_.empty();
  for (ULONG i = 1; i <= n; ++i) {
    ondrel::MvPoint p = GetVertexPoint(curve, i);
    bool has = p.y != kMissingPixel;
    if (fresh) array->points[i].x = p.x;
    if (has) array->points[i].y = p.y;
    // A vertex with a value starts a new piece at the beginning or after a gap, and otherwise
    // continues the line. Value, value, gap, value, value gives point, line, move, point, line.
    if (computeCodes) array->codes[i] = !has ? VC_MOVE : (i == 1 || !previous) ? VC_POINT : VC_LINE;
    previous = has;
  }
  if (computeCodes) {
    if (codeCache_.empty() && !missing) codeCache_ = array->codes;
  } else if (lastHadMissing_) {
    // The previous curve had gaps and left its own codes in the array, so the cached ones are
    // copied back.
    array->codes = codeCache_;
  }
  lastHadMissing_ = missing;
  return array;
}

}  // namespace lendrow
