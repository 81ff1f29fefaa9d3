#pragma once
// A frame with decorations (tool bars, status bars) around its client. The frame owns the
// decorations it was given: they are made with it and deleted with it.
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
