#pragma once
// The data-store object: the node store and its open files behind the slot interface.
#include "components/storvane/storvane.h"

// A new data store with one reference, the caller's.
IShareData* NewShareData();
// Data stores alive in this module, for DllCanUnloadNow.
LONG LiveShareData();
