// The multi-curve server's blocks: a fresh server made through the library's class object is
// handed the input's run of plot records, Y data, colours, selections, zooms, events and commands,
// each block built to exactly the length its header declares, and draws into a memory DC after
// the steps that ask for it and once at the end. The server must take any of them without a fault.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/mcurve_blocks_format.h"
#include "interfaces/lendrow.h"
#include "platform/com/com.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/performance_counter.h"
#include "platform/kernel/process.h"
#include "platform/user/window.h"
#include "shared/n_vector_int.h"
#include "shared/view_data_tr.h"
#include "velmar/memory/heap_manager.h"

using namespace mcurve_blocks_format;

namespace {

// The host's side: the status line and the broadcast selections are taken and dropped.
class QuietApp final : public IMvApp {
 public:
  // The out pointer is nulled before the refusal, as COM asks, so a caller that ignores the result
  // holds no stray address.
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the object is a member of the static Host, and no Release may
  // delete it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SetAppAccess(AppAccess*) override { return S_OK; }
  HRESULT ShowStatusText(const char*) override { return S_OK; }
  INT CreateView(void*, void*) override { return 0; }
  HRESULT Broadcast(void*) override { return S_OK; }
};

// The input read forward; zero past its end.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // The position moves on by four even when fewer bytes are left, so it can pass the end: with 6
  // bytes and the position at 4 it becomes 8. That is why done and byte compare by order and not
  // by equality.
  uint32_t word() {
    uint32_t w = fuzz::WordAt(data_, size_, at_);
    at_ += 4;
    return w;
  }
  // Appends exactly n bytes, zeros once the input is spent, so a payload is never shorter than its
  // header declares.
  void bytes(std::vector<BYTE>& out, size_t n) {
    for (size_t k = 0; k < n; ++k) out.push_back(byte());
  }
  // A text up to its zero, which is consumed, cut to the longest a field holds.
  std::string text() {
    // A text longer than 255 characters is split, and what is left of it is read by the next field
    // or step.
    std::string t;
    while (!done() && t.size() < kMaxTextBytes) {
      char c = static_cast<char>(byte());
      if (!c) return t;
      t += c;
    }
    return t;
  }

 private:
  const uint8_t* data_;
  size_t size_, at_ = 0;
};

struct Block : std::vector<BYTE> {
  // Low byte first: 3 becomes the bytes 3, 0, 0, 0.
  void u32(uint32_t v) {
    for (int b = 0; b < 4; ++b) push_back(static_cast<BYTE>(v >> (8 * b)));
  }
  // The one added to the size copies the closing zero too.
  void text(const std::string& t) { insert(end(), t.c_str(), t.c_str() + t.size() + 1); }
};

IClassFactory* serverFactory() {
  // Loaded and asked once per process; later inputs reuse the class object, and only the servers
  // made from it are new.
  static IClassFactory* factory = [] {
    void* library = dlopen(LENDROW_FILE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    fuzz::Require(library != nullptr, "the server library loads");
    auto get = reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
    void* object = nullptr;
    fuzz::Require(get && get(CLSID_MCurveServer, IID_IClassFactory, &object) == S_OK, "the class object is had");
    return static_cast<IClassFactory*>(object);
  }();
  return factory;
}

LRESULT hostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }
void noSleep(DWORD) {}

struct Host {
  Host() {
    fuzz::ScratchFolder();
    WNDCLASS wc{0, hostProc, 0, 0, 0, "McurveFuzzHost"};
    RegisterClass(&wc);
    window = CreateWindowEx(0, "McurveFuzzHost", "", WS_VISIBLE, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0, 0, nullptr);
    dc = CreateCompatibleDC(0);
    // A new memory DC starts with a one-by-one bitmap, so this one must be selected before draws
    // have a canvas.
    SelectObject(dc, CreateCompatibleBitmap(dc, kCanvasWidth, kCanvasHeight));
    platform::SetSleepHook(noSleep);  // the strobe's delay between curves
  }
  HWND window = 0;
  HDC dc = 0;
  int64_t counter = 100000;
  QuietApp app;
};

Host& host() {
  static Host made;
  return made;
}

Block dcBlock() {
  Block b;
  b.u32(3);
  b.u32(static_cast<uint32_t>(host().dc));
  return b;
}

// Each draw at a later count, so the spacing drops none.
void draw(IMvViewServer* s, bool titled, const std::string& title) {
  // The count lives in the static Host and only rises, across inputs too: the first draw is at
  // 101000, the next at 102000.
  host().counter += 1000;
  platform::InjectPerformanceCounter(host().counter);
  Block dc = dcBlock();
  if (titled)
    s->DrawWithTitle(dc.data(), title.c_str());
  else
    s->Draw(dc.data());
}

// An identity map counted from one: for n of 3, the zero-based places 0, 1 and 2 hold 1, 2 and 3.
NVectorInt* countingMap(ULONG n) {
  auto* v = new NVectorInt(1, n);
  for (ULONG i = 0; i < n; ++i) v->Set(static_cast<int>(i + 1), i);
  return v;
}

ViewDataTR* shareRecord(IMvViewServer* s, Input& in, std::vector<std::pair<ViewDataTR*, ULONG>>& held) {
  ULONG curves = in.byte(), points = in.byte();
  auto* record = new ViewDataTR;
  // The target takes its own tag before the server sees the record, so the record does not depend
  // on the server's hold on it.
  held.emplace_back(record, record->Tag());
  record->NamesTypeXSet(1);
  record->NamesTypeYSet(2);
  record->OriginalDataMark();
  if (curves) record->TracesMapRowLineP_Share(countingMap(curves));
  if (points) record->TracesMapColLineP_Share(countingMap(points));
  s->ViewInfoShare(record);
  return record;
}

Block plotRecordBlock(Input& in) {
  Block b;
  for (int k = 0; k < 4; ++k) b.u32(in.word());
  for (int k = 0; k < 5; ++k) b.text(in.text());
  // A non-zero input word is replaced by the real window, so an input cannot put a handle of its
  // own in the block.
  b.u32(in.word() ? static_cast<uint32_t>(host().window) : 0);
  in.bytes(b, kSettingsBytes);
  // The input's own marker and zero, five bytes, are skipped whatever they hold, and the block
  // gets the correct ending instead.
  for (int k = 0; k < 5; ++k) in.byte();
  b.text("4321");
  return b;
}

Block yBlock(Input& in) {
  uint32_t columns = in.word() % (kMaxColumns + 1), rows = in.word();
  // With 512 columns at most 16384 / 512 = 32 rows remain, so the product never passes kMaxValues.
  // With no columns the row count may still be up to 16384, and no payload follows.
  rows = columns ? rows % (kMaxValues / columns + 1) : rows % (kMaxValues + 1);
  Block b;
  b.u32(columns);
  b.u32(rows);
  in.bytes(b, 4 * size_t(columns) * rows);
  return b;
}

Block colourBlock(Input& in) {
  uint32_t slots = in.word() % (kMaxColours + 1);
  Block b;
  b.u32(slots);
  for (int k = 0; k < 4; ++k) b.u32(in.word());
  in.bytes(b, 4 * size_t(slots));
  return b;
}

Block assignmentBlock(Input& in) {
  uint32_t count = in.word() % (kMaxAssigned + 1);
  Block b;
  b.u32(count);
  in.bytes(b, 4 * size_t(count));
  return b;
}

void select(IMvViewServer* s, Input& in) {
  static const char* const names[] = {"Variable", "Sample", ""};
  uint8_t which = in.byte();
  if (which > 2) {
    s->SetSelectionBitmap("Variable", nullptr);
    return;
  }
  Block b;
  b.u32(in.word());
  uint32_t bits = in.word() % (kMaxBits + 1);
  b.u32(bits);
  // Bits round up to whole bytes: 9 bits take 2. The base word above is passed on uncut.
  in.bytes(b, (size_t(bits) + 7) / 8);
  s->SetSelectionBitmap(names[which], b.data());
}

void event(IMvViewServer* s, Input& in) {
  Block b;
  in.bytes(b, kEventBlockSize);
  s->Process(b.data());
  // A pending block is the caller's to free once it is taken.
  if (BYTE* pending = s->GetPending()) i_free(pending);
}

void command(IMvViewServer* s, Input& in) {
  static const UINT commands[] = {kCmdRangeSelectTool, kCmdSelectTool, kCmdBlanking, kCmdZoomTool, kCmdInfoTool,
                                  kCmdStrobe};
  uint8_t k = in.byte();
  // Bytes from 6 up become identifiers directly, 6 giving 32774, so the server is also asked for
  // numbers that need not be commands it knows.
  UINT id = k < 6 ? commands[k] : 32768u + k;
  s->IsEnabled(id);
  // Executed whatever IsEnabled answered, so a command reported as disabled reaches the server
  // too.
  s->Execute(id);
}

void readBack(IMvViewServer* s) {
  BYTE corners[kZoomCornersSize] = {};
  s->GetAxisLimits(corners);
  BYTE rect[kPlotRectBlockSize] = {};
  s->GetPlotRect(rect);
  if (const char* other = s->GetOtherSelectionStr()) (void)std::strlen(other);
}

void step(IMvViewServer* s, Input& in, std::vector<std::pair<ViewDataTR*, ULONG>>& held) {
  // The remainder makes every byte a step: 14 wraps round to kShare. Only kInfoText is left to the
  // default branch.
  switch (in.byte() % kStepCount) {
    case kShare: shareRecord(s, in, held); break;
    // The block is a temporary that lives until the end of this statement, so the server can read
    // its bytes only during the call.
    case kPlotRecord: s->SetViewSpecs(plotRecordBlock(in).data()); break;
    case kUpdatePlotRecord: s->UpdateViewSpecs(plotRecordBlock(in).data()); break;
    case kYData: s->SetYData(0, yBlock(in).data(), 0, 0); break;
    case kColours: s->SetColorSequence(colourBlock(in).data()); break;
    case kAssign: s->AssignColors(assignmentBlock(in).data()); break;
    case kSelection: select(s, in); break;
    case kEvent: event(s, in); break;
    case kZoom: {
      Block b;
      in.bytes(b, kZoomCornersSize);
      s->PushZoom(b.data());
      break;
    }
    case kCommand: command(s, in); break;
    case kSize: {
      s->SetDisplaySize(static_cast<ViewSize>(in.byte()));
      INT sides[4];
      for (INT& side : sides) side = static_cast<INT>(in.word());
      s->SetClientRect(sides[0], sides[1], sides[2], sides[3]);
      break;
    }
    case kDraw: {
      bool titled = in.byte() & 1;
      draw(s, titled, titled ? in.text() : std::string());
      break;
    }
    case kInfo: {
      INT curve = static_cast<INT>(in.word()), position = static_cast<INT>(in.word());
      s->ShowInfoInOptionPlot(dcBlock().data(), curve, position);
      break;
    }
    default: s->SetInfoBoxText(in.text().c_str()); break;
  }
  readBack(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Host& h = host();
  fuzz::ErrorScope errors;
  IMvViewServer* s = nullptr;
  fuzz::Require(serverFactory()->CreateInstance(nullptr, IID_IMvViewServer, reinterpret_cast<void**>(&s)) == S_OK,
                "a server is made");
  s->SetApplication(&h.app);
  std::vector<std::pair<ViewDataTR*, ULONG>> held;
  Input in(data, size);
  while (!in.done()) step(s, in, held);
  // An empty input runs no step and still gets this draw, on a server that was given nothing but
  // its application.
  draw(s, false, "");
  // The server goes before the tags are given back, so the records it was handed stay alive for as
  // long as it does.
  s->Release();
  for (auto& [record, tag] : held) record->UnTag(tag);
  return 0;
}
