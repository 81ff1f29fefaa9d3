#pragma once
// What a host includes: every flat-function header of the library.
#include "qem/library/library_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/workspace/best_selection_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/rule_functions.h"
#include "qem/workspace/selection_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/frame/frame_functions.h"
#include "qem/frame/drag_drop_functions.h"
#include "qem/algorithms/algorithms_functions.h"
#include "qem/charts/charts_functions.h"
#include "qem/files/files_functions.h"
