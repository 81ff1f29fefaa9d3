#pragma once
// The readers of the transform lines with two items ('m', '-', 'd', 'b', 'a', 'w'): each fills
// the entry from the argument and answers the entry's kind, or 0 after posting its message.
#include "platform/kernel/types.h"
#include "solvarine/script/script_state.h"

ULONG ScanScriptMultiplyByTransform(const char* argument, ScriptTransform& entry);
ULONG ScanScriptSubtractTransform(const char* argument, ScriptTransform& entry);
ULONG ScanScriptDivideByTransform(const char* argument, ScriptTransform& entry);
ULONG ScanScriptBaselineCorrectTransform(const char* argument, ScriptTransform& entry);
ULONG ScanScriptAlignTransform(const char* argument, ScriptTransform& entry);
ULONG ScanScriptWhittakerTransform(const char* argument, ScriptTransform& entry);

// Whether the command character is a transform line.
bool IsScriptTransformCommand(char command);

// Reads one transform line into the next free entry of the list. False when the script stops:
// the list is full, or a reader of '-', 'm', 'd', 'b' or 'a' refused the line. A Whittaker line
// without its blank posts its message and takes no entry; the script goes on.
bool AppendScriptTransform(char command, const char* argument, ScriptTransformList& list);
