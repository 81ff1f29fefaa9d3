#pragma once
// The picture of a view as an enhanced or plain metafile, shared by the two view-server bases.
#include <functional>

#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"

class MvDC;

namespace vs {

// The description the pictures carry: application name, NUL, picture name, NUL, NUL.
extern const char kMetafileDescription[];

// draw paints the view on a metafile DC of the window's copy rectangle, framed in hundredths of
// a millimetre of the screen; the picture goes to the clipboard (file null) or to file. 1 when
// placed or written; 0, having placed nothing, when the screen, the metafile or the clipboard
// fails (a beep when the clipboard cannot be opened or emptied).
int CopyEnhancedMetaImage(HWND window, const RECT& copy, const std::function<void(MvDC*)>& draw, const char* file);
// The same as a plain metafile recorded against the window's own DC; on the clipboard as a
// picture in 0.01 mm / 3 (mapping mode 1) that holds its own copy of the metafile.
int CopyMetaImage(HWND window, const RECT& copy, const std::function<void(MvDC*)>& draw, const char* file);

}  // namespace vs
