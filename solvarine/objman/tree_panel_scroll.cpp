// The panel's geometry, its two window bars and keeping the current node in view.
#include <algorithm>

#include "platform/user/message_beep.h"
#include "platform/user/scroll_bar.h"
#include "platform/user/scroll_window.h"
#include "solvarine/objman/tree_panel.h"

namespace {

constexpr int kTopMargin = 3;
constexpr int kLeftMargin = 1;

}  // namespace

void TreePanel::evSize(int width, int height) {
  if (adjustingBars_) {
    // A bar appearing or going: only the page sizes follow, the bars are being set already.
    if (lineHeight_ > 0) linesPerPage_ = height / lineHeight_ + 1;
    colsPerPage_ = width / hStep_ + 1;
    return;
  }
  SetDimensions(RECT{0, 0, width, height});
}

// The page counts include the line or column cut off at the edge: 200 pixels at line height 18
// give 11 whole lines and a count of 12. With a root present, a new size also sends both positions
// back to the start.
void TreePanel::SetDimensions(const RECT& r) {
  if (root_) {
    indent_ = root_->bmWidth() / 2 + 5;
    hStep_ = 10;
    colsPerPage_ = (r.right - r.left) / hStep_ + 1;
    lineHeight_ = root_->bmHeight() + 2;
    linesPerPage_ = lineHeight_ > 0 ? (r.bottom - r.top) / lineHeight_ + 1 : 0;
    ResetScrollBars(true);
  }
  CheckScrollBars(false);
}

void TreePanel::ResetScrollBars(bool reset) {
  if (!painted_) return;
  // Showing one bar narrows the page of the other: the second round settles both.
  for (int round = 0; round < 2; ++round) {
    setVertical(reset, false);
    setHorizontal(reset, false);
  }
}

// Keeps the positions, unlike a reset. Without hide, a bar that is no longer needed stays; the
// scroll handlers pass true only at the end of a scroll, so a bar does not vanish under the
// pointer.
void TreePanel::CheckScrollBars(bool hide) {
  if (!painted_) return;
  for (int round = 0; round < 2; ++round) {
    setVertical(false, hide);
    setHorizontal(false, hide);
  }
}

namespace {

void showBar(HWND hwnd, int bar, bool& shown, bool show, bool& adjusting) {
  if (shown == show) return;
  shown = show;
  // Showing or hiding a bar changes the client area and can call evSize before ShowScrollBar
  // returns. The flag makes that call update the page counts only, instead of starting another
  // round of bar setting.
  adjusting = true;
  ShowScrollBar(hwnd, bar, show ? TRUE : FALSE);
  adjusting = false;
}

void setBar(HWND hwnd, int bar, int min, int max, int pos) {
  // No page size is handed over, so the box can travel all the way to max; the callers take the
  // page off the range themselves.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, min, max, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &si, TRUE);
}

}  // namespace

// A reset puts the position at the top; otherwise it is only kept within the range. With hide,
// content that fits lets the bar go once its position is back at 0.
void TreePanel::setVertical(bool reset, bool hide) {
  const int count = static_cast<int>(lines_.size());
  vMin_ = 0;
  vMax_ = count - linesPerPage_ + 1;
  const bool fits = count < linesPerPage_ || linesPerPage_ <= 0;
  if (fits && (reset || hide)) {
    if (reset || vPos_ > count) vPos_ = std::min(reset ? 0 : vPos_, count);
    if (vPos_ == 0) {
      showBar(GetHandle(), SB_VERT, vShown_, false, adjustingBars_);
      yOrigin_ = kTopMargin;
      return;
    }
    // The content fits but is still scrolled, so the bar stays to let the user go back. With 8
    // lines and a page of 12 the range above would end at -3; the line count gives a usable one.
    vMax_ = count;
  } else if (fits) {
    // Content that fits is left as it stands here; a reset or the end of a scroll settles the bar.
    return;
  } else if (reset) {
    vPos_ = 0;
  } else if (vPos_ > vMax_) {
    vPos_ = std::max(0, vMax_);
  }
  showBar(GetHandle(), SB_VERT, vShown_, true, adjustingBars_);
  setBar(GetHandle(), SB_VERT, vMin_, vMax_, vPos_);
  yOrigin_ = kTopMargin - vPos_ * lineHeight_;
}

int TreePanel::contentColumns() const { return (contentRight_ - contentLeft_) / hStep_ + 1; }

// The same steps as setVertical, counted in columns of hStep_ pixels instead of lines.
void TreePanel::setHorizontal(bool reset, bool hide) {
  const int columns = lines_.empty() ? 0 : contentColumns();
  hMin_ = 0;
  hMax_ = columns - colsPerPage_ + 1;
  const bool fits = columns < colsPerPage_ || colsPerPage_ <= 0;
  if (fits && (reset || hide)) {
    if (reset || hPos_ > columns) hPos_ = std::min(reset ? 0 : hPos_, columns);
    if (hPos_ == 0) {
      showBar(GetHandle(), SB_HORZ, hShown_, false, adjustingBars_);
      xOrigin_ = kLeftMargin;
      return;
    }
    hMax_ = columns;
  } else if (fits) {
    return;
  } else if (reset) {
    hPos_ = 0;
  } else if (hPos_ > hMax_) {
    hPos_ = std::max(0, hMax_);
  }
  showBar(GetHandle(), SB_HORZ, hShown_, true, adjustingBars_);
  setBar(GetHandle(), SB_HORZ, hMin_, hMax_, hPos_);
  xOrigin_ = kLeftMargin - hPos_ * hStep_;
}

int TreePanel::trackPosition(int bar) const {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
  GetScrollInfo(GetHandle(), bar, &si);
  return si.nTrackPos;
}

// Moves position, origin and pixels together; changing one alone would make hit tests disagree
// with the picture. ScrollWindow invalidates only the strip it uncovers, so Paint has little to
// redraw. The caller keeps the step within the range.
void TreePanel::scrollLines(int lines) {
  vPos_ += lines;
  yOrigin_ -= lines * lineHeight_;
  SetScrollPos(GetHandle(), SB_VERT, vPos_, TRUE);
  ScrollWindow(GetHandle(), 0, -lines * lineHeight_, nullptr, nullptr);
}

void TreePanel::scrollColumns(int columns) {
  hPos_ += columns;
  xOrigin_ -= columns * hStep_;
  SetScrollPos(GetHandle(), SB_HORZ, hPos_, TRUE);
  ScrollWindow(GetHandle(), -columns * hStep_, 0, nullptr, nullptr);
}

void TreePanel::evVScroll(WORD code) {
  switch (code) {
    case SB_LINEUP:
      if (vPos_ > vMin_) scrollLines(-1);
      break;
    case SB_LINEDOWN:
      if (vPos_ < vMax_) scrollLines(1);
      break;
    case SB_PAGEUP:
      // The step is cut to what is left: from position 4 a page of 12 goes up by 4, and at the top
      // nothing happens.
      if (int n = std::min(linesPerPage_, vPos_ - vMin_); n > 0) scrollLines(-n);
      break;
    case SB_PAGEDOWN:
      if (int n = std::min(linesPerPage_, vMax_ - vPos_); n > 0) scrollLines(n);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // The message carries 16 bits; the bar keeps the whole position.
      vPos_ = std::clamp(trackPosition(SB_VERT), vMin_, std::max(vMin_, vMax_));
      yOrigin_ = kTopMargin - vPos_ * lineHeight_;
      SetScrollPos(GetHandle(), SB_VERT, vPos_, TRUE);
      Invalidate();
      // Paint messages wait until the queue is otherwise empty, so the tree is redrawn at once to
      // keep up with the box.
      if (code == SB_THUMBTRACK) UpdateWindow(GetHandle());
      break;
    }
    case SB_ENDSCROLL: CheckScrollBars(true); break;
    default: break;
  }
}

// Dragging the box scrolls too, as the vertical bar does.
void TreePanel::evHScroll(WORD code) {
  switch (code) {
    case SB_LINELEFT:
      if (hPos_ > hMin_) scrollColumns(-1);
      break;
    case SB_LINERIGHT:
      if (hPos_ < hMax_) scrollColumns(1);
      break;
    case SB_PAGELEFT:
      if (int n = std::min(colsPerPage_, hPos_ - hMin_); n > 0) scrollColumns(-n);
      break;
    case SB_PAGERIGHT:
      if (int n = std::min(colsPerPage_, hMax_ - hPos_); n > 0) scrollColumns(n);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      hPos_ = std::clamp(trackPosition(SB_HORZ), hMin_, std::max(hMin_, hMax_));
      xOrigin_ = kLeftMargin - hPos_ * hStep_;
      SetScrollPos(GetHandle(), SB_HORZ, hPos_, TRUE);
      Invalidate();
      break;
    case SB_ENDSCROLL: CheckScrollBars(true); break;
    default: break;
  }
}

void TreePanel::MakeOnScreen(OmObject* node, bool horizontal) {
  if (!node || lineHeight_ <= 0) return;
  RECT r = LineRect(node), client;
  GetClientRect(GetHandle(), &client);
  bool changed = false;
  if (r.bottom > client.bottom) {
    // Rounded up to whole lines: a node ending 30 pixels below the view at line height 18 scrolls
    // by 2 lines.
    int n = (r.bottom - client.bottom) / lineHeight_ + 1;
    vPos_ += n;
    yOrigin_ -= n * lineHeight_;
    changed = true;
  } else if (r.top < client.top) {
    // Limited to the current position, so the view cannot go above the first line.
    int n = std::min((client.top - r.top) / lineHeight_ + 1, vPos_);
    vPos_ -= n;
    yOrigin_ += n * lineHeight_;
    changed = n != 0;
  }
  if (horizontal && r.right > client.right && hPos_ < hMax_) {
    int n = (r.right - client.right) / hStep_ + 1;
    hPos_ += n;
    xOrigin_ -= n * hStep_;
    changed = true;
  }
  if (!changed) return;
  if (vShown_) SetScrollPos(GetHandle(), SB_VERT, vPos_, TRUE);
  if (hShown_) SetScrollPos(GetHandle(), SB_HORZ, hPos_, TRUE);
  Invalidate();
}

void TreePanel::MovePosition(PanelCursorMovement movement) {
  if (!current_) return;
  // This is -1 when the current node lies in a closed branch. Moves by line then find no target
  // and beep, while the first and last line can still be reached.
  const int at = lineOf(current_);
  const int last = static_cast<int>(lines_.size()) - 1;
  OmObject* target = nullptr;
  // Steps past either end stop at the first or last line, so a page down near the end lands on the
  // last node. It needs at least one line, which the conditions below make sure of.
  auto lineNode = [&](int i) { return lines_[static_cast<size_t>(std::clamp(i, 0, last))].node; };
  switch (movement) {
    case PCM_Parent: target = current_->MoveParent(); break;
    case PCM_Child: target = current_->MoveChild(); break;
    case PCM_Up: target = at < 0 ? nullptr : lineNode(at - 1); break;
    case PCM_Down: target = at < 0 ? nullptr : lineNode(at + 1); break;
    case PCM_PageUp: target = at < 0 ? nullptr : lineNode(at - linesPerPage_); break;
    case PCM_PageDown: target = at < 0 ? nullptr : lineNode(at + linesPerPage_); break;
    case PCM_First: target = last < 0 ? nullptr : lineNode(0); break;
    case PCM_Last: target = last < 0 ? nullptr : lineNode(last); break;
  }
  if (!target || target == current_) {
    MessageBeep(0);
    return;
  }
  SetCurrent(target);
  MakeOnScreen(target, true);
  Invalidate();
}
