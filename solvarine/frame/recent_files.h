#pragma once
// The recent-file popup of the file menu and the frame's title: which item opens which entry of
// the recent-file list, and the text the title bar shows.
#include <string>
#include <vector>

#include "qem/frame/menu_item_info.h"

class MvMRU;

constexpr unsigned kRecentNoneId = 25150;
// Items are numbered from here; the recent-file command range ends at 25199, so at most 49
// entries get an item.
constexpr unsigned kRecentFirstId = 25151;
constexpr unsigned kRecentMostShown = 49;

struct RecentItem {
  unsigned id;
  unsigned order;
  std::string text;
};

// The items for the names held, oldest first: newest first, or one "<none>" item for none.
std::vector<RecentItem> RecentFileItems(const std::vector<std::string>& oldestFirst);
// The entry (1 for the oldest) a recent-file command opens from a list of that many; 0 for none.
unsigned long RecentEntryForCommand(unsigned long entries, unsigned id);
// Appends the items of the list to the popup's list; false without either.
bool SubstituteMRU(MenuItemInfoBuf* popup, MvMRU* mru);

// The title with a data file, the product alone, or "<No Title>"; at most 255 bytes, cut at a
// character boundary. The format's first "%s" takes the product and its second the file's name.
std::string FrameTitle(const char* product, const char* dataFile, const char* format);
