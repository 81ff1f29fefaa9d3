#pragma once
// The flat functions over the workspace's files live with the workspace's.
#include "qem/workspace/file_functions.h"
