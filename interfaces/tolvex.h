#pragma once
// The application-access component: a component interface in front of the host program's plain
// AppAccess object, so servers that know nothing of the host can reach it. The library creates
// one by class id and hands it the host's object at once.
#include "platform/com/unknown.h"
#include "platform/kernel/types.h"

class TApplication;

// The host side: the host program derives from this class, and the component calls it in this
// slot order.
class AppAccess {
 public:
  virtual void SetApplication(TApplication* application) = 0;
  // text: NUL-terminated, for the host's status bar.
  virtual void ShowStatusText(const char* text) = 0;
  virtual INT CreateView(void*, void*) { return 0; }
  virtual void Broadcast(void*) {}

 protected:
  ~AppAccess() = default;  // the host owns its object; the component never deletes it
};

// {CBD9BB50-62D2-11D2-9219-006097755466}
constexpr CLSID CLSID_AppAccess = {0xCBD9BB50, 0x62D2, 0x11D2, {0x92, 0x19, 0x00, 0x60, 0x97, 0x75, 0x54, 0x66}};
// {0A640F7C-0EAE-11D2-9F8E-C68937000000}
constexpr IID IID_IMvAppAccess = {0x0A640F7C, 0x0EAE, 0x11D2, {0x9F, 0x8E, 0xC6, 0x89, 0x37, 0x00, 0x00, 0x00}};

struct IMvAppAccess : IUnknown {
  // 3: keeps the host object (no reference: it is not a component object), replacing any earlier
  // one; answers 0.
  virtual HRESULT SetAppAccess(AppAccess* host) = 0;
  // 4: the host shows the text in its status bar; answers 0 whatever the host does.
  virtual HRESULT ShowStatusText(const char* text) = 0;
  // 5: the host's answer, unchanged.
  virtual INT CreateView(void* first, void* second) = 0;
  // 6: answers 0; the block is not passed on.
  virtual HRESULT Broadcast(void* block) = 0;

 protected:
  ~IMvAppAccess() = default;
};
