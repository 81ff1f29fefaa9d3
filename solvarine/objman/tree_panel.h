#pragma once
// The child window of the object manager that shows the workspace tree: building it from qem's
// enumeration, drawing, both scroll bars, the current node and the selection, opening and closing
// branches, the information pop-up and dragging objects onto drop targets.
//
// The visible thread is also kept as an array of lines, so a paint, a hit test and bringing a
// node into view cost what is on screen, not what is in the tree.
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/owl/window.h"
#include "solvarine/objman/om_object.h"

class DtObject;
struct FindPack;
class DtObjectEnum;
class Font;
class MvDropSource;
class ObjInfoWin;
class TModule;
struct AppUpdateInfo;

enum PanelCursorMovement {
  PCM_Parent = 0,
  PCM_Child = 1,
  PCM_Up = 2,
  PCM_Down = 3,
  PCM_PageUp = 4,
  PCM_PageDown = 5,
  PCM_First = 6,
  PCM_Last = 7,
};

constexpr DWORD kTreePanelStyle = 0x54300000;
constexpr char kClearAllSelections[] = "ClearAllSelections";

class TreePanel : public TWindow {
 public:
  // The rectangle in the parent's client coordinates, inclusive of its right and bottom.
  TreePanel(TWindow* parent, TModule* module, const RECT& rect);
  ~TreePanel() override;

  const char* GetClassName() override { return "SlvTreePanel"; }
  void GetWindowClass(WNDCLASS& wc) override;
  void SetupWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc, bool erase, RECT& rect) override;

  // The tree.
  void InitializePanel();
  void ReplacePanelObjects();
  void UpdatePanelObjects();
  void Update(AppUpdateInfo* info);
  void AddObject(ULONG handle, DtObject* object);
  void Remove(DtObject* object);
  void Remove(ULONG handle);
  void Remove(OmObject* node);
  OmObject* Find(ULONG handle);
  void DeleteObjects();
  OmObject* GetRoot() const { return root_; }
  OmObject* GetCurrentObject() const { return current_; }
  int GetMaxDepth() const;
  ULONG GetOpenCount() const;

  // Expansion.
  void OpenToLevel(int level);
  // The level now opened down to, 0 when nothing changed.
  int OpenToNextLevel();
  void CloseAboveLevel();
  bool canExpand() const;
  bool canContract() const;

  // The current node and the selection.
  void SetCurrent(OmObject* node);
  void MakeCurrent(OmObject* node);
  void ToggleSelect();
  void ClearSelections(OmObject* from);
  OmObjectEnum* EnumSelected();
  OmObjectEnum* EnumObjects();
  DtObjectEnum* EnumSelectedObjects(OmObject* from, ULONG flags, bool mode, bool stopAtMatch);
  bool areObjectsSelected() const;
  bool areDeleteableObjectsSelected() const;
  bool areDisplayableObjectsSelected() const;
  ULONG GetDelMsg() const;
  bool DeleteSelected();

  // Geometry and scrolling.
  void SetDimensions(const RECT& rect);
  void ResetScrollBars(bool reset);
  void CheckScrollBars(bool hide);
  void MakeOnScreen(OmObject* node, bool horizontal);
  void MovePosition(PanelCursorMovement movement);
  // The node's rectangle as the next paint draws it, in client coordinates.
  RECT LineRect(OmObject* node) const;
  OmObject* NodeAt(POINT point) const;

  // Finding and selecting by a part of the displayed name (tree_panel_search.cpp).
  bool DoSearchRequest(const FindPack& pack);
  bool DoSelectionRequest(const FindPack& pack);
  OmObject* FindTextMatch(OmObject* from, const FindPack& pack) const;

  // Renaming the current node (tree_panel_search.cpp): false only when qem refused the name.
  bool EditObjectName(TModule* module);
  bool isRenameOk() const;

  void DisplayObjectInfo(POINT point, OmObject* node);
  ObjInfoWin* GetInfoWindow() const { return infoWin_; }
  void SetInfoFont(Font* font) { infoFont_ = font; }
  Font* GetInfoFont() const { return infoFont_; }

  int GetLineHeight() const { return lineHeight_; }
  int GetLinesPerPage() const { return linesPerPage_; }
  int GetIndent() const { return indent_; }
  int GetYOrigin() const { return yOrigin_; }
  int GetXOrigin() const { return xOrigin_; }
  int GetVScrollPos() const { return vPos_; }
  int GetHScrollPos() const { return hPos_; }
  bool isPainted() const { return painted_; }
  bool isDragActive() const { return dragActive_; }
  bool isDragPossible() const { return dragPossible_; }

 private:
  struct Line {
    OmObject* node;
    int x;  // drawing position at origin (0, 0)
    int y;
    int right;  // the rectangle's right edge at origin (0, 0)
  };

  // tree_panel.cpp
  OmObject* buildTree();
  void addObjects(OmObject* parent, DtObjectEnum* entries);
  void carryMarks(OmObject* oldRoot, OmObject* newRoot);
  void clearAllThroughHost();
  bool isVisible(OmObject* node) const;
  void forgetNode(OmObject* node);
  // tree_panel_paint.cpp
  void relayout();
  int lineOf(OmObject* node) const;
  void repaintNode(OmObject* node);
  void drawLine(HDC dc, size_t index);
  void drawCrossingLines(HDC dc, size_t last);
  DrawStatus statusFor(HDC dc) const;
  // tree_panel_scroll.cpp
  void evSize(int width, int height);
  void evVScroll(WORD code);
  void evHScroll(WORD code);
  void scrollLines(int lines);
  void scrollColumns(int columns);
  void setVertical(bool reset, bool hide);
  void setHorizontal(bool reset, bool hide);
  int contentColumns() const;
  int trackPosition(int bar) const;
  // tree_panel_mouse.cpp
  void evLButtonDown(UINT keys, POINT point);
  void evLButtonUp(UINT keys, POINT point);
  void evLButtonDblClk(POINT point);
  void evRButtonDown(POINT point);
  void evRButtonUp();
  void evMouseMove(POINT point);
  bool evSetCursor();
  void selectRange(OmObject* from, OmObject* to);
  void selectAllVisible();
  void beginDrag();
  void drop(POINT point);
  void bringChartBehindParent(OmObject* node);
  RECT appScreenRect() const;

  TModule* module_;
  HPEN linePen_ = 0;
  HBITMAP folders_[4] = {0, 0, 0, 0};  // open, closed, open selected, closed selected
  OmObject* root_ = nullptr;
  OmObject* current_ = nullptr;
  OmObject* savedCurrent_ = nullptr;

  int lineHeight_ = 0;
  int linesPerPage_ = 0;
  int yOrigin_ = 3;
  int vPos_ = 0;
  int vMin_ = 0;
  int vMax_ = 0;
  bool vShown_ = false;
  int hStep_ = 10;
  int colsPerPage_ = 0;
  int xOrigin_ = 1;
  int hPos_ = 0;
  int hMin_ = 0;
  int hMax_ = 0;
  bool hShown_ = false;
  int indent_ = 0;
  bool painted_ = false;
  bool adjustingBars_ = false;

  std::vector<Line> lines_;
  std::unordered_map<OmObject*, size_t> lineIndex_;
  std::unordered_map<std::string, int> widths_;  // of names in the panel's font
  HFONT widthsFont_ = 0;
  int contentLeft_ = 0;
  int contentRight_ = 0;

  ObjInfoWin* infoWin_ = nullptr;
  OmObject* infoNode_ = nullptr;
  Font* infoFont_ = nullptr;
  bool rightButton_ = false;

  MvDropSource* dropSource_ = nullptr;
  bool dragActive_ = false;
  bool dragPossible_ = false;
  POINT pressPoint_{0, 0};
};
