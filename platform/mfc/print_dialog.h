#pragma once
// The print dialog's record, as far as the default printer's device mode and names are asked for.
#include "platform/kernel/types.h"

struct PRINTDLG {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;   // a movable block holding a DEVMODE
  HGLOBAL hDevNames;  // a movable block holding a DEVNAMES and its texts
  HDC hDC;
  DWORD Flags;
};

// Offsets, in bytes from the record's start, of the driver, device and output texts.
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};

constexpr WORD DN_DEFAULTPRN = 0x0001;
