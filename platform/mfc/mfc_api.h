#pragma once
// Symbols the second class framework exports; everything else in the library stays hidden.
#define MFC_API __attribute__((visibility("default")))
