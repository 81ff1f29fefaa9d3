#pragma once
// A frame with decorations (tool bars, status bars) around its client. The frame owns the
// decorations it was given: they are made with it and deleted with it. Decorations along the top
// and bottom take the frame's width and the height their gadgets need; the client window fills
// what is left.
#include <vector>

#include "platform/owl/application.h"

#pragma GCC visibility push(default)

class TDecoratedFrame : public TFrameWindow {
 public:
  enum TLocation { None = 0, Top = 1, Bottom = 2, Left = 3, Right = 4 };

  TDecoratedFrame(TWindow* parent, const char* title, TMDIClient* client, bool trackMenuSelection = false,
                  TModule* module = nullptr);
  ~TDecoratedFrame() override;

  // Takes the decoration over; made at once when the frame already exists.
  void Insert(TWindow& decoration, TLocation location = Top);
  TModule* GetModule() const { return module_; }
  bool TracksMenuSelection() const { return trackMenuSelection_; }
  const char* GetClassName() override { return "FrameworkDecoratedFrame"; }
  void SetupWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Places the decorations and the client window in the frame's client area.
  void Layout();
  // The first decoration of that class along that edge, or null.
  template <class T>
  T* FindDecoration(TLocation location) const {
    for (const Decoration& d : decorations_)
      if (d.location == location)
        if (T* found = dynamic_cast<T*>(d.window)) return found;
    return nullptr;
  }

 protected:
  // The frame's own sizing: the layout. Derived frames that answer WM_SIZE call it first.
  void EvSize(UINT sizeType, const SIZE& size);

 private:
  struct Decoration {
    TWindow* window;
    TLocation location;
  };
  std::vector<Decoration> decorations_;
  bool trackMenuSelection_;
  TModule* module_;
};

#pragma GCC visibility pop
