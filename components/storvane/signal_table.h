#pragma once
// The data-set tree as the spectral formats see it: samples as rows, the X block's columns as
// points whose names are their abscissae, and any class and Y columns beside them.
#include <string>
#include <vector>

#include "components/storvane/node_store.h"
#include "shared/n_vector_float.h"

enum SpectrumBlock { kSpectrumX = 0, kSpectrumClass = 1, kSpectrumY = 2, kSpectrumBlocks = 3 };

struct SignalTable {
  size_t rows = 0;
  std::vector<std::string> names[kSpectrumBlocks];  // per block, its column names
  std::vector<float> values[kSpectrumBlocks];       // per block, column by column (c * rows + r)
  std::vector<std::string> samples;                 // one per row
};

// The shortest text that reads back as the same float.
std::string ShortestFloatText(float value);
// The float the whole text is (C locale, within float range), or false.
bool ParseFloatText(const char* begin, const char* end, float& value);

// The tree of the table (root 1; blocks 2, 4, 3 with their names 5; sample names 6), or false
// when there is no memory for it.
bool BuildSpectrumTree(const SignalTable& table, DetachedNode* tree);
// The table of the data set at root, or false with the reason it cannot be had.
bool TakeSignalTable(const NodeStore& store, STOR_VANE_ID root, SignalTable* table, std::string* reason);
// The i-th of n evenly spaced abscissae from first to last; the ends are exact.
double EvenAbscissa(double first, double last, size_t n, size_t i);

using SpectrumDecoder = bool (*)(const BYTE* data, size_t size, DetachedNode* tree, std::string* reason);
using SpectrumEncoder = bool (*)(const NodeStore& store, STOR_VANE_ID root, std::vector<BYTE>& bytes,
                                 std::string* reason);
// S_OK with the tree; SV_E_FILE_MISSING; SV_E_BAD_FILE with the refusal declared (path, format,
// reason), the tree left empty.
HRESULT ReadSpectrumFile(const std::string& path, const char* format, SpectrumDecoder decode, DetachedNode* tree);
// S_OK; SV_E_WRITE, declared when the table cannot be written in the format. The target is
// replaced only by a complete file.
HRESULT WriteSpectrumFile(const NodeStore& store, STOR_VANE_ID root, const char* format, SpectrumEncoder encode,
                          const std::string& path);
