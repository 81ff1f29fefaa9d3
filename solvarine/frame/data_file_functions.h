#pragma once
// The layer functions that load and save the workspace's data file: the wait cursor, the charts
// and the object manager around qem's load and save, and the current file they leave behind.
#include "qem/files/file.h"

// qem's load result: 1 loaded; anything else failed. A name ending in ".SLV2" (any case) loads
// as type 1 whatever type was asked. Type and subtype come back as qem read the file.
ULONG SlvLoadFile(const char* name, FILE_TYPE_TAG* type, ULONG* subType);
// Saves under name (none: the current file's). Type 0 takes the current file's type and subtype.
// A name with '.' then '*' or '?' is cut after that '.'; a name ending in '.' takes the type's
// extension. True when saved.
bool SlvSaveFile(const char* name, FILE_TYPE_TAG type, ULONG subType);
// Saves under the new name, which becomes the current file. True when saved.
bool SlvSaveDataFileAs(const char* name, FILE_TYPE_TAG type, ULONG subType);
