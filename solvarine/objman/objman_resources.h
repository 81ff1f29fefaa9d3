#pragma once
// The object tree's own pictures and cursors: the four folder symbols, drawn in code, the drag
// and drop cursors, the manager's two ribbon glyphs and its window icons, registered on the
// program's module.
#include <cstdint>

#include "platform/kernel/types.h"

constexpr char kOpenFolder[] = "OM_OFOLDER";
constexpr char kClosedFolder[] = "OM_CFOLDER";
constexpr char kOpenSelFolder[] = "OM_SOFOLDER";
constexpr char kClosedSelFolder[] = "OM_SCFOLDER";
constexpr char kContractGlyph[] = "SLVM_LEFT";
constexpr char kExpandGlyph[] = "SLVM_RIGHT";
constexpr char kObjmanIcon[] = "IDI_OBJMAN";
constexpr char kObjmanSmallIcon[] = "IDI_OBJMAN_SM";
constexpr int kFolderWidth = 13;
constexpr int kFolderHeight = 11;
// The ribbon glyphs: an arrow of black on the button face, pointing left or right, its tip at
// the middle row.
constexpr int kGlyphWidth = 16;
constexpr int kGlyphHeight = 15;
constexpr uint32_t kGlyphFace = 0xC0C0C0;
constexpr int kArrowTipRow = 7;

// True when the bitmaps and cursors are all there (registered now or before).
bool RegisterObjmanResources(HINSTANCE module);
