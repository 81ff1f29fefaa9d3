/*
 * Decodes an SPC file held in memory into a data-set tree. DecodeSpc lets a Decoder fill a
 * SignalTable, and BuildSpectrumTree turns that table into the tree only after the whole input has
 * been accepted. Inside the Decoder the header comes first, then the abscissae, the subfiles'
 * values and last the log, whose sample numbers and column lengths are checked against the row
 * count set before it. A refusal stops the run and leaves its reason, with a byte offset, for the
 * caller.
 */
#include "components/storvane/spc_reader.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "components/storvane/signal_table.h"

namespace {

// Assembles the word byte by byte, so neither the host's byte order nor the alignment of p
// matters. The caller must know that four bytes are there.
unsigned long u32(const BYTE* p) {
  return static_cast<unsigned long>(p[0]) | static_cast<unsigned long>(p[1]) << 8 |
         static_cast<unsigned long>(p[2]) << 16 | static_cast<unsigned long>(p[3]) << 24;
}
// Copies the bits with memcpy because reading them through a float pointer would break the
// aliasing rules.
float f32(const BYTE* p) {
  uint32_t bits = static_cast<uint32_t>(u32(p));
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
// The low word comes first in the file.
double f64(const BYTE* p) {
  uint64_t bits = static_cast<uint64_t>(u32(p)) | static_cast<uint64_t>(u32(p + 4)) << 32;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// Borrows the bytes without copying them, so the buffer must outlive the decoder.
class Decoder {
 public:
  Decoder(const BYTE* data, size_t size) : d_(data), size_(size) {}

  // On false the table may be partly filled and must be dropped; Reason() then says why.
  bool Run(SignalTable& t) {
    if (size_ < kSpcHeaderBytes) return fail(0, "the file is shorter than the 512-byte header");
    BYTE flags = d_[kSpcFlagsAt], version = d_[kSpcVersionAt];
    if (version == 0x4C) return fail(kSpcVersionAt, "the big-endian layout (0x4C) is not read");
    if (version == 0x4D) return fail(kSpcVersionAt, "the old layout (0x4D) is not read");
    if (version != kSpcVersionByte) return fail(kSpcVersionAt, "the version byte is not that of an SPC file");
    if (flags & kSpcPairs) return fail(kSpcFlagsAt, "files of X,Y pairs per subfile are not read");
    signed char exponent = static_cast<signed char>(d_[kSpcExponentAt]);
    unsigned long points = u32(d_ + kSpcPointsAt), subfiles = u32(d_ + kSpcSubfilesAt), log = u32(d_ + kSpcLogAt);
    bool multi = flags & kSpcMulti, shortValues = flags & kSpcShortValues;
    size_t n = multi ? subfiles : 1;
    if (points == 0) return fail(kSpcPointsAt, "the file holds no points");
    if (n == 0) return fail(kSpcSubfilesAt, "the multi-file holds no subfiles");
    // The size is at least 512 here, so the subtraction cannot wrap. A log needs its whole 64-byte
    // header: in a file of 1000 bytes the last offset accepted is 936.
    if (log && (log < kSpcHeaderBytes || log > size_ - kSpcLogHeaderBytes || size_ < kSpcLogHeaderBytes))
      return fail(kSpcLogAt, "the log offset " + std::to_string(log) + " lies past the end of the file");
    // The X array and the subfiles must end where the log begins, or at the end of the file when
    // there is none.
    size_t limit = log ? log : size_;
    size_t width = shortValues ? 2 : 4;
    size_t avail = limit - kSpcHeaderBytes;
    if (points > avail / 4) return fail(kSpcPointsAt, "the " + std::to_string(points) + " points do not fit in the file");
    size_t xBytes = (flags & kSpcXValues) ? 4 * size_t(points) : 0;
    // Cannot wrap, as points is at most avail / 4.
    avail -= xBytes;
    size_t per = kSpcSubheaderBytes + width * points;
    // Divides instead of multiplying, so a huge subfile count cannot overflow. With 200 bytes left
    // and 10 float points, per is 32 + 40 = 72 and at most 2 subfiles fit.
    if (n > avail / per)
      return fail(kSpcSubfilesAt, std::to_string(n) + " subfiles of " + std::to_string(points) + " points do not fit in the file");
    if (!abscissae(flags, points, t)) return false;
    t.rows = n;
    t.values[kSpectrumX].assign(size_t(points) * n, 0.0f);
    size_t at = kSpcHeaderBytes + xBytes;
    for (size_t r = 0; r < n; ++r, at += per) {
      // Byte 0x80 read as signed is -128, the mark for floats. A multi-file has its exponent in
      // the second byte of each subheader, so the mark is tested again for each subfile.
      int e = multi ? static_cast<signed char>(d_[at + 1]) : exponent;
      if (e == -128 && shortValues) return fail(multi ? at + 1 : kSpcExponentAt, "16-bit values cannot be floats");
      for (size_t i = 0; i < points; ++i) {
        const BYTE* p = d_ + at + kSpcSubheaderBytes + i * width;
        // Integers are fractions scaled by the exponent: the 32-bit value 2^30 with exponent 2
        // gives 2^30 * 2^-30 = 1, and the 16-bit value 16384 with exponent 3 gives 2^14 * 2^-13 =
        // 2.
        double v = e == -128       ? f32(p)
                   : shortValues ? std::ldexp(static_cast<int16_t>(p[0] | p[1] << 8), e - 16)
                                 : std::ldexp(static_cast<int32_t>(u32(p)), e - 32);
        // The negated test also catches NaN, for which any comparison is false. Only stored floats
        // can fail it: scaled integers stay within 2^126.
        if (!(std::fabs(v) <= FLT_MAX)) return fail(static_cast<size_t>(p - d_), "the value is not a finite single-precision number");
        // Subfiles are read row by row but the table is laid out column by column, hence the
        // stride of n.
        t.values[kSpectrumX][i * n + r] = static_cast<float>(v);
      }
    }
    // Samples the log does not name keep an empty name.
    t.samples.assign(n, std::string());
    return !log || logBlock(log, t);
  }
  const std::string& Reason() const { return reason_; }

 private:
  // Returns false so that a check can record its reason and leave in one statement.
  bool fail(size_t offset, const std::string& what) {
    reason_ = "byte offset " + std::to_string(offset) + ": " + what;
    return false;
  }

  // Names the X columns by their abscissae. The stored ends matter only when the file has no X
  // array; the array, if present, directly follows the header.
  bool abscissae(BYTE flags, size_t points, SignalTable& t) {
    double first = f64(d_ + kSpcFirstAt), last = f64(d_ + kSpcLastAt);
    if (!(flags & kSpcXValues) && !(std::fabs(first) <= FLT_MAX && std::fabs(last) <= FLT_MAX))
      return fail(kSpcFirstAt, "the first and last abscissae are not finite single-precision numbers");
    t.names[kSpectrumX].reserve(points);
    for (size_t i = 0; i < points; ++i) {
      double x = (flags & kSpcXValues) ? f32(d_ + kSpcHeaderBytes + 4 * i) : EvenAbscissa(first, last, points, i);
      if (!(std::fabs(x) <= FLT_MAX))
        return fail((flags & kSpcXValues) ? kSpcHeaderBytes + 4 * i : kSpcFirstAt, "an abscissa is not a finite single-precision number");
      t.names[kSpectrumX].push_back(ShortestFloatText(static_cast<float>(x)));
    }
    return true;
  }

  // Run has already made sure that the 64-byte log header lies inside the file, so both words can
  // be read before the block's own size is checked.
  bool logBlock(size_t log, SignalTable& t) {
    unsigned long blockSize = u32(d_ + log), textAt = u32(d_ + log + 8);
    if (blockSize < kSpcLogHeaderBytes || blockSize > size_ - log)
      return fail(log, "the log block of " + std::to_string(blockSize) + " bytes does not fit in the file");
    // An offset equal to the block size is accepted and means an empty text.
    if (textAt < kSpcLogHeaderBytes || textAt > blockSize) return fail(log + 8, "the log text lies outside the log block");
    const char* b = reinterpret_cast<const char*>(d_ + log + textAt);
    const char* e = reinterpret_cast<const char*>(d_ + log + blockSize);
    const char* nul = static_cast<const char*>(std::memchr(b, 0, static_cast<size_t>(e - b)));
    // The text ends at its first NUL, or at the block's end if it has none.
    if (nul) e = nul;
    while (b < e) {
      const char* end = b;
      while (end < e && *end != '\r' && *end != '\n') ++end;
      if (!entry(std::string(b, end), log + textAt + static_cast<size_t>(b - reinterpret_cast<const char*>(d_ + log + textAt)), t))
        return false;
      // Skips a whole run of line-end characters, so CR LF counts as one break and blank lines
      // vanish.
      b = end;
      while (b < e && (*b == '\r' || *b == '\n')) ++b;
    }
    return true;
  }

  // Splits at the first '=', so a sample name may itself contain one. If a sample is named twice,
  // the later line wins.
  bool entry(const std::string& line, size_t offset, SignalTable& t) {
    size_t eq = line.find('=');
    if (eq == std::string::npos || line.empty() || line[0] != '$') return true;  // another program's entry
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key.rfind("$SAMPLE ", 0) == 0) {
      std::string k = key.substr(8);
      char* stop = nullptr;
      unsigned long index = std::strtoul(k.c_str(), &stop, 10);
      // Numbers count from 1. Trailing characters leave stop short of the end, and a number too
      // large for strtoul comes back as its maximum, which exceeds the row count.
      if (k.empty() || *stop || index < 1 || index > t.rows) return fail(offset, "the log names a sample the file does not hold");
      t.samples[index - 1] = value;
      return true;
    }
    int block = key.rfind("$CLASS ", 0) == 0 ? kSpectrumClass : key.rfind("$Y ", 0) == 0 ? kSpectrumY : -1;
    // Other keys that begin with '$' are passed over as well.
    if (block < 0) return true;
    std::string name = key.substr(block == kSpectrumClass ? 7 : 3);
    std::vector<float> values;
    size_t from = 0;
    // Takes one field per round: "1,?,3" gives 1, the missing value and 3.
    for (;;) {
      size_t comma = value.find(',', from);
      std::string v = value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      float f = kMissingFloat;
      if (v != "?" && !ParseFloatText(v.data(), v.data() + v.size(), f))
        return fail(offset, "the log's column \"" + name + "\" holds something that is not a number");
      values.push_back(f);
      if (comma == std::string::npos) break;
      // Another comma after the last sample means too many values, so an overlong line is refused
      // before the rest is parsed.
      if (values.size() >= t.rows) return fail(offset, "the log's column \"" + name + "\" holds more values than samples");
      from = comma + 1;
    }
    if (values.size() != t.rows || value.empty())
      return fail(offset, "the log's column \"" + name + "\" does not hold one value per sample");
    // Name and values are appended together, only after the whole column has passed, which keeps
    // the two lists in step. A repeated name adds another column.
    t.names[block].push_back(name);
    t.values[block].insert(t.values[block].end(), values.begin(), values.end());
    return true;
  }

  const BYTE* d_;
  size_t size_;
  std::string reason_;
};

}  // namespace

bool DecodeSpc(const BYTE* data, size_t size, DetachedNode* tree, std::string* reason) {
  Decoder decoder(data, size);
  SignalTable table;
  if (!decoder.Run(table)) {
    if (reason) *reason = decoder.Reason();
    return false;
  }
  if (!BuildSpectrumTree(table, tree)) {
    if (reason) *reason = "there is no memory for a table of " + std::to_string(table.rows) + " spectra";
    return false;
  }
  return true;
}

HRESULT ReadSpcFile(const std::string& path, DetachedNode* tree) {
  return ReadSpectrumFile(path, kSpcFormatName, DecodeSpc, tree);
}
