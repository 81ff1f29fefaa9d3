#pragma once
// The pictures of the view kinds: every bitmap, icon and cursor name a view or the view catalogue
// loads from the library's module, drawn here as sketches of our own.
#include "platform/kernel/types.h"

// Registers them all under the module; true when every one is there.
bool qemRegisterViewResources(HINSTANCE module);
