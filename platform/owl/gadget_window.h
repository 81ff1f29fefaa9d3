#pragma once
// A window that lays its gadgets out in a row or a column, and the tool bar made of one.
#include <vector>

#include "platform/owl/font.h"
#include "platform/owl/gadget.h"
#include "platform/owl/module.h"
#include "platform/owl/window.h"

#pragma GCC visibility push(default)

class TGadgetWindow : public TWindow {
 public:
  enum TTileDirection { Horizontal, Vertical };
  enum TPlacement { Before, After };

  // Takes the font over (a gadget-window font when null).
  TGadgetWindow(TWindow* parent, TTileDirection direction, TFont* font, TModule* module);
  // Deletes the gadgets still inside, then the font.
  ~TGadgetWindow() override;

  // Without a sibling, After appends and Before puts the gadget first.
  void Insert(TGadget& gadget, TPlacement placement = After, TGadget* sibling = nullptr);
  TGadget* Remove(TGadget& gadget);
  // Places every gadget at its desired size, one after the other, inside a margin.
  void LayoutSession();

  TGadget* GadgetWithId(int id) const;
  TGadget* FirstGadget() const { return gadgets_.empty() ? nullptr : gadgets_.front(); }
  int GadgetCount() const { return static_cast<int>(gadgets_.size()); }
  TGadget* GadgetAt(int index) const;
  TTileDirection GetDirection() const { return direction_; }
  TFont& GetFont() const { return *font_; }
  TModule* GetModule() const { return module_; }
  // When the hints of the gadgets are shown: 0 on a press, 1 when the pointer enters a gadget,
  // 2 on entering with the tooltip texts.
  void SetHintMode(int mode) { hintMode_ = mode; }
  int GetHintMode() const { return hintMode_; }
  // The gadget whose bounds hold the point (client coordinates), or null.
  TGadget* GadgetFromPoint(POINT point) const;
  // The pointer: entering a gadget shows its hint in the frame's message bar (hint modes 1 and
  // 2); an enabled button pressed and released over it posts its command to the parent.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  static constexpr int kMargin = 2;

 private:
  void ShowHint(TGadget* gadget);
  int hintMode_ = 0;
  TGadget* entered_ = nullptr;
  TGadget* pressed_ = nullptr;
  std::vector<TGadget*> gadgets_;
  TTileDirection direction_;
  TFont* font_;
  TModule* module_;
};

class TControlBar : public TGadgetWindow {
 public:
  explicit TControlBar(TWindow* parent = nullptr, TTileDirection direction = Horizontal, TFont* font = nullptr,
                       TModule* module = nullptr)
      : TGadgetWindow(parent, direction, font, module) {}
  const char* GetClassName() override { return "FrameworkControlBar"; }
};

#pragma GCC visibility pop
