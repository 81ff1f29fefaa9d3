// The default preferences each view kind writes into the active preference set.
#include <cstdio>
#include <string>

#include "qem/prefs/pref_functions.h"
#include "qem/views/mv_view.h"
#include "velmar/errors/error_manager.h"

namespace {

// The kind picks the preference call that write makes and how the numbers of an entry are read.
// The two Get kinds pass their value to the getter instead of the setter.
enum Kind { kColour, kNumber, kFlag, kFont, kReal, kGetFlag, kGetNumber };

struct Entry {
  Kind kind;
  const char* key;
  unsigned a, b, c;  // colour R, G, B; number default/min/max; flag in a
  unsigned size;     // font size
};

// The list does not own its entries, it only refers to an array. That array lives as long as
// kSections because the table is initialised in place at namespace scope; a Section built inside a
// function and returned would refer to entries that are gone.
struct Section {
  const char* name;
  std::initializer_list<Entry> entries;
};

// Red sits in the lowest byte: 255, 255, 128 gives 0x80FFFF. Nothing is masked, so each part must
// stay within 0 to 255 or it spills into the next colour.
COLORREF rgb(unsigned r, unsigned g, unsigned b) { return static_cast<COLORREF>(r | (g << 8) | (b << 16)); }

// The colour comes first, then the size with a minus sign; the remaining fields are the same for
// every font. Colour 0, 0, 128 with size 16 starts "0, 0, 128, -16". Four ten-digit numbers would
// still fit in the buffer.
std::string fontText(const Entry& e) {
  char text[128];
  std::snprintf(text, sizeof text, "%u, %u, %u, -%u, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial", e.a, e.b, e.c,
                e.size);
  return text;
}

// Packs the three values into one text, so 4, 1, 20 becomes "4/1/20".
std::string numberText(const Entry& e) {
  char text[64];
  std::snprintf(text, sizeof text, "%u/%u/%u", e.a, e.b, e.c);
  return text;
}

void write(const char* section, const Entry& e) {
  switch (e.kind) {
    case kColour: qemUserPrefColRefSet(section, e.key, rgb(e.a, e.b, e.c)); break;
    case kNumber: qemUserPrefUIntSet(section, e.key, numberText(e).c_str()); break;
    case kFlag: qemUserPrefBoolSet(section, e.key, e.a != 0); break;
    case kFont: qemUserPrefFontSet(section, e.key, fontText(e).c_str()); break;
    case kReal: {
      char text[96];
      // The three numbers are fixed here and the entry's a, b and c are not read, so editing them
      // in a kReal row changes nothing.
      std::snprintf(text, sizeof text, "%f/%f/%f", 1.0, 0.1, 100.0);
      qemUserPrefFloatSet(section, e.key, text);
      break;
    }
    case kGetFlag: qemUserPrefBoolGet(section, e.key, e.a != 0); break;
    case kGetNumber: qemUserPrefUIntGet(section, e.key, numberText(e).c_str()); break;
  }
}

// The row at index n holds the defaults of view id n + 1, so the rows must keep the order of the
// ids. Too many rows would not compile; a missing last row would have a null name and no entries,
// and its view would write nothing.
const Section kSections[kViewKinds] = {
    {"Line Plot",
     {{kColour, "Border Color", 0, 0, 0, 0},
      {kColour, "Grid Color", 192, 192, 192, 0},
      {kColour, "Interior Color", 255, 255, 255, 0},
      {kColour, "Exterior Color", 192, 192, 192, 0},
      {kColour, "Selected Range Color", 255, 255, 128, 0},
      {kColour, "Excluded Range Color", 192, 192, 192, 0},
      {kNumber, "Redraw Delay", 5, 1, 10000, 0},
      {kFlag, "Grid On/Off", 0, 0, 0, 0},
      {kFont, "Factor Select Text", 0, 128, 128, 8},
      {kFont, "Axis Labels", 0, 0, 128, 16},
      {kFont, "Line Labels", 255, 255, 0, 11},
      {kFont, "Tick Labels", 0, 0, 128, 13},
      {kFont, "Title Text", 0, 0, 128, 19},
      {kNumber, "Number of XAxis Labels", 5, 2, 10, 0}}},
    {"Factor Select",
     {{kColour, "Border Color", 0, 0, 0, 0},
      {kColour, "Grid Color", 128, 128, 128, 0},
      {kColour, "Interior Color", 255, 255, 255, 0},
      {kColour, "Exterior Color", 192, 192, 192, 0},
      {kGetFlag, "Grid On/Off", 0, 0, 0, 0},
      {kFont, "Tick Labels", 0, 0, 128, 13},
      {kFont, "Line Labels", 0, 0, 0, 11},
      {kFont, "Axis Labels", 0, 0, 128, 16}}},
    {"Multiplot",
     {{kColour, "Border Color", 0, 0, 0, 0},
      {kColour, "Highlight Color", 255, 0, 0, 0},
      {kColour, "Background Color", 192, 192, 192, 0},
      {kFont, "Axis Labels", 0, 0, 255, 11},
      {kNumber, "Subplot Columns", 4, 1, 20, 0}}},
    {"2D Plot",
     {{kColour, "Border Color", 128, 128, 128, 0},
      {kColour, "Grid Color", 128, 128, 128, 0},
      {kColour, "Interior Color", 255, 255, 255, 0},
      {kColour, "Exterior Color", 192, 192, 192, 0},
      {kColour, "Threshold Color", 0, 255, 0, 0},
      {kFlag, "Grid On/Off", 0, 0, 0, 0},
      {kFlag, "Point Drawing Style", 0, 0, 0, 0},
      {kNumber, "Point Size", 9, 2, 201, 0},
      {kFont, "Axis Labels", 0, 0, 128, 16},
      {kFont, "Tick Labels", 0, 0, 128, 13},
      {kFont, "Point Labels", 255, 255, 0, 12},
      {kFont, "Factor Select Text", 0, 128, 128, 8}}},
    {"3D Plot",
     {{kColour, "Background Color", 255, 255, 255, 0},
      {kColour, "Axis Color", 0, 0, 255, 0},
      {kFont, "Axis Labels", 0, 0, 128, 13},
      {kFont, "Point Labels", 255, 255, 255, 11},
      {kFlag, "Rotation Scheme", 1, 0, 0, 0},
      {kReal, "Rotation Scheme", 0, 0, 0, 0},
      {kFlag, "Depth Cueing", 1, 0, 0, 0},
      {kFlag, "Point Drawing Style", 0, 0, 0, 0},
      {kNumber, "Point Size", 9, 2, 201, 0}}},
    {"Table",
     {{kColour, "Normal Bkgd Color", 255, 255, 255, 0},
      {kColour, "Excluded Bkgd Color", 192, 192, 192, 0},
      {kColour, "Selected Bkgd Color", 0, 0, 128, 0},
      {kFont, "Normal Text", 0, 0, 255, 12},
      {kFont, "Selected Text", 0, 255, 255, 12},
      {kFont, "Excluded Text", 255, 255, 255, 12},
      {kFlag, "Data Format", 1, 0, 0, 0},
      {kGetNumber, "Decimal Places", 4, 0, 6, 0},
      {kNumber, "Column Width", 1, 1, 16, 0}}},
    {"Dendrogram",
     {{kColour, "Border Color", 128, 0, 0, 0},
      {kColour, "Tree Color", 1, 128, 255, 0},
      {kColour, "Overview Zoomed Color", 0, 128, 0, 0},
      {kColour, "Background Color", 255, 255, 255, 0},
      {kColour, "End Point Color", 0, 0, 128, 0},
      {kFont, "Info Text", 0, 0, 128, 12},
      {kFont, "Leaf Labels", 255, 255, 0, 11},
      {kFont, "Tick Labels", 0, 0, 128, 12}}},
    {"Notes", {{kFont, "Notes Text", 0, 0, 0, 11}}},
};

}  // namespace

// Picks the section by view id and hands its entries to write in table order; id 6, for example,
// uses kSections[5], "Table".
void MvView::RestoreDefaultViewPrefs() {
  // Without this check an id of 0 or one above kViewKinds would index outside kSections.
  if (viewID_ < 1 || viewID_ > kViewKinds) {
    err_PostMessage("Illegal case in MvView :: RestoreDefaultViewPrefs");
    return;
  }
  const Section& s = kSections[viewID_ - 1];
  for (const Entry& e : s.entries) write(s.name, e);
}
