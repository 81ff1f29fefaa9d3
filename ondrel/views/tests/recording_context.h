#pragma once
// A view context for the tests: the pure operations do nothing, and what the drags and the
// dispatch call on it is written down.
#include <string>
#include <vector>

#include "ondrel/drags/mv_drag.h"
#include "ondrel/views/drag_info_pack.h"
#include "ondrel/views/view_context.h"
#include "platform/user/window.h"

namespace ondrel::testing_support {

struct RecordingContext : ViewContext {
  void Execute(UINT) override {}
  bool SetSelectionBitmap(const char*, DataBitmap*) override { return false; }
  bool IsEnabled(UINT) override { return false; }
  void SetViewSpecs(ViewSpecifications*) override {}

  void EvLButtonDown(MvEvent&) override { calls.push_back("EvLButtonDown"); }
  void EvLButtonUp(MvEvent&) override { calls.push_back("EvLButtonUp"); }
  void EvMouseMove(MvEvent&) override { calls.push_back("EvMouseMove"); }
  void EvRButtonDown(MvEvent&) override { calls.push_back("EvRButtonDown"); }
  void EvLButtonDClick(MvEvent&) override { calls.push_back("EvLButtonDClick"); }
  void EvHScroll(MvEvent&) override { calls.push_back("EvHScroll"); }
  void EvVScroll(MvEvent&) override { calls.push_back("EvVScroll"); }
  void EvKeyDown(MvEvent&) override { calls.push_back("EvKeyDown"); }
  void EvKeyUp(MvEvent&) override { calls.push_back("EvKeyUp"); }

  void Select(MvDrag* drag) override {
    calls.push_back("Select");
    selection = drag->GetSelectionRectangle();
    end = drag->GetEnd();
    modifiers = drag->GetDragModifiers();
    captureAtSelect = GetCapture();
  }
  void UpdateDrag(MvDrag*) override { calls.push_back("UpdateDrag"); }
  // Shows a box of the given size at the cursor's point while showInfo is set.
  void FillInfoDragPack(_DragStructTag* pack) override {
    ++fills;
    pack->show = showInfo;
    pack->box = MvRect(pack->point.x, pack->point.y, pack->point.x + boxWidth, pack->point.y + boxHeight);
    pack->brush = new MvBrush(boxColour);
  }

  std::vector<std::string> calls;
  MvRect selection;
  MvPoint end;
  ULONG modifiers = 0;
  HWND captureAtSelect = 0;
  int fills = 0;
  bool showInfo = true;
  int boxWidth = 6, boxHeight = 4;
  COLORREF boxColour = 0x0000FF;
};

}  // namespace ondrel::testing_support
