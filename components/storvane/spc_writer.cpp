/*
 * Encodes a data set as the bytes of an SPC file that DecodeSpc can read back. EncodeSpc takes the
 * tree as a SignalTable, refuses names the format or its log could not carry, and works out all
 * sizes before it allocates the buffer once. The header, optional X array, subfiles and log are
 * then written at fixed positions in that buffer. WriteSpcFile hands this encoder to the shared
 * routine that deals with the file.
 */
#include "components/storvane/spc_writer.h"

#include <cstring>

#include "components/storvane/spc_reader.h"
#include "components/storvane/signal_table.h"

namespace {

// Overwrites four bytes in place without a bounds check, so the buffer must already have its final
// size.
void put32(std::vector<BYTE>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<BYTE>(v >> (8 * k));
}
void putFloat(std::vector<BYTE>& b, size_t at, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put32(b, at, bits);
}
// Low word first, the order in which the reader joins the halves.
void putDouble(std::vector<BYTE>& b, size_t at, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  put32(b, at, static_cast<uint32_t>(bits));
  put32(b, at + 4, static_cast<uint32_t>(bits >> 32));
}

// The reader splits the log at either character, so a name holding one would break into two
// entries.
bool lineSafe(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

// Writes the entries the reader's log parser expects, with samples numbered from 1. A Y column
// "conc" with 1.5 and a missing value becomes "$Y conc=1.5,?".
std::string logText(const SignalTable& t) {
  std::string text;
  for (size_t r = 0; r < t.rows; ++r) text += "$SAMPLE " + std::to_string(r + 1) + "=" + t.samples[r] + "\r\n";
  for (int b = kSpectrumClass; b < kSpectrumBlocks; ++b)
    for (size_t c = 0; c < t.names[b].size(); ++c) {
      text += (b == kSpectrumClass ? "$CLASS " : "$Y ") + t.names[b][c] + "=";
      for (size_t r = 0; r < t.rows; ++r) {
        float v = t.values[b][c * t.rows + r];
        text += (r ? "," : "") + (v == kMissingFloat ? std::string("?") : ShortestFloatText(v));
      }
      text += "\r\n";
    }
  return text;
}

}  // namespace

bool EncodeSpc(const NodeStore& store, STOR_VANE_ID root, std::vector<BYTE>& bytes, std::string* reason) {
  auto refuse = [&](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  SignalTable t;
  if (!TakeSignalTable(store, root, &t, reason)) return false;
  std::vector<float> x;
  for (const std::string& name : t.names[kSpectrumX]) {
    float v = 0;
    if (!ParseFloatText(name.data(), name.data() + name.size(), v))
      return refuse("the variable name \"" + name + "\" is not a number");
    x.push_back(v);
  }
  // An '=' is allowed here because the reader splits at the first one, which follows the number. A
  // NUL would end the log text early for the reader.
  for (const std::string& s : t.samples)
    if (!lineSafe(s) || s.find('\0') != std::string::npos) return refuse("the sample name \"" + s + "\" cannot stand in the log");
  // In a column name an '=' would move the split and push part of the name into the values.
  for (int b = kSpectrumClass; b < kSpectrumBlocks; ++b)
    for (const std::string& n : t.names[b])
      if (!lineSafe(n) || n.find('=') != std::string::npos || n.empty())
        return refuse("the column name \"" + n + "\" cannot stand in the log");
  size_t points = x.size(), rows = t.rows;
  if (points > 0xFFFFFFFFu || rows > 0xFFFFFFFFu) return refuse("the table is larger than the format holds");
  // Regenerates the abscissae just as the reader will and drops the X array only if all match as
  // floats. For 1, 2, 4 the middle one would come back as 2.5, so the array is kept.
  bool even = true;
  for (size_t i = 0; i < points; ++i)
    even = even && static_cast<float>(EvenAbscissa(x.front(), x.back(), points, i)) == x[i];
  BYTE flags = static_cast<BYTE>((rows > 1 ? kSpcMulti : 0) | (even ? 0 : kSpcXValues));
  size_t xBytes = even ? 0 : 4 * points;
  size_t per = kSpcSubheaderBytes + 4 * points;
  // With 2 rows of 3 evenly spaced points, per is 32 + 12 = 44 and the log starts at 512 + 88 =
  // 600.
  size_t logAt = kSpcHeaderBytes + xBytes + rows * per;
  std::string text = logText(t);
  // The extra byte is the NUL that ends the text.
  size_t logSize = kSpcLogHeaderBytes + text.size() + 1;
  // The log's offset and size are stored in 32 bits.
  if (logAt + logSize > 0xFFFFFFFFu) return refuse("the table is larger than the format holds");
  // Zeroes everything first, so fields not set below, and the text's closing NUL, are 0.
  bytes.assign(logAt + logSize, 0);
  bytes[kSpcFlagsAt] = flags;
  bytes[kSpcVersionAt] = kSpcVersionByte;
  bytes[kSpcExponentAt] = 0x80;
  put32(bytes, kSpcPointsAt, static_cast<uint32_t>(points));
  putDouble(bytes, kSpcFirstAt, x.front());
  putDouble(bytes, kSpcLastAt, x.back());
  put32(bytes, kSpcSubfilesAt, static_cast<uint32_t>(rows));
  put32(bytes, kSpcLogAt, static_cast<uint32_t>(logAt));
  for (size_t i = 0; !even && i < points; ++i) putFloat(bytes, kSpcHeaderBytes + 4 * i, x[i]);
  for (size_t r = 0; r < rows; ++r) {
    size_t at = kSpcHeaderBytes + xBytes + r * per;
    // The reader of a multi-file looks here for the float mark, not in the header.
    bytes[at + 1] = 0x80;
    // The subfile's index in 16 bits, low byte first: row 258 gives 2, then 1. Higher bits are
    // dropped.
    bytes[at + 2] = static_cast<BYTE>(r);
    bytes[at + 3] = static_cast<BYTE>(r >> 8);
    put32(bytes, at + 16, static_cast<uint32_t>(points));
    for (size_t i = 0; i < points; ++i)
      putFloat(bytes, at + kSpcSubheaderBytes + 4 * i, t.values[kSpectrumX][i * rows + r]);
  }
  put32(bytes, logAt, static_cast<uint32_t>(logSize));
  put32(bytes, logAt + 4, static_cast<uint32_t>(logSize));
  put32(bytes, logAt + 8, static_cast<uint32_t>(kSpcLogHeaderBytes));
  std::memcpy(bytes.data() + logAt + kSpcLogHeaderBytes, text.data(), text.size());
  return true;
}

HRESULT WriteSpcFile(const NodeStore& store, STOR_VANE_ID root, const std::string& path) {
  return WriteSpectrumFile(store, root, kSpcFormatName, EncodeSpc, path);
}
