#pragma once
// Symbols grafon exports; everything else in the library stays hidden.
#define GRAFON_API __attribute__((visibility("default")))
