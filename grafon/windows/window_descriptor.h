#pragma once
// How a window is to be made: position, size, the application, plain or MDI child, and style.
#include "grafon/grafon_api.h"
#include "velmar/data/data_type.h"

class TApplication;

enum MvWndType : ULONG {
  kMvWndNone = 0,
  kMvWndChild = 1,     // a plain child window
  kMvWndMDIChild = 2,  // an MDI child of the main frame
};

enum MvStyleMode : ULONG {
  kStyleKeep = 0,     // the framework's default style
  kStyleReplace = 1,  // the style word instead
  kStyleAdd = 2,      // the default style and the style word
};

class GRAFON_API WindowDescriptor : public DataType {
 public:
  WindowDescriptor() : DataType(DT_WindowDescriptor) { Init(nullptr, kMvWndNone); }

  // At CW_USEDEFAULT with six tenths of the screen.
  void Init(TApplication* app, MvWndType type);
  void Init(int x, int y, int width, int height, TApplication* app, MvWndType type);

  unsigned char* Archive(ULONG&) override { return nullptr; }
  unsigned char* Archive() override { return nullptr; }
  using DataType::Restore;
  bool Restore(BoundedReader&) override { return false; }
  bool Validate() override { return true; }
  bool Invalidate() override { return true; }
  void LoadFromPrivateProfile(char*, char*, char*) {}

  int32_t x, y, width, height;
  TApplication* application;
  MvWndType windowType;
  uint32_t style;
  MvStyleMode styleMode;
};
