/*
 * Draws the bitmaps, icons and cursors of the views and registers them under a module, so that
 * they can be loaded by name. qemRegisterViewResources joins eight prefixes with four suffixes
 * into 32 names, adds the tool names and passes each to registerName. That function picks the kind
 * of resource from the name's text and draws a picture only if the module lacks the name. No state
 * is kept here; the module itself shows what is already registered.
 */
#include "qem/workspace/view_resources.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/cursor.h"
#include "platform/user/icon_resource.h"

namespace {

const char* const kViewPrefixes[] = {"MCURV", "CMPS", "ARRAY", "SCAT2", "SCAT3", "DTBL", "DEND", "NOTES"};
const char* const kViewSuffixes[] = {"_BMP_SHOWAS", "_BMP_THUMBNAIL", "_ICON_REGULAR", "_ICON_SMALL"};
// The spelling decides the kind: _ICON_ makes an icon, _CUR_ a cursor, and anything else, such as
// HELP_TOOL, a bitmap.
const char* const kToolNames[] = {
    "SHARED_BMP_AXIS_SELECT", "SHARED_BMP_BLANKING", "SHARED_BMP_INFO",   "SHARED_BMP_POINT_LBL",
    "SHARED_BMP_SELECT",      "SHARED_BMP_ZOOM",     "SHARED_BMP_CUT",    "SHARED_BMP_COPY",
    "SHARED_BMP_PASTE",       "SHARED_CUR_INFO",     "SHARED_CUR_SELECT", "SHARED_CUR_ZOOM",
    "DEND_BMP_DEFAULT",       "DEND_BMP_DRAG",       "DEND_BMP_NODE",     "DEND_CUR_QUESTION",
    "DEND_CUR_CRNDE",         "DEND_CUR_CRNDW",      "DTBL_BMP_GOTO_X",   "DTBL_BMP_GOTO_C",
    "DTBL_BMP_GOTO_Y",        "DTBL_BMP_CANCEL",     "DTBL_BMP_OK",       "DTBL_CUR_PLUS",
    "GRAB_OBJECT_TOOL",       "HELP_TOOL",           "SHRINK_TOOL",       "EXPAND_TOOL",
    // The line plot's and the 3-D view's own tools, and the multiplot's window icons.
    "MCURV_BMP_RANGE_SELECT", "MCURV_BMP_STROBE",    "SCAT3_BMP_SPIN",    "SCAT3_BMP_SPINCCW",
    "SCAT3_BMP_SPINCW",       "SCAT3_BMP_SPINDOWN",  "SCAT3_BMP_SPINLEFT", "SCAT3_BMP_SPINRIGHT",
    "SCAT3_BMP_SPINUP",       "MULTI_ICON_REGULAR",  "MULTI_ICON_SMALL",
};

constexpr int kBitmapSide = 16;
constexpr int kSmallIconSide = 16;

// Each name gets its own ink, so pictures tell apart on screen.
uint32_t inkOf(const std::string& name) {
  // The hash depends on the name alone, so a picture keeps its ink from run to run. Unsigned
  // arithmetic wraps on overflow, which is intended here.
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  // The mask holds each colour byte to at most 127, darker than the 0xC0C0C0 ground of the
  // bitmaps, and clears the top byte.
  return h & 0x7F7F7F;
}

// A frame with a diagonal: '#' where the sketch has ink.
bool inked(int x, int y, int side) { return x == 0 || y == 0 || x == side - 1 || y == side - 1 || x == y; }

std::vector<uint32_t> sketch(int side, uint32_t ink, uint32_t back) {
  // Pixels lie row by row: with side 16, x = 3 and y = 2 give index 35.
  std::vector<uint32_t> pixels(static_cast<size_t>(side * side), back);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (inked(x, y, side)) pixels[static_cast<size_t>(y * side + x)] = ink;
  return pixels;
}

// A small icon is its 16 x 16 sketch in the top left corner of the icon's square.
std::vector<uint32_t> smallIcon(uint32_t ink) {
  // The two squares have different row lengths, so the copy below indexes each with its own side.
  // kIconSide must not be smaller than kSmallIconSide, or the copy would run past a row.
  std::vector<uint32_t> pixels(static_cast<size_t>(kIconSide * kIconSide), kIconTransparent);
  std::vector<uint32_t> small = sketch(kSmallIconSide, ink, kIconTransparent);
  for (int y = 0; y < kSmallIconSide; ++y)
    for (int x = 0; x < kSmallIconSide; ++x)
      pixels[static_cast<size_t>(y * kIconSide + x)] = small[static_cast<size_t>(y * kSmallIconSide + x)];
  return pixels;
}

// A cross centred on the hot spot, white on black, the rest transparent.
CursorImage crossCursor() {
  CursorImage image{};
  // A set AND bit with a clear XOR bit leaves the screen pixel as it is, so the cursor starts
  // fully transparent.
  std::memset(image.andMask, 0xFF, sizeof image.andMask);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if ((x == 15 || y == 15) && x > 4 && x < 27 && y > 4 && y < 27) {
        // A row of 32 pixels takes four bytes, leftmost pixel in the highest bit. For x = 15, y =
        // 5 that is byte 21 and bit 0x01. Clearing it in the AND mask and setting it in the XOR
        // mask gives white.
        image.andMask[y * 4 + x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
        image.xorMask[y * 4 + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      }
  image.hotSpot = POINT{15, 15};
  return image;
}

// True when the name was already there or has now been registered; an existing picture is not
// replaced.
bool registerName(HINSTANCE module, const std::string& name) {
  const uint32_t ink = inkOf(name);
  if (name.find("_ICON_") != std::string::npos) {
    const bool small = name.find("_SMALL") != std::string::npos;
    return IsIconResourceRegistered(module, name.c_str()) ||
           RegisterIconResource(module, name.c_str(),
                                (small ? smallIcon(ink) : sketch(kIconSide, ink, kIconTransparent)).data());
  }
  if (name.find("_CUR_") != std::string::npos)
    return LoadCursor(module, name.c_str()) || RegisterCursorResource(module, name.c_str(), crossCursor());
  if (HBITMAP there = LoadBitmapA(module, name.c_str())) {
    // The load only tests for presence, but it creates a bitmap object that would leak if it were
    // not deleted.
    DeleteObject(there);
    return true;
  }
  return RegisterBitmapResource(module, name.c_str(), kBitmapSide, kBitmapSide,
                                sketch(kBitmapSide, ink, 0xC0C0C0).data());
}

}  // namespace

bool qemRegisterViewResources(HINSTANCE module) {
  bool ok = true;
  for (const char* prefix : kViewPrefixes)
    for (const char* suffix : kViewSuffixes) ok = registerName(module, std::string(prefix) + suffix) && ok;
  // The call stands left of && so that it runs even after an earlier failure; the other way round,
  // one failed name would keep the rest from being registered.
  for (const char* name : kToolNames) ok = registerName(module, name) && ok;
  return ok;
}
