#pragma once
// The decorated frame of a multiple-document program: its client is an MDI client, and with menu
// tracking on, the hint of the menu item or tool button under the user goes into the message bar
// (the status bar decoration, child 32040) once the menu loop goes idle.
#include "platform/owl/decorated_frame.h"
#include "platform/owl/status_bar.h"

#pragma GCC visibility push(default)

class TDecoratedMDIFrame : public TDecoratedFrame {
 public:
  // The hint kinds GetHintText is asked for.
  enum THintKind { HintStatus = 1, HintTooltip = 2 };

  // The menu resource is not used: the menu bar is given later through SetMenu. The frame takes
  // the client over and deletes it.
  TDecoratedMDIFrame(const char* title, const char* menuResId, TMDIClient& client, bool trackMenuSelection = false,
                     TModule* module = nullptr);
  ~TDecoratedMDIFrame() override;

  const char* GetClassName() override { return "FrameworkDecoratedMDIFrame"; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // A chance to use a message before it is dispatched; true when used up.
  virtual bool PreProcessMsg(MSG& msg);
  // The hint of a command into the buffer (at most size - 1 bytes and a zero); the length, 0 when
  // there is none. This frame has no hint texts of its own.
  virtual int GetHintText(UINT id, char* buffer, int size, THintKind kind);

  // The bottom status bar, or null.
  TStatusBar* GetMessageBar() const { return FindDecoration<TStatusBar>(Bottom); }
  // Shows the text in the message bar; nothing without one.
  void SetHintText(const char* text);
  TMDIClient* GetMDIClient() const { return GetClientWindow(); }

 protected:
  // The frame's own answers, which derived frames call when they answer the message first.
  void EvMenuSelect(UINT item, UINT flags, HMENU menu);
  void EvEnterIdle(UINT source, HWND window);
  UINT PendingHint() const { return pendingHint_; }

 private:
  UINT pendingHint_ = 0;
};

#pragma GCC visibility pop
