#pragma once
// The framework's edit control, which drawing-library edit windows derive from, is the first
// framework's own.
#include "platform/owl/edit.h"
