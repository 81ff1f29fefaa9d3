/*
 * Writes a data-set tree as spectrum text that the reader beside it can take back. EncodeJcamp
 * takes the tree as a table, refuses names the format cannot carry, picks one table form for all
 * samples, and builds the text with one putBlock call per sample. The caller's bytes are assigned
 * only at the end, so a refusal leaves them as they were.
 */
#include "components/storvane/jcamp_writer.h"

#include <cstdlib>

#include "components/storvane/jcamp_reader.h"
#include "components/storvane/signal_table.h"

namespace {

// Counts the characters before the line end.
constexpr size_t kLineLimit = 79;

// A line break would end the label early, and the reader drops everything after "$$".
bool labelSafe(const std::string& text) {
  return text.find_first_of("\r\n") == std::string::npos && text.find("$$") == std::string::npos;
}

std::string valueText(float v) { return v == kMissingFloat ? std::string("?") : ShortestFloatText(v); }

void put(std::string& out, const std::string& label, const std::string& value) {
  out += "##" + label + "=" + value + "\r\n";
}

// Whether evenly spaced abscissae from the first name to the last give every name back.
bool evenlySpaced(const std::vector<float>& x) {
  // One point has no spacing to derive, so it is written as XYPOINTS.
  if (x.size() < 2) return false;
  // The ends as the reader will take them: from their written text.
  double first = std::strtod(ShortestFloatText(x.front()).c_str(), nullptr);
  double last = std::strtod(ShortestFloatText(x.back()).c_str(), nullptr);
  // Repeats the reader's own calculation and rounding; a single name that comes back different
  // rules out XYDATA.
  for (size_t i = 0; i < x.size(); ++i)
    if (static_cast<float>(EvenAbscissa(first, last, x.size(), i)) != x[i]) return false;
  return true;
}

// The ends and the count go out before the table, as the reader needs them there. An id of 0 means
// the sample stands alone and gets no BLOCK_ID.
void putBlock(std::string& out, const SignalTable& t, const std::vector<float>& x, bool even, size_t r,
              size_t id) {
  put(out, "TITLE", t.samples[r]);
  put(out, "JCAMP-DX", "4.24");
  put(out, "DATA TYPE", "SPECTRUM");
  if (id) put(out, "BLOCK_ID", std::to_string(id));
  put(out, "ORIGIN", "Solvarine");
  put(out, "OWNER", "");
  put(out, "XUNITS", "ARBITRARY UNITS");
  put(out, "YUNITS", "ARBITRARY UNITS");
  put(out, "XFACTOR", "1");
  put(out, "YFACTOR", "1");
  put(out, "FIRSTX", ShortestFloatText(x.front()));
  put(out, "LASTX", ShortestFloatText(x.back()));
  put(out, "NPOINTS", std::to_string(x.size()));
  put(out, "FIRSTY", valueText(t.values[kSpectrumX][r]));
  for (int b = kSpectrumClass; b < kSpectrumBlocks; ++b)
    for (size_t c = 0; c < t.names[b].size(); ++c)
      put(out, std::string(b == kSpectrumClass ? "$CLASS " : "$Y ") + t.names[b][c], valueText(t.values[b][c * t.rows + r]));
  // Values lie column by column: with 3 samples, variable 2 of sample 1 is at 2 * 3 + 1 = 7.
  auto y = [&](size_t i) { return valueText(t.values[kSpectrumX][i * t.rows + r]); };
  if (even) {
    put(out, "XYDATA", "(X++(Y..Y))");
    std::string line;
    for (size_t i = 0; i < x.size(); ++i) {
      std::string v = y(i);
      // The 1 is the blank before the value. A line of 74 characters still takes a value of 4,
      // making 79, but a value of 5 starts a new line.
      if (!line.empty() && line.size() + 1 + v.size() > kLineLimit) {
        out += line + "\r\n";
        line.clear();
      }
      // Each line opens with the abscissa of its first value, which the reader checks to within
      // half a step.
      if (line.empty()) line = ShortestFloatText(x[i]);
      line += " " + v;
    }
    out += line + "\r\n";
  } else {
    put(out, "XYPOINTS", "(XY..XY)");
    for (size_t i = 0; i < x.size(); ++i) out += ShortestFloatText(x[i]) + ", " + y(i) + "\r\n";
  }
  put(out, "END", "");
}

}  // namespace

bool EncodeJcamp(const NodeStore& store, STOR_VANE_ID root, std::vector<BYTE>& bytes, std::string* reason) {
  auto refuse = [&](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  SignalTable t;
  if (!TakeSignalTable(store, root, &t, reason)) return false;
  std::vector<float> x;
  // The numbers are what is kept, not their spelling: the reader names variables by the shortest
  // text of each number.
  for (const std::string& name : t.names[kSpectrumX]) {
    float v = 0;
    if (!ParseFloatText(name.data(), name.data() + name.size(), v))
      return refuse("the variable name \"" + name + "\" is not a number");
    x.push_back(v);
  }
  for (const std::string& s : t.samples)
    if (!labelSafe(s)) return refuse("the sample name \"" + s + "\" cannot stand in a label");
  // The reader ends a label at its first '=', trims the blanks around a name and refuses a file
  // with a NUL byte, so such names could not come back unchanged.
  for (int b = kSpectrumClass; b < kSpectrumBlocks; ++b)
    for (const std::string& n : t.names[b])
      if (!labelSafe(n) || n.find('=') != std::string::npos || n.empty() || n != std::string(n.c_str()) ||
          n.front() == ' ' || n.back() == ' ')
        return refuse("the column name \"" + n + "\" cannot stand in a label");
  bool even = evenlySpaced(x);
  std::string out;
  // Several samples need a link block around them, whose ##BLOCKS= must equal the number of blocks
  // inside; their ids count from 1.
  if (t.rows == 1) {
    putBlock(out, t, x, even, 0, 0);
  } else {
    put(out, "TITLE", "Solvarine data set");
    put(out, "JCAMP-DX", "4.24");
    put(out, "DATA TYPE", "LINK");
    put(out, "BLOCKS", std::to_string(t.rows));
    put(out, "ORIGIN", "Solvarine");
    put(out, "OWNER", "");
    for (size_t r = 0; r < t.rows; ++r) putBlock(out, t, x, even, r, r + 1);
    put(out, "END", "");
  }
  bytes.assign(out.begin(), out.end());
  return true;
}

HRESULT WriteJcampFile(const NodeStore& store, STOR_VANE_ID root, const std::string& path) {
  return WriteSpectrumFile(store, root, kJcampFormatName, EncodeJcamp, path);
}
