#pragma once
// What the plot window and label attribute dialogs share: the section they edit, their frame
// style and the unsigned entries written as value/minimum/maximum.
#include "platform/user/button.h"
#include "platform/user/dialog.h"
#include "platform/user/edit_control.h"
#include "platform/user/static_control.h"
#include "platform/user/window.h"

constexpr char kChartsSection[] = "Charts";
constexpr DWORD kChartAttribFrame = WS_POPUP | 0x00C00000 | 0x00080000 | DS_MODALFRAME;

bool StoreChartUInt(const char* key, unsigned value, unsigned least, unsigned most);
