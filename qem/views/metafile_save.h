#pragma once
// The picture save dialog the two view-server bases share.
#include <functional>

#include "qem/views/metafile_type.h"

class MvWindow;

namespace vs {

// Asks for a file name proposed as "plot" with a running number, the kind of picture chosen by
// the preference "Metafile" "Type" (true: plain), and writes it there through copy (the view's
// XfrImageToClipboard); a write that fails is reported in the workspace's save-failure box. The
// working folder is the same afterwards in every case.
void SaveMetafile(MvWindow* window, const std::function<int(MvMetafileType, const char*)>& copy);

}  // namespace vs
