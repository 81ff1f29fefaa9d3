#pragma once
// A host of the multi-curve server for the drawing and event tests: the server made by class id,
// every block built here byte by byte from the interface's layouts, a view-settings record of the
// host's own, a headless window for the text metrics, a 400 x 300 memory DC and an application
// interface that counts and records what it is told.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/lendrow.h"
#include "platform/com/com.h"
#include "platform/kernel/performance_counter.h"
#include "platform/kernel/process.h"
#include "platform/user/window.h"
#include "shared/n_mark.h"
#include "shared/view_data_tr.h"
#include "testing/canvas.h"
#include "shared/n_vector_int.h"

namespace lendrow_test {

constexpr COLORREF kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
constexpr COLORREF kExterior = 0x808080, kInterior = 0xFFFFFF, kSelectedRange = 0xFFFF00;
constexpr COLORREF kExcluded = 0xFF00FF, kTitle = 0x000080, kBorder = 0x000000;
constexpr ULONG kStrobeDelay = 7;
constexpr float kMissing = 1e38f;

class CountingApp final : public IMvApp {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    ++releases;
    return --refs;
  }
  HRESULT SetAppAccess(AppAccess*) override { return S_OK; }
  HRESULT ShowStatusText(const char* text) override {
    statusTexts.push_back(text ? text : "(null)");
    return S_OK;
  }
  INT CreateView(void*, void*) override { return 0; }
  HRESULT Broadcast(void* block) override {
    broadcasts.push_back(block);
    return S_OK;
  }

  ULONG refs = 1, releases = 0;
  std::vector<std::string> statusTexts;
  std::vector<void*> broadcasts;
};

struct Bytes : std::vector<BYTE> {
  void u32(uint32_t v) {
    for (int b = 0; b < 4; ++b) push_back(static_cast<BYTE>(v >> (8 * b)));
  }
  void i16(int16_t v) { push_back(static_cast<BYTE>(v)), push_back(static_cast<BYTE>(static_cast<uint16_t>(v) >> 8)); }
  void f32(float v) {
    uint32_t w;
    std::memcpy(&w, &v, 4);
    u32(w);
  }
  void text(const char* t) { insert(end(), t, t + std::strlen(t) + 1); }
  void raw(const void* p, size_t n) { insert(end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n); }
};

inline LOGFONTA cellFont() {
  LOGFONTA lf{};
  lf.lfHeight = 16;
  lf.lfWidth = 8;
  std::strncpy(lf.lfFaceName, kFixedTestFace, LF_FACESIZE - 1);
  return lf;
}

// The plot record's archive: rectangle, title and four texts, window, the 368-byte settings, "4321".
inline Bytes specsBlock(HWND window, const char* title, float xLower, float xUpper) {
  Bytes b;
  for (int32_t side : {0, 0, 400, 300}) b.u32(static_cast<uint32_t>(side));
  b.text(title);
  for (const char* t : {"Sample", "Response", "Upper Line", "Lower Line"}) b.text(t);
  b.u32(static_cast<uint32_t>(window));
  b.i16(0);
  b.i16(-1);
  b.f32(xUpper);
  b.f32(xLower);
  b.u32(kStrobeDelay);
  b.u32(0);
  for (COLORREF c : {kBorder, kExterior, kTitle, COLORREF{0}, COLORREF{0}, kInterior, COLORREF{0xC0C0C0},
                     COLORREF{0x00FFFF}, COLORREF{0}, kSelectedRange, kExcluded, COLORREF{0xFFFFFF}})
    b.u32(c);
  LOGFONTA lf = cellFont();
  static_assert(sizeof(LOGFONTA) == 60, "the record's font layout");
  for (int k = 0; k < 5; ++k) b.raw(&lf, sizeof lf);
  b.text("4321");
  return b;
}

// Columns of values, column-major floats after the column and row counts.
inline Bytes matrixBlock(const std::vector<std::vector<float>>& columns) {
  Bytes b;
  b.u32(static_cast<uint32_t>(columns.size()));
  b.u32(static_cast<uint32_t>(columns[0].size()));
  for (const auto& c : columns)
    for (float v : c) b.f32(v);
  return b;
}

inline Bytes colourBlock(const std::vector<COLORREF>& colours) {
  Bytes b;
  for (uint32_t w : {static_cast<uint32_t>(colours.size()), 0u, 1u, static_cast<uint32_t>(colours.size()), 0u}) b.u32(w);
  for (COLORREF c : colours) b.u32(c);
  return b;
}

inline Bytes assignmentBlock(const std::vector<uint32_t>& colourOfCurve) {
  Bytes b;
  b.u32(static_cast<uint32_t>(colourOfCurve.size()));
  for (uint32_t k : colourOfCurve) b.u32(k);
  return b;
}

// The bitmap archive: base, bit count, bits from the high bit of each byte.
inline Bytes bitmapBlock(uint32_t bits, const std::vector<uint32_t>& on) {
  Bytes b;
  b.u32(1);
  b.u32(bits);
  std::vector<BYTE> store((bits + 7) / 8, 0);
  for (uint32_t i : on) store[(i - 1) / 8] |= static_cast<BYTE>(0x80 >> ((i - 1) % 8));
  b.insert(b.end(), store.begin(), store.end());
  return b;
}

inline Bytes eventBlock(uint32_t message, int x, int y, uint32_t keys = 0) {
  Bytes b;
  b.u32(static_cast<uint32_t>(x));
  b.u32(static_cast<uint32_t>(y));
  b.u32(keys);
  b.u32(message);
  return b;
}

inline NVectorInt* intMap(const std::vector<int>& entries) {
  auto* v = new NVectorInt(1, static_cast<ULONG>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) v->Set(entries[i], static_cast<ULONG>(i));
  return v;
}

inline int& erases() {
  static int count = 0;
  return count;
}
inline LRESULT hostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ERASEBKGND) ++erases();
  return DefWindowProc(h, m, w, l);
}

inline std::vector<DWORD>& sleeps() {
  static std::vector<DWORD> recorded;
  return recorded;
}
inline void recordSleep(DWORD ms) { sleeps().push_back(ms); }

struct Limits {
  double x0, x1, y0, y1;
};

class McurveHost : public ::testing::Test {
 public:
  void SetUp() override {
    WNDCLASS wc{0, hostProc, 0, 0, 0, "McurveHostClass"};
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "McurveHostClass", "", WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
    platform::InjectPerformanceCounter(counter);
    platform::SetSleepHook(recordSleep);
    sleeps().clear();
  }
  void TearDown() override {
    for (IMvViewServer* s : servers) s->Release();
    for (size_t k = 0; k < records.size(); ++k) records[k]->UnTag(tags[k]);
    platform::SetSleepHook(nullptr);
    platform::ClearInjectedCounter();
    DestroyWindow(hwnd);
  }

  // A server showing the columns as curves 1..n over positions 1..points, colours red, green
  // and blue in turn, the host's record naming samples along X and variables as curves.
  IMvViewServer* make(const std::vector<std::vector<float>>& columns, ViewSize size = kViewSizeFull) {
    IMvViewServer* s = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_MCurveServer, nullptr, CLSCTX_INPROC_SERVER, IID_IMvViewServer,
                               reinterpret_cast<void**>(&s)),
              S_OK);
    if (!s) return nullptr;
    servers.push_back(s);
    auto* record = new ViewDataTR;
    tags.push_back(record->Tag());
    records.push_back(record);
    record->NamesTypeXSet(1);
    record->NamesTypeYSet(2);
    record->OriginalDataMark();  // the values are the data's own, 1e38 where one is missing
    std::vector<int> curves, points;
    for (size_t c = 0; c < columns.size(); ++c) curves.push_back(static_cast<int>(c + 1));
    for (size_t r = 0; r < columns[0].size(); ++r) points.push_back(static_cast<int>(r + 1));
    record->TracesMapRowLineP_Share(intMap(curves));
    record->TracesMapColLineP_Share(intMap(points));
    if (exclude) {
      auto* marks = new NMark(1, 1, static_cast<ULONG>(columns[0].size()));
      marks->Set(1, exclude - 1);
      record->VertexExclBitmapLineP_Set(marks);
    }
    s->SetApplication(&app);
    s->ViewInfoShare(record);
    Bytes y = matrixBlock(columns);
    s->SetYData(0, y.data(), 0, 0);
    Bytes colours = colourBlock({kRed, kGreen, kBlue});
    s->SetColorSequence(colours.data());
    std::vector<uint32_t> assigned;
    for (size_t c = 0; c < columns.size(); ++c) assigned.push_back(static_cast<uint32_t>(c % 3));
    Bytes assignments = assignmentBlock(assigned);
    s->AssignColors(assignments.data());
    Bytes specs = specsBlock(hwnd, "T", 1, static_cast<float>(columns[0].size()));
    s->SetViewSpecs(specs.data());
    s->SetDisplaySize(size);
    return s;
  }

  Bytes dcBlock() const {
    Bytes b;
    b.u32(3);
    b.u32(static_cast<uint32_t>(canvas.hdc()));
    return b;
  }
  // Each draw at a later count, so none is dropped unless a test means it to be.
  void draw(IMvViewServer* s) {
    counter += 1000;
    platform::InjectPerformanceCounter(counter);
    Bytes dc = dcBlock();
    s->Draw(dc.data());
  }

  static RECT plotRect(IMvViewServer* s) {
    BYTE block[kPlotRectBlockSize];
    s->GetPlotRect(block);
    int32_t sides[4];
    std::memcpy(sides, block, sizeof sides);
    return RECT{sides[0], sides[1], sides[2], sides[3]};
  }
  static Limits limits(IMvViewServer* s) {
    BYTE block[kZoomCornersSize] = {};
    s->GetAxisLimits(block);
    double v[6];
    std::memcpy(v, block, sizeof v);
    return Limits{v[0], v[3], v[1], v[4]};
  }
  // Where the axes put position i and value v.
  static int xPixel(IMvViewServer* s, double i) {
    RECT p = plotRect(s);
    Limits l = limits(s);
    return p.left + static_cast<int>(std::lround((i - l.x0) * (p.right - p.left) / (l.x1 - l.x0)));
  }
  static int yPixel(IMvViewServer* s, double v) {
    RECT p = plotRect(s);
    Limits l = limits(s);
    return p.bottom + static_cast<int>(std::lround((v - l.y0) * (p.top + 1 - p.bottom) / (l.y1 - l.y0)));
  }
  // True when every pixel of the row from x0 to x1 - 1 has the colour.
  bool rowIs(int y, int x0, int x1, COLORREF c) const {
    for (int x = x0; x < x1; ++x)
      if (canvas.at(x, y) != c) return false;
    return true;
  }
  bool rowHas(int y, int x0, int x1, COLORREF c) const {
    for (int x = x0; x < x1; ++x)
      if (canvas.at(x, y) == c) return true;
    return false;
  }

  int64_t counter = 100000;
  ULONG exclude = 0;  // a position the host's record excludes, 0 for none
  HWND hwnd = 0;
  testkit::Canvas canvas{400, 300, 0x123456};
  CountingApp app;
  std::vector<IMvViewServer*> servers;
  std::vector<ViewDataTR*> records;
  std::vector<ULONG> tags;
};

}  // namespace lendrow_test
