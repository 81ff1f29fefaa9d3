#pragma once
// The object manager's 16 x 16 node pictures, registered under the library's module handle.
#include "platform/kernel/types.h"

constexpr char kBitmapFile[] = "OM_FILE";
constexpr char kBitmapXclSet[] = "OM_XCLSET";
constexpr char kBitmapAlgRes[] = "OM_ALGRES";
constexpr char kBitmapChart[] = "OM_CHART";

// Registers the four pictures under the module; true when all four are there.
bool qemRegisterObjectBitmaps(HINSTANCE module);
