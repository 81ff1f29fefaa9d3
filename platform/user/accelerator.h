#pragma once
// Accelerator tables as values: made, looked at and destroyed. Nothing translates keys through
// them on a headless display.
#include <vector>

#include "platform/kernel/types.h"

typedef HANDLE HACCEL;

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);  // FALSE for a table that is not there
int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count);  // null entries: the count
