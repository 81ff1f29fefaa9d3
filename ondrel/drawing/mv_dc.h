#pragma once
// The second framework's device context: the framework DC with a kind, an optional software clip
// rectangle with its own line clipping, and an 8-byte archive (kind, then the DC handle, 32-bit
// little-endian each) through which a DC crosses into a view server of the same process.
#include "ondrel/drawing/mv_rect.h"
#include "platform/mfc/dc.h"

namespace ondrel {

class MvWnd;
class MvPen;
class MvBrush;
class MvFont;
class MvBitmap;
class MvRgn;

// Carried and archived; no drawing tells the kinds apart.
enum DC_Type : ULONG {
  DC_WITH_TITLE = 1,  // a plot drawn with its title (printing and preview)
  DC_DEFAULT = 3,
};

class ONDREL_API MvDC : public CDC {
 public:
  static constexpr ULONG kArchiveBytes = 8;

  // No handle yet; a DC made later through CreateCompatibleDC belongs to the wrapper.
  explicit MvDC(DC_Type kind);
  MvDC();
  // The wrappers below adopt a handle somebody else owns and only let go of it at the end; the
  // clip rectangle is never copied.
  MvDC(const MvDC& other);
  MvDC(CDC& dc, DC_Type kind);
  // The client-area DC of the window (GetDC), given back with ReleaseDC when the wrapper goes.
  MvDC(MvWnd* window, DC_Type kind);
  // A DC handle when isDC, otherwise a window handle whose client-area DC is taken as above.
  MvDC(HANDLE handle, bool isDC, DC_Type kind);
  ~MvDC() override;
  MvDC& operator=(const MvDC&) = delete;

  static ULONG GetArchiveSize() { return kArchiveBytes; }
  // Into buffer, or into a new block of the private heap when it is null; answers the bytes.
  unsigned char* Archive(unsigned char* buffer) const;
  // Takes the kind and adopts the handle; answers the position after the 8 bytes.
  const unsigned char* Restore(const unsigned char* position);
  static void FreeArchive(unsigned char* buffer);

  void SetType(DC_Type kind) { kind_ = kind; }
  DC_Type GetType() const { return kind_; }
  bool IsAttached() const { return attached_; }

  void SetClipRectangle(const MvRect& clip);
  void ClearClipRectangle();
  bool IsClipping() const { return clipping_; }
  const MvRect& GetClipRectangle() const { return clip_; }

  // With the clip on, a point counts as inside only strictly within the clip rectangle, and a
  // move to an outside point leaves the pen where it is and answers (0, 0).
  MvPoint MoveTo(int x, int y);
  MvPoint MoveTo(const MvPoint& p) { return MoveTo(p.x, p.y); }
  void MoveToPOINT(POINT p) { MoveTo(p.x, p.y); }
  // With the clip on, draws only the part inside the clip rectangle less one pixel on each
  // side; false when nothing was drawn.
  bool LineTo(int x, int y);
  bool LineTo(const MvPoint& p) { return LineTo(p.x, p.y); }
  bool LineToPOINT(POINT p) { return LineTo(p.x, p.y); }
  // The clip rectangle does not apply.
  void PolyLine(const POINT* points, int count);
  // With the selected brush, only over the clip rectangle while the clip is on.
  void FillRect(const MvRect& r);
  // With the given brush; the clip rectangle does not apply.
  void FillRect(const MvRect* r, MvBrush* brush);
  // The four sides through the wrapper's own moves and lines, so the clip applies.
  void Outline(const MvRect& r);

  BOOL TextOutA(int x, int y, LPCSTR text, int length) override;
  int TextOutA(int x, int y, LPCSTR text);
  void TextOutA(const MvPoint& p, const char* text);
  CSize GetTextExtent(const char* text) const;
  using CDC::GetTextExtent;

  using CDC::SelectObject;
  CFont* SelectObject(MvFont* font);
  CPen* SelectObject(MvPen* pen);
  CBrush* SelectObject(MvBrush* brush);
  CBitmap* SelectObject(MvBitmap* bitmap);
  int SelectObject(MvRgn* region);

  // A new wrapper, which the caller relinquishes, of the window the DC draws into; null for a
  // DC of no window.
  MvWnd* GetWindow() const;

 private:
  void adopt(HDC hdc);
  void takeWindowDC(HWND hwnd);
  void letGo();
  bool inside(int x, int y) const;
  bool clippedLine(int x, int y, bool qInside);

  bool attached_ = false;
  DC_Type kind_;
  bool clipping_ = false;
  MvRect clip_;
  bool outside_ = false;
  MvPoint current_;
  // Set when the wrapper took the DC with GetDC: it goes back with ReleaseDC, not just detached,
  // or every such wrapper (one per drag move) would leak a window DC.
  bool fromGetDC_ = false;
  HWND window_ = 0;
};

}  // namespace ondrel
