#pragma once
// The data-store object: the node store and its open files behind the slot interface.
#include "interfaces/storvane.h"

// A new data store with one reference, the caller's.
IShareData* NewShareData();
// Data stores alive in this module, for DllCanUnloadNow.
LONG LiveShareData();
