#pragma once
// The flat functions over the workspace's files.
#include "qem/qem_api.h"

class MvName;

// The next save asks for a file name; answers the flag.
QEM_API bool qemFileForceSaveAs(bool force);
// The current data file's name; null when there is none.
QEM_API MvName* qemFSMDataFileName();
