#pragma once
// The object tree's own pictures and cursors: the four folder symbols, drawn in code, and the
// drag and drop cursors, registered on the program's module.
#include "platform/kernel/types.h"

constexpr char kOpenFolder[] = "OM_OFOLDER";
constexpr char kClosedFolder[] = "OM_CFOLDER";
constexpr char kOpenSelFolder[] = "OM_SOFOLDER";
constexpr char kClosedSelFolder[] = "OM_SCFOLDER";
constexpr int kFolderWidth = 13;
constexpr int kFolderHeight = 11;

// True when the bitmaps and cursors are all there (registered now or before).
bool RegisterObjmanResources(HINSTANCE module);
