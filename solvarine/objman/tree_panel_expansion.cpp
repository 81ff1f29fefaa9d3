// Opening and closing the tree by levels.
#include <algorithm>

#include "solvarine/objman/tree_panel.h"

void TreePanel::OpenToLevel(int level) {
  if (!root_) return;
  root_->ClearAllOpen(root_->GetMaxDepth());
  root_->OpenToLevel(level);
  // The bar ranges are worked out from lines_, so the lines must be rebuilt before the bars are
  // reset.
  relayout();
  ResetScrollBars(true);
  Invalidate();
}

int TreePanel::OpenToNextLevel() {
  if (!root_) return 0;
  // Starting from the smaller level evens out a tree opened unevenly: levels 4 and 2 open the tree
  // to 3 and return 3. A return of 0 means nothing was opened.
  const int level = std::min(root_->GetMaxOpenLevel(), root_->GetMinOpenLevel());
  if (level >= root_->GetMaxDepth()) return 0;
  root_->OpenToLevel(level + 1);
  relayout();
  ResetScrollBars(true);
  Invalidate();
  return level + 1;
}

void TreePanel::CloseAboveLevel() {
  if (!root_) return;
  root_->CloseAboveLevel(root_->GetMaxOpenLevel() - 1);
  relayout();
  ResetScrollBars(true);
  Invalidate();
}

bool TreePanel::canExpand() const { return root_ && root_->GetMaxOpenLevel() < root_->GetMaxDepth(); }

bool TreePanel::canContract() const { return root_ && root_->GetMaxOpenLevel() > 1; }
