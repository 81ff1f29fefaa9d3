#include "solvarine/frame/build_stamp.h"

// The compiler's clock as this file was compiled, kept in one file for both readers.
const char* BuildDate() { return __DATE__; }
const char* BuildTime() { return __TIME__; }
