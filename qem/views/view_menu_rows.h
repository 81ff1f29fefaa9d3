#pragma once
// The rows a view writes its menu in, made into the host's menu items: a command (text set), a
// separator (text 0) or a popup of rows; and the popups the point-plotting views share.
#include <cstddef>

#include "qem/frame/menu_item_info.h"

struct ViewMenuRow {
  unsigned order, text;
  const char* verb;
  unsigned hint;
  int state;
  unsigned char flags;
  unsigned short key;
};

// A command with its hint by text number, or a separator.
MenuItemInfo* ViewMenuCommand(const ViewMenuRow& row);

// A popup of the rows, each made by make.
template <size_t N>
MenuItemInfo* ViewMenuPopup(unsigned order, unsigned text, unsigned hint, const ViewMenuRow (&rows)[N],
                            MenuItemInfo* (*make)(const ViewMenuRow&) = ViewMenuCommand) {
  MenuItemInfoBuf* items = new MenuItemInfoBuf(0, 0, 1);
  for (const ViewMenuRow& row : rows) AppendMenuItem(items, make(row));
  MenuItemInfo* popup = new MenuItemInfo(text, order, 1);
  popup->SetHintTextID(hint);
  popup->SetPopupMenu(items);
  return popup;
}

inline constexpr ViewMenuRow kPointLabelRows[] = {{100, 10503, "NoPtLabel", 10504, 0, 0, 0},
                                                  {101, 10505, "NumPtLabel", 10506, 0, 0, 0},
                                                  {102, 10507, "NamePtLabel", 10508, 0, 0, 0},
                                                  {103, 10556, "ClassPtLabel", 10557, 0, 0, 0}};
inline constexpr ViewMenuRow kAxisLabelRows[] = {{100, 10511, "NumLabel", 10512, 0, 0, 0},
                                                 {101, 10513, "NameLabel", 10514, 0, 0, 0}};
inline constexpr ViewMenuRow kScalingRows[] = {{100, 10517, "RangeScaling", 10518, 0, 0, 0},
                                               {101, 10519, "DataScaling", 10520, 0, 0, 0},
                                               {102, 0, nullptr, 0, 0, 0, 0},
                                               {103, 10521, "ScaleAllPts", 10522, 0, 0, 0},
                                               {104, 10523, "ScaleIncPts", 10524, 0, 0, 0}};

// The popup of the views to switch to, at its place among the point-plotting views' items.
MenuItemInfo* ViewSwitchPopup(MenuItemInfoBuf* views);

// The items the point-plotting views share: point labels, axis labels and scaling, zoom and
// unzoom, the view's tools, and the views to switch to.
template <size_t N>
void AppendPointPlotItems(MenuItemInfoBuf* items, MenuItemInfo* zoom, MenuItemInfo* unZoom,
                          const ViewMenuRow (&tools)[N], MenuItemInfoBuf* views) {
  AppendMenuItem(items, ViewMenuPopup(100, 10501, 10502, kPointLabelRows));
  AppendMenuItem(items, ViewMenuPopup(120, 10509, 10510, kAxisLabelRows));
  AppendMenuItem(items, ViewMenuPopup(140, 10515, 10516, kScalingRows));
  AppendMenuItem(items, new MenuItemInfo(160));
  AppendMenuItem(items, zoom);
  AppendMenuItem(items, unZoom);
  AppendMenuItem(items, new MenuItemInfo(220));
  AppendMenuItem(items, ViewMenuPopup(240, 10525, 10526, tools));
  AppendMenuItem(items, ViewSwitchPopup(views));
}
