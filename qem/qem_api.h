#pragma once
// Symbols qem exports to its host and to the tests; everything else in the library stays hidden.
#define QEM_API __attribute__((visibility("default")))
