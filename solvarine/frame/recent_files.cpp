/*
 * Turns the recent-file list into menu items, maps a chosen item back to its entry, and builds the
 * frame's title. The list counts from the oldest entry while the menu counts from the newest, so
 * RecentFileItems and RecentEntryForCommand each reverse the order and must stay in step.
 */
#include "solvarine/frame/recent_files.h"

#include <algorithm>

#include "qem/frame/mv_mru.h"
#include "velmar/data/text_string.h"

namespace {

constexpr std::size_t kMostTitleBytes = 255;

std::string ItemText(unsigned number, const std::string& name) {
  // The ampersand marks the key that picks the item: 1 to 9 use their digit, 10 uses its 0, and
  // later items show the bare name.
  if (number <= 9) return "&" + std::to_string(number) + " " + name;
  if (number == 10) return "1&0 " + name;
  return name;
}

std::string BaseName(const std::string& path) {
  // Both slashes and the drive colon end a folder part, so "C:wine.dat" gives "wine.dat".
  std::string::size_type cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Substitutes the placeholders as text, so a "%" in a file name or a translated text is shown
// and never read as a conversion.
std::string Substitute(std::string format, const std::string& first, const std::string& second) {
  std::string out;
  int used = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Only the format is scanned, never the inserted text. A third "%s" stays as it is written.
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && used < 2) {
      out += used++ == 0 ? first : second;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string CutAtCharacter(std::string text, std::size_t most) {
  if (text.size() <= most) return text;
  std::size_t cut = most;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

}  // namespace

std::vector<RecentItem> RecentFileItems(const std::vector<std::string>& oldestFirst) {
  std::vector<RecentItem> items;
  if (oldestFirst.empty()) {
    items.push_back({kRecentNoneId, 100, "<none>"});
    return items;
  }
  unsigned shown = static_cast<unsigned>(std::min<std::size_t>(oldestFirst.size(), kRecentMostShown));
  // With three names, item 1 has id 25151, order 101 and the name at index 2, the newest; item 3
  // has the name at index 0.
  for (unsigned i = 1; i <= shown; ++i)
    items.push_back({kRecentNoneId + i, 100 + i, ItemText(i, oldestFirst[oldestFirst.size() - i])});
  return items;
}

unsigned long RecentEntryForCommand(unsigned long entries, unsigned id) {
  if (id < kRecentFirstId || id >= kRecentFirstId + kRecentMostShown) return 0;
  // With 3 entries, id 25151 is 0 steps back and opens entry 3, id 25153 opens entry 1, and id
  // 25154 gives 0.
  unsigned long back = id - kRecentFirstId;
  return back < entries ? entries - back : 0;
}

bool SubstituteMRU(MenuItemInfoBuf* popup, MvMRU* mru) {
  if (!popup || !mru) return false;
  std::vector<std::string> names;
  for (ULONG n = 1; n <= mru->GetTotalEntries(); ++n) {
    TextString* name = nullptr;
    ULONG type = 0, format = 0;
    if (!mru->GetNthFile(n, name, type, format)) continue;
    // The text is copied before the name is released.
    names.push_back(name && name->Text() ? name->Text() : "");
    if (name) name->Release();
  }
  for (const RecentItem& item : RecentFileItems(names))
    AppendMenuItem(popup, new MenuItemInfo(item.text.c_str(), nullptr, item.order, item.id, 1, 0, 0));
  return true;
}

std::string FrameTitle(const char* product, const char* dataFile, const char* format) {
  std::string title;
  // Both parts are needed for the full form: a data file without a product still gives "<No
  // Title>".
  if (dataFile && *dataFile && product && *product)
    title = Substitute(format ? format : "%s - %s", product, BaseName(dataFile));
  else
    title = product && *product ? product : "<No Title>";
  return CutAtCharacter(title, kMostTitleBytes);
}
