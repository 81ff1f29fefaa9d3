#pragma once
// The ribbon's buttons: a counted handle over a framework button whose glyph comes from the
// module that supplied the button, not from the ribbon's own.
#include "platform/owl/button_gadget.h"
#include "velmar/data/ref_class.h"
#include "qem/qem_api.h"

class QEM_API MvBaseButtonGadget : public TButtonGadget, public RefClass {
 public:
  MvBaseButtonGadget(HINSTANCE module, const char* bitmapName, int id, TType type, bool enabled, TState state,
                     bool repeat);
  HINSTANCE GetInstance() const { return module_; }

 protected:
  TDib* GetGlyphDib() override;

 private:
  HINSTANCE module_;
};

class QEM_API MvButtonGadget : public RefClass {
 public:
  MvButtonGadget(HINSTANCE module, const char* bitmapName, int id, int enabled, int repeat);
  // The framework button goes too, and leaves its gadget window.
  ~MvButtonGadget() override;
  MvButtonGadget(const MvButtonGadget&) = delete;
  MvButtonGadget& operator=(const MvButtonGadget&) = delete;

  TButtonGadget* GetTButtonGadget() const { return gadget_; }
  TGadget* GetTGadget() const { return gadget_; }
  int GetEnabled() const { return enabled_; }

 private:
  MvBaseButtonGadget* gadget_;
  int enabled_;
};
