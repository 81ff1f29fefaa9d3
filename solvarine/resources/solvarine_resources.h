#pragma once
// The program's resources (dialog templates, bitmaps, icons, cursors, drawn in code) are
// registered on the application module by this one call, at start-up and in test fixtures.
class TModule;

// False without a module.
bool RegisterSolvarineResources(TModule* module);
