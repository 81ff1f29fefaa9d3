#pragma once
// Accelerator tables as values: made, looked at and destroyed. Nothing translates keys through
// them on a headless display.
#include <vector>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

typedef HANDLE HACCEL;

constexpr BYTE FVIRTKEY = 1, FNOINVERT = 2, FSHIFT = 4, FCONTROL = 8, FALT = 16;
// In the high word of a key message's lParam: Alt was down.
constexpr unsigned KF_ALTDOWN = 0x2000;

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);  // FALSE for a table that is not there
int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count);  // null entries: the count

#pragma GCC visibility pop
