#pragma once
// One node of the object-manager tree: the qem object it shows, the tree links, the marks and
// the drawing of one line. The open state lives on the object so open branches outlive rebuilds.
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"

class DtObject;
class List;
class ListNode;
class OmObject;

// A growable list of node pointers counted from 1; it never frees the nodes.
class OmObjectEnum {
 public:
  OmObjectEnum(ULONG capacity = 10, ULONG step = 10);
  void Add(OmObject* node);
  void Remove(ULONG index);
  ULONG GetTotal() const { return static_cast<ULONG>(nodes_.size()); }
  ULONG GetCapacity() const { return capacity_; }
  OmObject* operator[](ULONG index) const;

 private:
  ULONG capacity_;
  ULONG step_;
  std::vector<OmObject*> nodes_;
};

// What the recursive paint carries from one node to the next.
struct DrawStatus {
  HDC dc = 0;
  int x = 0;
  int y = 0;
  int indent = 0;
  int lineHeight = 0;
  POINT lineStart{0, 0};
  HPEN linePen = 0;
  HBITMAP openFolder = 0;
  HBITMAP closedFolder = 0;
  HBITMAP openSelFolder = 0;
  HBITMAP closedSelFolder = 0;
};

constexpr COLORREF kSelectedFill = 0x800000;
constexpr ULONG kMsgManyDeletable = 10016;
constexpr ULONG kMsgDeleteXclSet = 10017;
constexpr ULONG kMsgDeleteResult = 10018;
constexpr ULONG kMsgDeleteChart = 10019;
constexpr ULONG kMsgDeleteFile = 10020;
constexpr ULONG kMsgDeletePlot = 10021;
constexpr ULONG kNoDeleteMsg = 0;

class OmObject {
 public:
  OmObject(DtObject* object, OmObject* parent);
  ~OmObject();
  OmObject(const OmObject&) = delete;
  OmObject& operator=(const OmObject&) = delete;

  // Appends the child; the list frees it with the subtree.
  void AddChild(OmObject* child);
  // Frees the node and its subtree, unlinking it from its parent first.
  void Free();
  DtObject* GetSrcObject() const { return object_; }
  OmObject* GetParent() const { return parent_; }
  int GetLevel() const { return level_; }
  OmObject* GetNext() const { return next_; }
  OmObject* GetPrev() const { return prev_; }
  int bmWidth() const { return bmWidth_; }
  int bmHeight() const { return bmHeight_; }
  const RECT& GetRectangle() const { return rect_; }
  void SetRectangle(const RECT& rect) { rect_ = rect; }
  const char* GetDisplayName() const;
  void SetDisplayName(const char* text);
  bool DataHandleMatch(ULONG handle) const;
  bool isEditAllowed() const;
  bool hasChildren() const;
  ULONG ChildCount() const;
  OmObject* FirstChild() const;
  OmObject* NextSibling() const;
  OmObject* PrevSibling() const;

  bool isSelected() const { return selected_; }
  void SetSelect() { selected_ = true; }
  void ClearSelect() { selected_ = false; }
  void ToggleSelect() { selected_ = !selected_; }
  bool isCurrent() const { return current_; }
  void SetCurrent() { current_ = true; }
  void ClearCurrent() { current_ = false; }
  void ClearAllSelects();

  bool isOpen() const;
  void SetOpenFlag(bool open);
  void ToggleOpen();
  void ClearAllOpen(int maxLevel);
  void OpenToLevel(int level);
  void CloseAboveLevel(int level);
  bool areParentsOpen() const;

  int GetMaxOpenLevel() const;
  int GetMinOpenLevel() const;
  int GetMaxDepth() const;
  ULONG GetOpenCount() const;
  ULONG GetObjectCount() const;

  OmObject* InObject(POINT point);
  OmObject* Find(ULONG handle);
  RECT FindLimits() const;
  bool isInRectangle(const RECT& rect) const;

  void EnumObjects(OmObjectEnum* list);
  void EnumSelected(OmObjectEnum* list, ULONG flags, bool mode, bool stopAtMatch);

  OmObject* ThreadVisible(OmObject* previous);
  OmObject* MoveNext(ULONG n);
  OmObject* MovePrev(ULONG n);
  OmObject* MoveTo(ULONG n);
  OmObject* MoveParent() const { return parent_; }
  OmObject* MoveChild() const;

  bool isAnyObjectSelected() const;
  bool isAnyDeleteableSelected() const;
  bool isAnyDisplayableSelected() const;
  ULONG DeleteMsg(ULONG found) const;

  // The node and its open descendants, each line below the last.
  void Display(DrawStatus& status);
  // This node's line alone, with its connecting line from the status's line start.
  void DisplayNode(DrawStatus& status);
  // The width of the name in the DC's font, measured again only when the name or font changed.
  int TextWidth(HDC dc);
  // Takes a width measured elsewhere for the same text and font.
  void SetMeasuredWidth(HFONT font, const std::string& text, int width);
  bool hasMeasuredWidth(HFONT font) const { return textWidth_ >= 0 && measuredFont_ == font; }
  // The text drawn for the node: the display name when qem confirms it.
  std::string ShownText() const;

 private:
  static void destroyChild(void* child);
  static SIZE bitmapSize(HINSTANCE instance, const char* id);
  ULONG ownDeleteMsg() const;

  DtObject* object_;
  OmObject* parent_;
  int level_;
  OmObject* prev_ = nullptr;
  OmObject* next_ = nullptr;
  RECT rect_{0, 0, 0, 0};
  List* children_ = nullptr;
  ListNode* position_ = nullptr;
  int bmWidth_ = 0;
  int bmHeight_ = 0;
  bool selected_ = false;
  bool current_ = false;
  std::string measuredText_;
  HFONT measuredFont_ = 0;
  int textWidth_ = -1;
};
