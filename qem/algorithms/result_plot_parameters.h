#pragma once
// The block a driver fills before each call of the shared view-settings builders: which item a
// plot shows, how it is identified, which chosen-factor keys invalidate it, and its names. The
// driver clears it first (ClearPlotSpec); texts are the driver's and only read during the call.
#include "platform/kernel/types.h"

class RefLineTable;

struct ResultPlotSpec {
  ULONG itemCount;           // factors of a factor item; 0 asks GetMaxComponents
  ULONG subModelIndex;       // the Y variable or class shown; 0 none
  ULONG invalidateKeyCount;  // chosen-factor keys the plot depends on
  ULONG keyMode;             // 1 with one key: the key carries no index
  ULONG viewId;
  BYTE invalidateOnClassVar;
  BYTE modelColumnsOnly;  // the variable axis is the model's columns ("ModelColBitmap")
  const char* itemName;   // the verb an expression asks for
  const char* secondItemName;
  ULONG classVarIndex;  // class variable of a per-class display; 0 none
  BYTE setScoreAxes;
  // Handed to the plot descriptor, which owns them from then on; the builder clears the field.
  RefLineTable* vectorRefLines;
  RefLineTable* factorRefLines;
  const char* title;
  const char* folder1;
  const char* folder2;
};
