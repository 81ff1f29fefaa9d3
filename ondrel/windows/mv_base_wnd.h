#pragma once
// The framework window an MvWnd makes for itself: it hands its creation record, size messages
// and paint to its owner. Without an owner it is a plain framework window.
#include "ondrel/ondrel_api.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/wnd.h"

namespace ondrel {

class MvWnd;

class ONDREL_API MvBaseWnd : public CWnd {
 public:
  MvBaseWnd() : owner_(nullptr) {}
  // The title has no effect.
  MvBaseWnd(MvWnd* owner, const char* title);
  MvWnd* GetOwnerWnd() const { return owner_; }
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

 protected:
  void OnSize(UINT type, int width, int height) override;
  void OnPaint() override;
  // Wraps dc in an attached kind-3 MvDC for the owner.
  virtual void OnDraw(CDC* dc);

 private:
  MvWnd* owner_;
};

}  // namespace ondrel
