#pragma once
#include "grafon/grafon_api.h"
// The save dialog of chart exports. Its filter, extension and buffer size come from the first
// call and hold for the process; a name "|stem" proposes stem000.ext, stem001.ext, ...
class MvWindow;

// Nonzero when a name was confirmed; name is in and out (emptied when nothing was chosen).
GRAFON_API int FileSaveDlg(MvWindow* window, const char* filter, const char* defaultExtension, const char* title, char* name,
                unsigned size);
// The name the dialog holds: the one it last proposed, or the one last confirmed.
GRAFON_API const char* FileSaveDlgName();
