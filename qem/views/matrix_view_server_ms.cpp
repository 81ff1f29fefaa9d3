/*
 * Drives a drawing component through calls that pass byte blocks. Pointer, key and scroll events
 * become four-number records, which Process packs and sends; the component's answer code then
 * makes ProcessResult fetch a pending block, such as a selection made in the plot. In the other
 * direction selections, colours and the info box number are archived, sent and freed again.
 * SelChange reacts to broadcasts and recognises data changes by the ids that UpdateIds has stored,
 * so those must be set first. The rectangle is kept from SetSize on, but goes to the component
 * only once the view is ready.
 */
#include "qem/views/matrix_view_server_ms.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "grafon/drawing/mv_dc.h"
#include "grafon/windows/mv_event.h"
#include "interfaces/lendrow.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_plot.h"
#include "qem/prefs/pref_functions.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/vector.h"
#include "shared/n_vector_int.h"

namespace {

// Referencing the new value before releasing the old one makes it harmless to store the same
// object again. A null value just empties the slot.
template <class T>
void hold(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

bool named(MvName* name, const char* text) { return name && name->Text() && std::strcmp(name->Text(), text) == 0; }

bool sameName(MvName* a, MvName* b) { return a && b && a->Text() && b->Text() && std::strcmp(a->Text(), b->Text()) == 0; }

MvDC* dcOf(ViewVerbInfo* info) { return info ? info->GetMvDC() : nullptr; }

void invalidate(MvDC* dc, const RECT& r, bool erase) {
  if (dc && dc->GetHWND()) InvalidateRect(dc->GetHWND(), &r, erase ? TRUE : FALSE);
}

// Selection names the component sends are short; a longer run without its end is refused.
constexpr size_t kMaxSelectionName = 1024;

}  // namespace

MatrixViewServerMS::MatrixViewServerMS(MvPlot* plot) : ViewServerMS(plot) {}

MatrixViewServerMS::~MatrixViewServerMS() {
  // The cast gives the template a pointer type to deduce; a bare nullptr would not compile.
  hold(infoBoxId_, static_cast<MvName*>(nullptr));
  hold(invalidateId_, static_cast<InvID*>(nullptr));
}

bool MatrixViewServerMS::ShowsOriginalData() const {
  ViewInfo* view = ViewInfoRef();
  return view && view->OriginalData();
}

// Without view information the answer is false, so columns count as the curves.
bool MatrixViewServerMS::RowsAreCurves() const {
  ViewInfo* view = ViewInfoRef();
  return view && view->DisplayOrientLineP() == 1;
}

// Both edges belong to the rectangle, hence the + 1: left 0 and right 148 make 149 pixels and size
// 2, right 149 makes 150 and allows size 3. The 64-bit arithmetic keeps extreme coordinates from
// overflowing, and an inverted rectangle falls into size 1.
ULONG MatrixViewServerMS::DisplaySizeFor(int left, int top, int right, int bottom) {
  long long width = static_cast<long long>(right) - left + 1, height = static_cast<long long>(bottom) - top + 1;
  if (width < 20 || height < 20) return 1;
  if (width < 150 || height < 150) return 2;
  return 3;
}

int MatrixViewServerMS::SetSize(int left, int top, int right, int bottom, int invalidateIt) {
  rect_[0] = left, rect_[1] = top, rect_[2] = right, rect_[3] = bottom;
  // Set even while the view is not ready, so that a later UpdateClientRect has a rectangle to
  // send.
  rectSet_ = true;
  MvPlot* plot = GetVSPlot();
  if (plot) plot->SetRect(_IRC{left, top, right, bottom});
  if (ready_) {
    UpdateClientRect();
    if (invalidateIt && plot) plot->InvalidateARect(_IRC{left, top, right, bottom});
  }
  return 1;
}

void MatrixViewServerMS::UpdateClientRect() {
  if (!rectSet_ || !ready_ || !component_) return;
  component_->SetClientRect(rect_[0], rect_[1], rect_[2], rect_[3]);
  // A size fixed by Expand wins over the one worked out from the rectangle.
  ULONG size = displaySize_ ? displaySize_ : DisplaySizeFor(rect_[0], rect_[1], rect_[2], rect_[3]);
  component_->SetDisplaySize(static_cast<ViewSize>(size));
}

// Only stores the size; the component gets it with the next UpdateClientRect.
void MatrixViewServerMS::Expand(MvDC*) { displaySize_ = kViewSizeFull; }

void MatrixViewServerMS::Shrink(MvDC*) {}

// Events.

bool MatrixViewServerMS::PointerRecord(const MvPointerEvent& e, MvEventRecord& out) {
  // Windows message numbers looked up by event kind, so their order must follow the pointer kinds.
  // A kind of 8 or more is still sent, with message 0.
  static const int32_t kMessages[] = {513, 514, 515, 516, 517, 518, 512, 32};
  // Refusing the record makes PointerEvt answer 0, so this double-click never reaches the
  // component.
  if (e.kind == kPointerLeftDouble && (e.keyFlags & 4)) return false;
  int32_t message = e.kind < 8 ? kMessages[e.kind] : 0;
  out = MvEventRecord{static_cast<int32_t>(e.x), static_cast<int32_t>(e.y), static_cast<int32_t>(e.keyFlags), message};
  return true;
}

bool MatrixViewServerMS::TextRecord(const MvTextEvent& e, MvEventRecord& out) {
  // Kind 3 (system key down) and kinds above 5 have no message for the component.
  static const int32_t kMessages[] = {256, 257, 258, 0, 261, 262};
  // The kind is checked against 5 before it indexes the table; swapping the tests would read past
  // its end.
  if (e.key == 17 || e.kind > 5 || kMessages[e.kind] == 0) return false;
  // The slots mean something else than for a pointer event: repeat count, key flags and key take
  // the places of x, y and key flags.
  out = MvEventRecord{static_cast<int32_t>(e.repeatCount), static_cast<int32_t>(e.keyFlags),
                      static_cast<int32_t>(e.key), kMessages[e.kind]};
  return true;
}

bool MatrixViewServerMS::ScrollRecord(const MvScrollEvent& e, MvEventRecord& out) {
  // Codes 5 (thumb track) and above 8 are not scroll actions the component knows.
  if (e.scrollCode == 5 || e.scrollCode > 8) return false;
  out = MvEventRecord{static_cast<int32_t>(e.thumbPosition), 0, static_cast<int32_t>(e.scrollCode),
                      e.horizontal ? 276 : 277};
  return true;
}

// Writes the four numbers low byte first whatever the machine's own order: message 513, which is
// 0x0201, puts 1 in byte 12 and 2 in byte 13. The block size must be at least 16. Callers have to
// check the component beforehand, and the answer is 1 once the event has been sent, whatever came
// of it.
int MatrixViewServerMS::Process(const MvEventRecord& record) {
  auto* block = static_cast<BYTE*>(i_malloc(kEventBlockSize, 0));
  if (!block) return 0;
  const int32_t words[4] = {record.a, record.b, record.c, record.message};
  for (int k = 0; k < 4; ++k) {
    uint32_t w = static_cast<uint32_t>(words[k]);
    for (int j = 0; j < 4; ++j) block[k * 4 + j] = static_cast<BYTE>(w >> (8 * j));
  }
  UINT code = component_->Process(block);
  i_free(block);
  ProcessResult(code);
  return 1;
}

int MatrixViewServerMS::PointerEvt(MvPointerEvent& event) {
  MvEventRecord record;
  if (!ready_ || !component_ || !PointerRecord(event, record)) return 0;
  return Process(record);
}

int MatrixViewServerMS::TextEvt(MvTextEvent& event) {
  MvEventRecord record;
  if (!component_ || !TextRecord(event, record)) return 0;
  return Process(record);
}

int MatrixViewServerMS::ScrollEvt(MvScrollEvent& event) {
  MvEventRecord record;
  if (!ready_ || !component_ || !ScrollRecord(event, record)) return 0;
  return Process(record);
}

int MatrixViewServerMS::ProcessResult(UINT code) {
  if (code == kPendingNone || !component_) return 0;
  // Fetched for every code but none and freed below even when the code makes no use of it, so
  // TakeSelection only reads the block and must not keep it.
  BYTE* block = component_->GetPending();
  int taken = 0;
  if (code == kPendingSelection) taken = TakeSelection(block);
  else if ((code == 2 || code == 3) && GetVSPlot()) GetVSPlot()->Invalidate();
  if (block) i_free(block);
  return taken;
}

// The block holds the selection's name, NUL-ended, then an archived bitmap whose header gives
// its length.
int MatrixViewServerMS::TakeSelection(const BYTE* block) {
  if (!block) return 0;
  const char* text = reinterpret_cast<const char*>(block);
  size_t length = strnlen(text, kMaxSelectionName);
  // A count equal to the limit means that no NUL was found within it.
  if (length == kMaxSelectionName) return 0;
  const BYTE* archive = block + length + 1;
  uint32_t bits = 0;
  // The bit count is stored low byte first at bytes 4 to 7 of the archive. For the name "Sample"
  // the archive starts at byte 7 of the block, so the count is at bytes 11 to 14. A count of 10
  // adds 2 bytes to the header size.
  for (int j = 0; j < 4; ++j) bits |= uint32_t(archive[4 + j]) << (8 * j);
  BoundedReader in(archive, kDataBitmapArchiveHeaderBytes + (size_t(bits) + 7) / 8);
  auto* selection = new DataBitmap;
  // Keeps the bitmap alive while it is restored, stored and broadcast; the Release at the end
  // matches it on every path.
  selection->AddRef();
  int answer = 0;
  if (selection->Restore(in)) {
    std::string name(text, length);
    char title[64];
    if (name == "Variable") {
      std::snprintf(title, sizeof title, "in BroadcastSelection VAR_SEL");
      selection->LogNMark(title);
    } else if (name == "Sample") {
      std::snprintf(title, sizeof title, "in BroadcastSelection SMP_SEL");
      selection->LogNMark(title);
    } else {
      // Such a selection is reported but still stored and broadcast under its name.
      err_PostMessage("in BroadcastSelection but not sample or variable");
    }
    // Only a variable selection is fitted to the workspace's variable count. If that fails,
    // nothing is stored or broadcast.
    bool kept = name != "Variable" || selection->Resize(qemGetNumVariables(), false);
    if (kept) {
      // Stored before the broadcast, because listeners such as SelChange look the selection up by
      // the name in the packet.
      qemSSMUnmarshalledSelSet(name.c_str(), selection);
      BroadcastPacket packet;
      packet.SetText(name.c_str());
      qemCSMBroadcast("SelChange", &packet);
      answer = 1;
    }
  }
  selection->Release();
  return answer;
}

// Selections and colours.

bool MatrixViewServerMS::SendSelection(const char* name, DataType* selection) {
  ULONG size = 0;
  unsigned char* archive = selection ? selection->Archive(size) : nullptr;
  bool sent = false;
  // A null selection is still sent, as a null archive under its name; only a missing or empty name
  // stops the call.
  if (name && *name) {
    component_->SetSelectionBitmap(name, archive);
    sent = true;
  }
  if (archive) i_free(archive);
  return sent;
}

void MatrixViewServerMS::SendSelections(bool invalidateIt) {
  ViewInfo* view = ViewInfoRef();
  if (!view || !component_) return;
  // The names of the curves belong to the Y side when rows are curves and to the X side otherwise;
  // the points take the other side.
  ULONG curves = RowsAreCurves() ? view->NamesTypeY() : view->NamesTypeX();
  ULONG points = RowsAreCurves() ? view->NamesTypeX() : view->NamesTypeY();
  for (ULONG type : {curves, points}) {
    const char* name = nullptr;
    DataType* selection = nullptr;
    if (type == LNT_Own) {
      // The view's own items have no fixed selection name, so the component is asked for it. A
      // null name leaves the selection null and sends nothing.
      name = component_->GetOtherSelectionStr();
      selection = name ? qemSELGet(GetHEXCLUDE(), name, GetSampleMap()) : nullptr;
    } else if (type == LNT_Samples) {
      name = "Sample";
      selection = qemSSMUnmarshalledSel(name);
    } else if (type == LNT_Variables) {
      name = "Variable";
      selection = qemSSMUnmarshalledSel(name);
    } else {
      continue;
    }
    if (SendSelection(name, selection) && invalidateIt && GetVSPlot()) GetVSPlot()->Invalidate();
    // A marshalled copy is ours to drop; a stored selection is held by its set.
    if (selection) selection->Shake();
  }
}

// Gives each curve a colour index from 0 to a - 1. With a = 5 and no classes, curve 7 gets 6 % 5 =
// 1. Class 3 gets 2 and class 7 wraps to 1; class 0 becomes 5 and gets 4, and class -2 becomes 3
// and gets 2. Curves beyond the end of the classes are coloured by position.
void MatrixViewServerMS::CurveColorIndices(const std::vector<float>* classes, ULONG n, ULONG a, uint32_t* out) {
  for (ULONG i = 1; i <= n; ++i) {
    // An empty colour sequence would otherwise mean a division by zero.
    if (a == 0) {
      out[i - 1] = 0;
      continue;
    }
    if (!classes || i > classes->size()) {
      out[i - 1] = (i - 1) % a;
      continue;
    }
    float value = (*classes)[i - 1];
    // Values this large do not fit a 64-bit integer, so they count as class 0, which takes the
    // last colour.
    long long b = value >= 1e37f ? 0 : static_cast<long long>(value);
    if (b < 1) b = static_cast<long long>(a) - ((-b) % static_cast<long long>(a));
    out[i - 1] = static_cast<uint32_t>((b - 1) % static_cast<long long>(a));
  }
}

void MatrixViewServerMS::SendColors(ColorBuffer* sequence) {
  if (!component_ || !sequence) return;
  ULONG size = 0;
  unsigned char* archive = sequence->ArchiveMS(size);
  component_->SetColorSequence(archive);
  if (archive) i_free(archive);
  ULONG a = sequence->GetTotal();
  ViewInfo* view = ViewInfoRef();
  NVectorInt* map = view ? view->TracesMap_ForTraces_Ref() : nullptr;
  ULONG n = map ? map->NumElements() : 0;
  std::vector<float> classes;
  // Classes belong to samples, so they colour the curves only when the Y names are samples.
  bool byClass = view && view->NamesTypeY() == LNT_Samples;
  if (Vector* data = byClass ? qemGenClassData(0, nullptr) : nullptr) {
    for (ULONG k = 1; k <= data->Size(); ++k) classes.push_back(data->Get(k));
    data->Shake();
  }
  // The count goes first and one index per curve follows: three curves, eight colours and no
  // classes give 3, 0, 1, 2. Without a traces map the block is a single 0.
  std::vector<uint32_t> block(n + 1);
  block[0] = n;
  CurveColorIndices(byClass && !classes.empty() ? &classes : nullptr, n, a, block.data() + 1);
  component_->AssignColors(reinterpret_cast<const BYTE*>(block.data()));
  component_->Reserved19(1);
}

void MatrixViewServerMS::SendInfoBoxNumber() {
  if (!infoBoxId_ || !component_) return;
  char text[16];
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(qemSSMGetBestI(infoBoxId_->Text())));
  component_->SetInfoBoxText(text);
}

void MatrixViewServerMS::UpdateIds() {
  hold(invalidateId_, GetInvalidateID(SEL_SAMPLES));
  hold(infoBoxId_, GetInfoBoxID());
  SendInfoBoxNumber();
}

// A name found among the stored ids means that data changed, and the whole stored rectangle is
// redrawn. Any other name is looked up as a selection, and only the plot area is redrawn. The
// answer is 0 only when the broadcast carries no name.
int MatrixViewServerMS::SelChange(ViewVerbInfo* info) {
  BroadcastPacket* packet = info ? info->GetBroadcast() : nullptr;
  MvName* name = packet ? packet->GetText() : nullptr;
  if (!name || !name->Text()) return 0;
  MvDC* dc = dcOf(info);
  RECT stored{rect_[0], rect_[1], rect_[2], rect_[3]};
  if (invalidateId_ && invalidateId_->GetNames() && invalidateId_->FindID(name)) {
    if (named(name, "ClassVarActivated")) {
      // A new class variable changes colours alone, so the data is neither invalidated nor sent
      // again.
      SendColors(qemCSGet());
    } else {
      // Comes before the info box number and the Y data, so that both are sent after the old data
      // has been invalidated.
      qemDSMInvalidateData(invalidateId_->GetHandle());
      if (sameName(infoBoxId_, name)) SendInfoBoxNumber();
      SendYData();
      if (named(name, "IndependentData")) {
        AttachWindow(info);
        if (rectSet_) invalidate(dc, stored, false);
      }
    }
    invalidate(dc, stored, true);
    return 1;
  }
  DataBitmap* selection = dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel(name->Text()));
  if (!selection || !component_) return 1;
  ULONG size = 0;
  unsigned char* archive = selection->Archive(size);
  if (*name->Text() && archive) component_->SetSelectionBitmap(name->Text(), archive);
  if (archive) i_free(archive);
  if (dc) {
    // Starts at zero so that the rectangle is empty if the component writes nothing into it.
    int32_t plotRect[4] = {0, 0, 0, 0};
    component_->GetPlotRect(reinterpret_cast<BYTE*>(plotRect));
    invalidate(dc, RECT{plotRect[0], plotRect[1], plotRect[2], plotRect[3]}, true);
  }
  return 1;
}
