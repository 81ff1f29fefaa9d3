#pragma once
// Non-owning stand-ins for handles the framework did not make (what FromHandle and a selection's
// previous object answer): one per handle and kind on each thread, kept until the thread calls
// AfxDeleteTempMaps (when its message loop goes idle) or ends. Freeing one never touches its
// handle.
#include <cstdint>

#include "platform/kernel/types.h"
#include "platform/mfc/object.h"

MFC_API void AfxDeleteTempMaps();

namespace mfc {

enum class TempKind : uint8_t { Gdi, Pen, Brush, Font, Bitmap, Rgn, DC, Wnd };

// The temporary of that kind for the handle, or null; Make builds one when there is none yet and
// Forget frees it, each given the object as a CObject.
using TempMake = CObject* (*)(HANDLE);
using TempForget = void (*)(CObject*);
MFC_API CObject* TempFor(TempKind kind, HANDLE handle, TempMake make, TempForget forget);
// Live temporaries of the calling thread.
MFC_API size_t TempCount();

}  // namespace mfc
