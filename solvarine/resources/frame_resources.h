#pragma once
// The main window's resources: the tool-bar and status-bar button glyphs (named "#<command>")
// and the frame's large and small icons ("#1001", "#1002"), drawn in code.
#include <string>

#include "platform/kernel/types.h"

constexpr int kButtonGlyphWidth = 16, kButtonGlyphHeight = 15;

// "#<id>": the name a numbered resource is registered under.
std::string NumberedResourceName(int id);
bool RegisterFrameResources(HINSTANCE module);
