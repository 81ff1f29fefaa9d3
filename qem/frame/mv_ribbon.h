#pragma once
// The host frame's tool bar, rebuilt from whatever ribbon description the active view supplies.
// A button sends 2100 + its index in the sorted description.
#include "platform/owl/gadget_window.h"
#include "qem/frame/data_accumulator.h"
#include "qem/frame/drop_zone.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "velmar/data/ref_class.h"
#include "qem/qem_api.h"

enum MvRibbonDir : int { MvRibbonHorizontal = 0, MvRibbonVertical = 1 };

constexpr int kRibbonFirstCommand = 2100;
// The target id of the zone that covers the whole ribbon.
constexpr ULONG kRibbonBarZoneId = 11;
constexpr UINT kRibbonStorePage = 10;

class QEM_API MvBaseRibbon : public TControlBar {
 public:
  MvBaseRibbon(TWindow* parent, TTileDirection direction, TFont* font, TModule* module);
  ~MvBaseRibbon() override;

  void SetInfo(RibbonGadgetInfoBuf* info);
  void ClearInfo();
  RibbonGadgetInfoBuf* GetInfo() const { return info_; }
  // The entry of a command id, or null for an id outside the current description.
  RibbonGadgetInfo* EntryOf(int id) const;
  ULONG GetDropClass() const { return dropClass_; }
  void SetDropClass(ULONG dropClass) { dropClass_ = dropClass; }
  DropZoneBuf* EnumDropZones(const RECT* origin);
  const char* GetClassName() override { return "MvRibbon"; }

 private:
  void NewStores();
  void AddGadget(RibbonGadgetInfo* entry, int id);

  RibbonGadgetInfoBuf* info_ = nullptr;
  ULONG dropClass_ = kRibbonDefaultDropClass;
  BtnGadgetAccumulator* buttons_ = nullptr;
  SepGadgetAccumulator* separators_ = nullptr;
};

class QEM_API MvRibbon : public RefClass {
 public:
  // The bar goes into the parent (a decorated frame takes it over, along the top or the left).
  MvRibbon(TWindow* parent, MvRibbonDir direction, TModule* module);

  void SetInfo(RibbonGadgetInfoBuf* info) { bar_->SetInfo(info); }
  void ClearInfo() { bar_->ClearInfo(); }
  RibbonGadgetInfoBuf* GetInfo() const { return bar_->GetInfo(); }
  RibbonGadgetInfo* GetInfo(int id) const { return bar_->EntryOf(id); }
  const char* GetVerb(int id) const;
  const char* GetHintText(int id) const;
  bool isButtonEnabled(int id) const;
  MvBaseRibbon* GetTControlBar() const { return bar_; }
  TFont* GetFont() const { return font_; }
  void SetDropClass(unsigned dropClass) { bar_->SetDropClass(dropClass); }
  unsigned GetDropClass() const { return bar_->GetDropClass(); }
  // A new list the caller owns.
  DropZoneBuf* EnumDropZones(const RECT* origin) { return bar_->EnumDropZones(origin); }

 private:
  TFont* font_;  // the bar's
  MvBaseRibbon* bar_;  // the frame's
};
