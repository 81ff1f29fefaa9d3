#pragma once
// What the plot window and label attribute dialogs share: the section they edit, their frame
// style, the unsigned entries written as value/minimum/maximum, and their placements.
#include "platform/user/button.h"
#include "platform/user/dialog.h"
#include "platform/user/edit_control.h"
#include "platform/user/static_control.h"
#include "platform/user/window.h"

constexpr char kChartsSection[] = "Charts";
constexpr DWORD kChartAttribFrame = WS_POPUP | 0x00C00000 | 0x00080000 | DS_MODALFRAME;

bool StoreChartUInt(const char* key, unsigned value, unsigned least, unsigned most);
// A missing placement entry is made from where the template put the dialog.
void RestoreChartDialogPlacement(HWND dialog, const char* key);
void StoreChartDialogPlacement(HWND dialog, const char* key);
