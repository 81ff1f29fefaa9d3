#pragma once
// The road of every verb the main program sends to the active chart.
#include <functional>

class DataType;
class ViewVerbInfo;

typedef std::function<void(ViewVerbInfo&)> VerbRecordFill;

// Sends the verb to the active chart; without one nothing is sent and the answer is null. With a
// fill the verb carries a new record holding one reference, its fetch-device-context flag set and
// then completed by the fill, released after the call; without one it carries none. The chart's
// answer gets one reference for the caller when kept, else one reference is added and dropped
// so that an answer nobody holds is destroyed (and null is answered).
DataType* SendChartVerb(const char* verb, const VerbRecordFill& fill, bool keepAnswer);
