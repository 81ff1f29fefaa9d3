#pragma once
// The one object of the file-dialog component: reads the parameter record of a node, shows the
// platform's open or save dialog and writes the answer back into the record.
#include <atomic>

#include "interfaces/filedialog.h"
#include "platform/com/error_info.h"

namespace filedialog {

// Objects alive in the process.
std::atomic<long>& LiveServers();
// A new server with one reference.
IUnknown* NewFileDialogs();

}  // namespace filedialog
