#pragma once
// Gadgets: the light items a gadget window lays out in a row or a column. A gadget belongs to at
// most one window and leaves it when it is deleted.
#include "platform/gdi/gdi.h"

#pragma GCC visibility push(default)

class TGadgetWindow;

class TGadget {
 public:
  explicit TGadget(int id = 0);
  virtual ~TGadget();
  TGadget(const TGadget&) = delete;
  TGadget& operator=(const TGadget&) = delete;

  int GetId() const { return id_; }
  // Relative to the gadget window's client area; empty until the window lays it out.
  const RECT& GetBounds() const { return bounds_; }
  void SetBounds(const RECT& bounds) { bounds_ = bounds; }
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  TGadgetWindow* GetGadgetWindow() const { return window_; }

  virtual void GetDesiredSize(SIZE& size);

 protected:
  bool enabled_ = true;

 private:
  friend class TGadgetWindow;
  int id_;
  RECT bounds_{0, 0, 0, 0};
  TGadgetWindow* window_ = nullptr;
};

// Empty space between gadgets: size pixels along the window's direction (6 when 0).
class TSeparatorGadget : public TGadget {
 public:
  explicit TSeparatorGadget(int size = 0);
  int GetSize() const { return size_; }
  void GetDesiredSize(SIZE& size) override;

 private:
  int size_;
};

#pragma GCC visibility pop
