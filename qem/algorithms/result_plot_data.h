#pragma once
// Plot data kept as an item of its result. A result read back from a project already holds the
// item, so its plot shows that one rather than filing another copy on every load.
class AlgResultID;
class DataType;

// The descriptor being filled takes the result root's item of this name when there is one,
// else the given data, added under the root by that name; false when the stack refuses.
bool AddResultPlotData(AlgResultID* id, DataType* data, const char* name);
