/*
 * Builds one workspace and window for the whole process, then a new small table with a grid over
 * it on each request, and carries text between that grid and the clipboard. The grid needs the
 * workspace, so asking for a grid builds it first. Table contents are read back through the grid's
 * own copy, which uses the same selection and clipboard as a paste. A caller therefore picks the
 * target and fills the clipboard after taking such a text, not before.
 */
#include "fuzz/table_paste_support.h"

#include <cstring>

#include "fuzz/fuzz_support.h"
#include "interfaces/lang.h"
#include "platform/com/class_factory.h"
#include "platform/com/com.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/window.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/library/mv_lang.h"
#include "qem/workspace/broadcast.h"
#include "qem/tests/table_core.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/list.h"
#include "velmar/numerics/matrix.h"

namespace fuzz {

namespace {

// Every box the paste shows has a text, whatever its number.
class Texts final : public ILanguageServer {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_ILanguageServer) return E_NOINTERFACE;
    *object = static_cast<ILanguageServer*>(this);
    return S_OK;
  }
  // The counts are fixed because the object is static: a caller that acts on zero never sees it,
  // and nothing tries to delete it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  const char* GetStr(ULONG) override { return "text"; }
};

IUnknown* makeTexts() {
  static Texts texts;
  return &texts;
}

LRESULT plainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

HWND buildWorkspace() {
  ScratchFolder();
  // Static because the registration outlives this call and keeps pointing at the factory.
  static platform::ClassFactory factory(makeTexts);
  DWORD cookie = 0;
  CoRegisterClassObject(CLSID_LanguageServer, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  qemSetAppFString(APP_SOLVARINE);
  LibraryState& s = qemLibraryState();
  s.lang = new MvLang;
  s.lang->AddRef();
  s.hub = new CentralBroadcastFacility;
  s.hub->AddRef();
  qemtest::WireTableCore(s);
  WNDCLASS wc{0, plainProc, 0, 0, 0, "PasteTarget"};
  RegisterClass(&wc);
  return CreateWindowEx(0, "PasteTarget", "", WS_VISIBLE, 0, 0, 640, 400, 0, 0, 0, nullptr);
}

void putBlock(UINT format, const std::string& bytes) {
  // The extra byte holds the closing zero, so even empty text makes a valid block.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
  char* p = static_cast<char*>(GlobalLock(h));
  std::memcpy(p, bytes.data(), bytes.size());
  p[bytes.size()] = 0;
  GlobalUnlock(h);
  // Once the clipboard accepts the handle the system owns it; it is freed here only when refused.
  if (!SetClipboardData(format, h)) GlobalFree(h);
}

}  // namespace

HWND PasteWindow() {
  static HWND window = buildWorkspace();
  return window;
}

std::unique_ptr<DataTable> FreshPasteGrid() {
  PasteWindow();
  DataInfo* info = new DataInfo(2, 1, 1, 4);
  info->AddRef();
  // The main matrix is fetched after this broadcast, which announces the new table's layout.
  qemCBFBroadcast(BCV_DATA_CREATED, info);
  info->Release();
  Matrix* m = qemGetMainDataMatrix();
  // Columns and rows count from 1. Rows stay below 10, so no two cells match, and eighths are
  // exact in a float: column 2, row 3 holds 23 / 8 = 2.875.
  for (ULONG c = 1; c <= m->GetCols(); ++c)
    for (ULONG r = 1; r <= m->GetRows(); ++r) m->Set(c, r, static_cast<float>(10 * c + r) / 8);
  auto grid = std::make_unique<DataTable>(0, 0, 640, 400, nullptr, HINSTANCE(0), nullptr);
  grid->SetData(nullptr, nullptr, nullptr, LNT_Variables, LNT_Samples, nullptr, nullptr, true, false);
  return grid;
}

void SelectPasteTarget(DataTable& grid, uint8_t choice) {
  static const TableRange kBlocks[] = {{2, 2, 2, 2, 3}, {1, 1, 2, 2, 3}, {2, 0, 2, 0, 3}};
  grid.ClearSelection(nullptr, false);
  switch (choice % kPasteTargets) {
    case 0: grid.SelectColumnHeader(nullptr, 2); return;
    case 1: grid.SelectRowHeader(nullptr, 3); return;
    case 2: grid.SelectAll(nullptr); return;
    default:
      // Remainders 3 to 5 index the blocks from 0: choice 10 leaves 4 and takes the second one.
      // The callback restores the type, since a void pointer can't be deleted properly.
      grid.Ranges()->Add(new TableRange(kBlocks[choice % kPasteTargets - 3]),
                         [](void* p) { delete static_cast<TableRange*>(p); });
  }
}

std::string ClipboardBlock(UINT format) {
  std::string out;
  if (!OpenClipboard(0)) return out;
  if (HANDLE h = GetClipboardData(format)) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    // The block's size bounds the search, so a block without a zero byte is not read past its end.
    out.assign(p, strnlen(p, GlobalSize(h)));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

void PutClipboard(HWND owner, const std::string* desc, const std::string& text) {
  if (!OpenClipboard(owner)) return;
  // Drops the earlier formats too, so a description from a previous call can't accompany text put
  // here without one.
  EmptyClipboard();
  putBlock(CF_TEXT, text);
  if (desc) putBlock(CF_DSPTEXT, *desc);
  CloseClipboard();
}

// Leaves the whole table selected and its text on the clipboard, so a paste straight afterwards
// puts the table over itself.
std::string WholeTableText(DataTable& grid, MvDC& dc) {
  grid.ClearSelection(nullptr, false);
  grid.SelectAll(nullptr);
  grid.Copy(dc);
  return ClipboardBlock(CF_TEXT);
}

}  // namespace fuzz
