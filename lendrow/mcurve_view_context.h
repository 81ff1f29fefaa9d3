#pragma once
// The multi-curve server's view context: the matrix view context with the library's tool
// cursors, the point read-out on the host's status line, finished drags turned into selections
// (handed to the host) or zooms, and the per-curve vertex arrays the drawing code walks.
#include <vector>

#include "ondrel/views/matrix_view_context.h"

namespace lendrow {

enum VertexCode : ULONG { VC_NONE = 0, VC_MOVE = 1, VC_LINE = 2, VC_POINT = 3 };

// One curve's plot vertices, 1 to count (slot 0 unused).
struct VertexArray {
  ULONG count = 0;
  COLORREF colour = 0;
  std::vector<POINT> points;
  std::vector<ULONG> codes;
};

// The library's cursor resources.
enum CursorResource : ULONG { kCursorRange = 130, kCursorSelect = 132, kCursorZoom = 134, kCursorInfo = 135,
                              kCursorRangeLimit = 136 };
// Registered with the library's cursor pictures on first use; the same cursor every time.
HCURSOR LoadLibraryCursor(ULONG resource);

class MCurveViewContext : public ondrel::MatrixViewContext {
 public:
  MCurveViewContext();
  ~MCurveViewContext() override;

  void Select(ondrel::MvDrag* drag) override;
  void ShowPointInfo(const ondrel::MvPoint& point) override;

  // Builds curve c's array into the one given (made when null, which also drops the code cache)
  // and answers it; the caller frees it with FreeVertexArray.
  VertexArray* BuildVertexArray(VertexArray* array, ULONG curve);
  static void FreeVertexArray(VertexArray* array) { delete array; }
  bool VertexHasValue(ULONG vertex, ULONG curve) const;

  // The stored other-selection text is the base's.
  using ondrel::ViewContext::GetOtherSelectionStr;

 private:
  void selectCurve(ondrel::MvDrag* drag);
  void selectRange(ondrel::MvDrag* drag);
  // Hands the block (name, NUL, bitmap archive) to the host and keeps it as pending code 1.
  void handOver(const char* name, DataBitmap* bitmap);
  bool curveHasMissing(ULONG curve) const;

  std::vector<ULONG> codeCache_;  // empty until first built
  bool lastHadMissing_ = false;
};

}  // namespace lendrow
