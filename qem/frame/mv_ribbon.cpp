/*
 * Turns a ribbon description into gadgets on a control bar and maps command ids back to
 * description entries. SetInfo replaces the gadget stores, sorts the new description and inserts a
 * gadget for each non-null entry, with the id taken from its index. EntryOf reverses that sum, so
 * the description must not be reordered while its gadgets stand. MvRibbon wraps the bar and places
 * it in its parent window.
 */
#include "qem/frame/mv_ribbon.h"

#include "platform/owl/decorated_frame.h"
#include "qem/frame/mv_button_gadget.h"

MvBaseRibbon::MvBaseRibbon(TWindow* parent, TTileDirection direction, TFont* font, TModule* module)
    : TControlBar(parent, direction, font, module) {
  NewStores();
}

MvBaseRibbon::~MvBaseRibbon() {
  delete buttons_;
  delete separators_;
  if (info_) info_->Release();
}

void MvBaseRibbon::NewStores() {
  delete buttons_;
  delete separators_;
  buttons_ = new BtnGadgetAccumulator(kRibbonStorePage);
  separators_ = new SepGadgetAccumulator(kRibbonStorePage);
}

void MvBaseRibbon::AddGadget(RibbonGadgetInfo* entry, int id) {
  TGadget* gadget = nullptr;
  if (entry->isButton()) {
    auto* button = new MvButtonGadget(entry->GetInstance(), entry->GetBitmapName(), id, entry->GetEnabled(),
                                      entry->GetRepeat());
    buttons_->Append(button);
    gadget = button->GetTGadget();
  } else {
    auto* separator = new TSeparatorGadget(entry->GetSeparatorWidth());
    separators_->Append(separator);
    gadget = separator;
  }
  Insert(*gadget);
  entry->SetGadget(gadget);
}

void MvBaseRibbon::SetInfo(RibbonGadgetInfoBuf* info) {
  NewStores();
  // Taking the new reference before dropping the old one keeps the buffer alive when the same
  // buffer is set again.
  if (info) info->AddRef();
  if (info_) info_->Release();
  info_ = info;
  if (info_) {
    // Sorting comes first because ids are sorted positions. Separators use up an index too: a
    // button that follows one button and one separator gets 2102.
    info_->Sort();
    for (UINT i = 0; i < info_->Size(); ++i)
      if (RibbonGadgetInfo* entry = info_->Get(i)) AddGadget(entry, kRibbonFirstCommand + static_cast<int>(i));
  }
  LayoutSession();
  Invalidate(true);
}

void MvBaseRibbon::ClearInfo() {
  if (info_) info_->Release();
  info_ = nullptr;
}

RibbonGadgetInfo* MvBaseRibbon::EntryOf(int id) const {
  if (!info_) return nullptr;
  // An id below 2100 wraps to a huge index, so one comparison rejects both ends: 2103 gives 3,
  // 2099 gives 4294967295.
  unsigned index = static_cast<unsigned>(id - kRibbonFirstCommand);
  return index < info_->Size() ? info_->Get(index) : nullptr;
}

DropZoneBuf* MvBaseRibbon::EnumDropZones(const RECT* origin) {
  RECT bar{0, 0, 0, 0};
  if (GetHandle()) GetWindowRect(GetHandle(), &bar);
  // With the bar at left 100 and an origin at left 40, bar.left becomes 60, and a button from 10
  // to 34 in the bar gets a zone from 70 to 94.
  if (origin) bar = RECT{bar.left - origin->left, bar.top - origin->top, bar.right - origin->left,
                         bar.bottom - origin->top};
  auto* zones = new DropZoneBuf;
  for (UINT i = 0; info_ && i < info_->Size(); ++i) {
    RibbonGadgetInfo* entry = info_->Get(i);
    // A button that shares the bar's nonzero class is already covered by the bar's own zone.
    if (!entry || !entry->isButton() || entry->GetDropClass() == dropClass_) continue;
    int id = kRibbonFirstCommand + static_cast<int>(i);
    TGadget* gadget = GadgetWithId(id);
    if (!gadget) continue;
    RECT r = gadget->GetBounds();
    r = RECT{r.left + bar.left, r.top + bar.top, r.right + bar.left, r.bottom + bar.top};
    zones->Add(new DropZone(DropID{entry->GetDropClass(), GetHandle(), static_cast<ULONG>(id)}, r));
  }
  // The bar's zone goes last: a registry that lets the first matching zone decide must meet the
  // buttons before the area enclosing them. A drop class of 0 leaves the bar without a zone.
  if (dropClass_) zones->Add(new DropZone(DropID{dropClass_, GetHandle(), kRibbonBarZoneId}, bar));
  return zones;
}

MvRibbon::MvRibbon(TWindow* parent, MvRibbonDir direction, TModule* module)
    : font_(new TGadgetWindowFont(10, false, false)),
      bar_(new MvBaseRibbon(parent,
                            direction == MvRibbonHorizontal ? TGadgetWindow::Horizontal : TGadgetWindow::Vertical,
                            font_, module)) {
  // Outside a decorated frame, the bar is created here only if the parent already has a window.
  if (auto* frame = dynamic_cast<TDecoratedFrame*>(parent))
    frame->Insert(*bar_, direction == MvRibbonHorizontal ? TDecoratedFrame::Top : TDecoratedFrame::Left);
  else if (parent && parent->GetHandle())
    bar_->Create();
}

const char* MvRibbon::GetVerb(int id) const {
  RibbonGadgetInfo* entry = bar_->EntryOf(id);
  return entry ? entry->GetVerb() : nullptr;
}

const char* MvRibbon::GetHintText(int id) const {
  RibbonGadgetInfo* entry = bar_->EntryOf(id);
  return entry ? entry->GetHintText() : nullptr;
}

bool MvRibbon::isButtonEnabled(int id) const {
  RibbonGadgetInfo* entry = bar_->EntryOf(id);
  return entry && entry->GetEnabled() != 0;
}
