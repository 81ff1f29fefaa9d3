/*
 * Turns the text of a spectrum file into a table with one row per data block, and that table into
 * a tree. Run cuts the bytes into lines; onLine sends labels to onLabel and table lines to the
 * reader for the open table's form. Open blocks sit on a stack, with a link block below the data
 * blocks it encloses, and closeBlock appends a finished block's numbers to flat arrays of rows.
 * The first failure stops the run and leaves its reason. DecodeJcamp turns rows into columns only
 * after the whole text has been read without one.
 */
#include "components/storvane/jcamp_reader.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "components/storvane/signal_table.h"

namespace {

enum class Table { kNone, kXyData, kXyPoints };

struct Column {
  std::string name;
  float value;
};

// One data block while it is read.
struct Block {
  // The line of the block's ##TITLE=, for messages about the block as a whole.
  size_t line = 0;
  bool link = false;
  // The count that ##BLOCKS= gives; closeBlock wants it equal to inner, the number of titles met
  // directly inside this block.
  long long blocks = 0;
  long long inner = 0;
  std::string title;
  double xFactor = 1, yFactor = 1, firstX = 0, lastX = 0;
  bool hasFirstX = false, hasLastX = false;
  // -1 until ##NPOINTS= is read; an XYPOINTS table can do without it.
  long long points = -1;
  Table table = Table::kNone;  // the table whose lines are being read
  Table form = Table::kNone;   // the block's table, once it has begun
  // tableLine is 0 while the block has had no table, as file lines count from 1. dataLine counts
  // the lines inside the table, blank ones too.
  size_t tableLine = 0, dataLine = 0;
  std::vector<double> x, y;  // raw; y is NaN where missing
  // Tells xyDataLine that the next line opens with a check value, not with a new point.
  bool endedInDif = false;
  std::vector<Column> columns[kSpectrumBlocks];
};

// "Data Type" and "DATA-TYPE" both become DATATYPE. The result serves for comparing; a column's
// name would lose its blanks and case in it.
std::string normalised(const std::string& label) {
  std::string s;
  for (char c : label)
    if (c != ' ' && c != '\t' && c != '-' && c != '/' && c != '_')
      s.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return s;
}

std::string trimmed(const char* b, const char* e) {
  while (b < e && (*b == ' ' || *b == '\t')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r')) --e;
  return std::string(b, e);
}

// ParseFloatText judges the form and its single precision result is dropped; strtod then gives the
// double that scaling and the abscissa checks work with.
bool parseDouble(const std::string& text, double& v) {
  float f = 0;
  if (!ParseFloatText(text.data(), text.data() + text.size(), f)) return false;
  v = std::strtod(text.c_str(), nullptr);
  return std::isfinite(v);
}

// One token of an XYDATA line.
struct Token {
  // For a DIF the value is the difference; for a DUP it is a count that includes the value being
  // repeated.
  enum Kind { kValue, kDif, kDup, kMissing } kind;
  double value;
};

// Gives the leading digit with its sign, so 'C' is 3 and 'c' is -3. 99 lies outside the digits and
// sends tokens on to try the next form.
int sqzDigit(char c) {
  if (c == '@') return 0;
  if (c >= 'A' && c <= 'I') return c - 'A' + 1;
  if (c >= 'a' && c <= 'i') return -(c - 'a' + 1);
  return 99;
}
int difDigit(char c) {
  if (c == '%') return 0;
  if (c >= 'J' && c <= 'R') return c - 'J' + 1;
  if (c >= 'j' && c <= 'r') return -(c - 'j' + 1);
  return 99;
}
int dupDigit(char c) {
  if (c >= 'S' && c <= 'Z') return c - 'S' + 1;
  if (c == 's') return 9;
  return 99;
}

class Reader {
 public:
  // Keeps pointers into the caller's bytes, which must stay in place until Run returns.
  Reader(const BYTE* data, size_t size) : p_(reinterpret_cast<const char*>(data)), end_(p_ + size) {}

  bool Run(SignalTable& table) {
    while (p_ < end_) {
      const char* e = static_cast<const char*>(std::memchr(p_, '\n', static_cast<size_t>(end_ - p_)));
      if (!e) e = end_;
      ++line_;
      const char* b = p_;
      p_ = e < end_ ? e + 1 : end_;
      // The comment is cut before the line is looked at, so "$$" also ends a label's value early.
      for (const char* q = b; q + 1 < e; ++q)
        if (q[0] == '$' && q[1] == '$') {
          e = q;
          break;
        }
      if (!onLine(b, e, table)) return false;
    }
    // Blocks left on the stack mean the text stopped before their end; the innermost one is
    // reported.
    if (!open_.empty()) return fail(open_.back().line, "the block that begins here has no ##END=");
    if (table.rows == 0) return fail(line_, "the file holds no spectrum");
    return true;
  }
  const std::string& Reason() const { return reason_; }

 private:
  bool fail(size_t line, const std::string& what) {
    reason_ = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  bool onLine(const char* b, const char* e, SignalTable& table) {
    const char* s = b;
    while (s < e && (*s == ' ' || *s == '\t')) ++s;
    if (e - s >= 2 && s[0] == '#' && s[1] == '#') {
      const char* eq = static_cast<const char*>(std::memchr(s, '=', static_cast<size_t>(e - s)));
      if (!eq) return fail(line_, "a label without '='");
      return onLabel(trimmed(s + 2, eq), trimmed(eq + 1, e), table);
    }
    if (open_.empty() || open_.back().table == Table::kNone) return true;  // the text of the label before
    Block& k = open_.back();
    ++k.dataLine;
    return k.table == Table::kXyData ? xyDataLine(k, s, e) : xyPointsLine(k, s, e);
  }

  bool onLabel(const std::string& raw, const std::string& value, SignalTable& table) {
    std::string label = normalised(raw);
    // A new label ends the table before it, so lines without "##" are skipped as text until
    // another table begins.
    if (!open_.empty()) open_.back().table = Table::kNone;
    if (label == "TITLE") {
      // link is set by ##BLOCKS=, so a link block must give its count before the first block
      // inside it.
      if (!open_.empty() && !open_.back().link) return fail(line_, "a ##TITLE= inside a block that is not a link block");
      if (!open_.empty()) ++open_.back().inner;
      // Growing the stack may move the blocks, so no reference to an enclosing block may be kept
      // across this call.
      open_.emplace_back();
      open_.back().line = line_;
      open_.back().title = value;
      return true;
    }
    if (open_.empty()) return value.empty() && label.empty() ? true : fail(line_, "##" + raw + "= comes before ##TITLE=");
    Block& k = open_.back();
    if (label == "END") return closeBlock(table);
    if (label == "BLOCKS") {
      double n = 0;
      if (!parseDouble(value, n) || n < 1 || n != std::floor(n) || n > 1e9) return fail(line_, "##BLOCKS= is not a count");
      k.link = true;
      k.blocks = static_cast<long long>(n);
      return true;
    }
    if (label == "XYDATA" || label == "XYPOINTS") return beginTable(k, label, raw, value);
    if (label == "NTUPLES" || label == "PEAKTABLE" || label == "PEAKASSIGNMENTS" || label == "DATATABLE" ||
        label == "RADATA" || label == "XYPAIRS")
      return fail(line_, "the table ##" + raw + "= cannot be read as a spectrum");
    // number points at the field the label sets. NPOINTS shares the parsing but goes to points,
    // after a check that it is a whole count.
    double* number = label == "XFACTOR" ? &k.xFactor : label == "YFACTOR" ? &k.yFactor
                   : label == "FIRSTX" ? &k.firstX : label == "LASTX" ? &k.lastX : nullptr;
    if (number || label == "NPOINTS") {
      double v = 0;
      if (!parseDouble(value, v)) return fail(line_, "##" + raw + "= is not a number");
      if (label == "NPOINTS") {
        if (v < 1 || v != std::floor(v) || v > 4e9) return fail(line_, "##" + raw + "= is not a count of points");
        k.points = static_cast<long long>(v);
      } else {
        if ((label == "XFACTOR" || label == "YFACTOR") && v == 0) return fail(line_, "##" + raw + "= is zero");
        *number = v;
      }
      k.hasFirstX = k.hasFirstX || label == "FIRSTX";
      k.hasLastX = k.hasLastX || label == "LASTX";
      return true;
    }
    // Only the prefix is compared in capitals. The column's name is cut from the raw label, where
    // its blanks and case are still there.
    std::string upper = raw;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.rfind("$CLASS ", 0) == 0) return column(k, kSpectrumClass, raw.substr(7), value);
    if (upper.rfind("$Y ", 0) == 0) return column(k, kSpectrumY, raw.substr(3), value);
    return true;
  }

  bool column(Block& k, int block, const std::string& name, const std::string& value) {
    float v = kMissingFloat;
    if (value != "?" && !ParseFloatText(value.data(), value.data() + value.size(), v))
      return fail(line_, "the value of the column \"" + trimmed(name.data(), name.data() + name.size()) + "\" is not a number");
    k.columns[block].push_back(Column{trimmed(name.data(), name.data() + name.size()), v});
    return true;
  }

  bool beginTable(Block& k, const std::string& label, const std::string& raw, const std::string& value) {
    if (k.link) return fail(line_, "a table in the link block");
    if (k.tableLine) return fail(line_, "a second table in the block that begins at line " + std::to_string(k.line));
    std::string form = normalised(value);
    bool xy = label == "XYDATA";
    if (form != (xy ? "(X++(Y..Y))" : "(XY..XY)"))
      return fail(line_, "the table ##" + raw + "=" + value + " cannot be read as a spectrum");
    // xyDataLine checks every line's abscissa against these three, so they must be known before
    // the first line of values.
    if (xy && (k.points < 0 || !k.hasFirstX || !k.hasLastX))
      return fail(line_, "##XYDATA= needs ##FIRSTX=, ##LASTX= and ##NPOINTS= before it");
    k.table = k.form = xy ? Table::kXyData : Table::kXyPoints;
    k.tableLine = line_;
    k.dataLine = 0;
    return true;
  }

  // The tokens of one compressed line, or false with the reason.
  bool tokens(const char* s, const char* e, std::vector<Token>& out) {
    out.clear();
    while (s < e) {
      char c = *s;
      if (c == ' ' || c == '\t' || c == ',' || c == '\r' || c == ';') {
        ++s;
        continue;
      }
      if (c == '?') {
        out.push_back(Token{Token::kMissing, 0});
        ++s;
        continue;
      }
      Token::Kind kind = Token::kValue;
      int lead = 0;
      const char* digits = s;
      bool affn = false;
      if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-') {
        affn = true;
      } else if ((lead = sqzDigit(c)) != 99) {
        ++digits;
      } else if ((lead = difDigit(c)) != 99) {
        kind = Token::kDif;
        ++digits;
      } else if ((lead = dupDigit(c)) != 99) {
        kind = Token::kDup;
        ++digits;
      } else {
        return fail(line_, std::string("the character '") + c + "' does not belong to a compressed line");
      }
      // A sign is taken only at the start or inside an exponent, so "1-2+3" falls into the tokens
      // 1, -2 and 3.
      const char* q = digits + (affn && (c == '+' || c == '-') ? 1 : 0);
      // An E belongs to the number only when a sign follows, because a bare E is also the SQZ
      // digit 5: "1E+5" is one value, 100000, while "1E5" is the value 1 followed by the value 55.
      while (q < e && (std::isdigit(static_cast<unsigned char>(*q)) || *q == '.' ||
                       (affn && (*q == 'E' || *q == 'e') && q + 1 < e && (q[1] == '+' || q[1] == '-')) ||
                       (affn && q > digits && (q[-1] == 'E' || q[-1] == 'e') && (*q == '+' || *q == '-'))))
        ++q;
      if (affn) {
        std::string text(s, q);
        double v = 0;
        if (!parseDouble(text, v)) return fail(line_, "\"" + text + "\" is not a number");
        out.push_back(Token{Token::kValue, v});
      } else {
        // Whole numbers, the common case, without a text round trip.
        double v = lead < 0 ? -lead : lead;
        // Continues from the lead digit, so "J2" is the difference 12 and "j2" is -12. A decimal
        // point or a very long number stops the loop and goes through strtod: "A.5" is read as
        // "1.5".
        const char* d = digits;
        while (d < q && *d != '.' && v < 1e15) v = v * 10 + (*d++ - '0');
        if (d < q) {
          std::string text = std::to_string(lead < 0 ? -lead : lead) + std::string(digits, q);
          if (kind == Token::kDup) return fail(line_, "a DUP count is not whole");
          v = std::strtod(text.c_str(), nullptr);
        }
        out.push_back(Token{kind, lead < 0 ? -v : v});
      }
      s = q;
    }
    return true;
  }

  bool xyDataLine(Block& k, const char* s, const char* e) {
    if (!tokens(s, e, toks_)) return false;
    if (toks_.empty()) return true;
    if (toks_[0].kind != Token::kValue) return fail(line_, "the line does not begin with an abscissa");
    bool check = k.endedInDif;
    // After a line that ended in a DIF, the first value repeats the last stored point, so this
    // line's abscissa belongs to that point and not to the next one.
    size_t first = k.y.size() - (check ? 1 : 0);
    double lastY = check ? k.y.back() : 0;
    bool have = false, lastDif = false;
    double prev = 0, dif = 0;
    for (size_t t = 1; t < toks_.size(); ++t) {
      const Token& tk = toks_[t];
      if (tk.kind == Token::kDup) {
        if (t == 1 || toks_[t - 1].kind == Token::kDup) return fail(line_, "a DUP with no value before it");
        // The value before the DUP is already counted, and after a DIF it is the difference that
        // repeats. The line "10 A0JT" has abscissa 10, value 10, DIF 1 and DUP 2, so it stores 10,
        // 11 and 12.
        double extra = tk.value - 1;
        if (extra < 0 || static_cast<double>(k.y.size()) + extra > static_cast<double>(k.points))
          return fail(line_, "the line holds more values than ##NPOINTS= says");
        for (long long n = 0; n < static_cast<long long>(extra); ++n) {
          if (lastDif) prev += dif;
          k.y.push_back(prev);
        }
        continue;
      }
      if (tk.kind == Token::kDif) {
        // A "?" leaves prev as NaN, and a difference cannot be added to that; the line has to give
        // a full value first.
        if (!have || std::isnan(prev)) return fail(line_, "a DIF with no value before it");
        dif = tk.value;
        prev += dif;
        lastDif = true;
      } else {
        prev = tk.kind == Token::kMissing ? std::nan("") : tk.value;
        lastDif = false;
        if (check && !have) {
          // Written as a negated comparison so that a missing check value, which is NaN, is
          // refused too. A matching one is not stored again.
          if (!(std::fabs(prev - lastY) <= 1e-9 * std::fmax(1.0, std::fabs(lastY))))
            return fail(line_, "(line " + std::to_string(k.dataLine) + " of the table) the check value differs from the last value of the line before");
          have = true;
          continue;
        }
      }
      have = true;
      // Stops a table as soon as it outgrows its count; one that stays too short is found in
      // closeBlock.
      if (static_cast<long long>(k.y.size()) >= k.points)
        return fail(line_, "the table holds more values than ##NPOINTS= says");
      k.y.push_back(prev);
    }
    // A DUP leaves lastDif as it was, so a line ending in a DIF and its DUP also calls for a check
    // value on the next line.
    k.endedInDif = have && lastDif;
    // A single point has no step, and the test avoids dividing by zero.
    double step = k.points > 1 ? (k.lastX - k.firstX) / static_cast<double>(k.points - 1) : 0;
    double want = EvenAbscissa(k.firstX, k.lastX, static_cast<size_t>(k.points), first);
    double got = toks_[0].value * k.xFactor;
    // With FIRSTX 400, LASTX 410 and 6 points the step is 2; a line that starts at the fourth
    // point should say 406 and passes from 405 to 407. The small second term allows for rounding,
    // which matters most when the step is 0.
    if (!(std::fabs(got - want) <= std::fabs(step) / 2 + 1e-9 * std::fmax(1.0, std::fabs(want))))
      return fail(line_, "(line " + std::to_string(k.dataLine) + " of the table) the abscissa lies more than half a step from " + ShortestFloatText(static_cast<float>(want)));
    return true;
  }

  bool xyPointsLine(Block& k, const char* s, const char* e) {
    if (!tokens(s, e, toks_)) return false;
    for (const Token& tk : toks_) {
      if (tk.kind == Token::kDif || tk.kind == Token::kDup) return fail(line_, "##XYPOINTS= values are not compressed");
      if (k.points >= 0 && static_cast<long long>(k.y.size()) >= k.points)
        return fail(line_, "the table holds more points than ##NPOINTS= says");
      // Equal lengths mean that an abscissa comes next. The state lives in the two vectors, so a
      // pair may be split across lines.
      bool isX = k.x.size() == k.y.size();
      if (isX && tk.kind == Token::kMissing) return fail(line_, "an abscissa is missing");
      (isX ? k.x : k.y).push_back(tk.kind == Token::kMissing ? std::nan("") : tk.value);
    }
    return true;
  }

  bool closeBlock(SignalTable& table) {
    // Taken off the stack first, so that the enclosing link block is the open one again once this
    // block is done.
    Block k = std::move(open_.back());
    open_.pop_back();
    if (k.link) {
      if (k.inner != k.blocks)
        return fail(line_, "##BLOCKS= says " + std::to_string(k.blocks) + " where the file holds " + std::to_string(k.inner));
      return true;
    }
    if (!k.tableLine) return fail(k.line, "the block holds no ##XYDATA= or ##XYPOINTS= table");
    if (k.form == Table::kXyPoints && k.x.size() != k.y.size()) return fail(k.tableLine, "the table ends with an abscissa without its value");
    if (k.points >= 0 && static_cast<long long>(k.y.size()) != k.points)
      return fail(k.tableLine, "the table holds " + std::to_string(k.y.size()) + " values where ##NPOINTS= says " +
                                   std::to_string(k.points));
    if (k.y.empty()) return fail(k.tableLine, "the table holds no values");
    // The first data block sets the axis; each later one fills blockAxis_ and is compared with it.
    std::vector<float>& axis = table.rows == 0 ? axis_ : blockAxis_;
    axis.resize(k.y.size());
    for (size_t i = 0; i < axis.size(); ++i) {
      // XYDATA abscissae are computed from FIRSTX and LASTX, which are not scaled; the abscissae
      // on the lines themselves served only as checks. XFACTOR applies here to XYPOINTS alone.
      double x = k.form == Table::kXyData ? EvenAbscissa(k.firstX, k.lastX, axis.size(), i) : k.x[i] * k.xFactor;
      if (!(std::fabs(x) <= FLT_MAX)) return fail(k.tableLine, "an abscissa lies outside the range of single precision");
      axis[i] = static_cast<float>(x);
    }
    if (table.rows == 0) {
      for (float x : axis) table.names[kSpectrumX].push_back(ShortestFloatText(x));
      for (int b = kSpectrumClass; b < kSpectrumBlocks; ++b)
        for (const Column& c : k.columns[b]) table.names[b].push_back(c.name);
    } else if (blockAxis_ != axis_) {
      // The comparison is exact, on the single precision numbers. It also keeps every row equally
      // long, which transpose relies on.
      return fail(k.line, "the block's abscissae differ from those of the first block");
    }
    for (int b = kSpectrumClass; b < kSpectrumBlocks; ++b) {
      // Columns must agree in number, name and order, because their values are later matched by
      // position.
      if (k.columns[b].size() != table.names[b].size()) return fail(k.line, "the block's class and Y columns differ from the first block's");
      for (size_t c = 0; c < k.columns[b].size(); ++c)
        if (k.columns[b][c].name != table.names[b][c]) return fail(k.line, "the block's class and Y columns differ from the first block's");
    }
    std::vector<float>& x = rowsX_;
    for (double y : k.y) {
      double v = y * k.yFactor;
      // NaN stands for a missing value and passes; a scaled value too large for a float is refused
      // before the cast.
      if (!std::isnan(v) && !(std::fabs(v) <= FLT_MAX)) return fail(k.tableLine, "a value lies outside the range of single precision");
      x.push_back(std::isnan(v) ? kMissingFloat : static_cast<float>(v));
    }
    for (int b = kSpectrumClass; b < kSpectrumBlocks; ++b)
      for (const Column& c : k.columns[b]) colsRows_[b].push_back(c.value);
    table.samples.push_back(k.title);
    ++table.rows;
    return true;
  }

 public:
  // The values sample by sample, turned column by column once all are read.
  std::vector<float> rowsX_;
  std::vector<float> colsRows_[kSpectrumBlocks];

 private:
  std::vector<float> axis_, blockAxis_;  // the first block's abscissae, and the one being closed

 private:
  const char* p_;
  const char* end_;
  size_t line_ = 0;
  std::vector<Block> open_;
  std::vector<Token> toks_;
  std::string reason_;
};

// Two rows of three, 1 2 3 4 5 6, become 1 4 2 5 3 6. The row length is found by division, so
// every row must have the same length; no rows gives no columns.
void transpose(const std::vector<float>& byRow, size_t rows, std::vector<float>& byColumn) {
  size_t cols = rows ? byRow.size() / rows : 0;
  byColumn.resize(byRow.size());
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < cols; ++c) byColumn[c * rows + r] = byRow[r * cols + c];
}

}  // namespace

bool DecodeJcamp(const BYTE* data, size_t size, DetachedNode* tree, std::string* reason) {
  // Checked before any parsing, and the offset counts from 0.
  if (const void* nul = std::memchr(data, 0, size)) {
    if (reason) *reason = "byte offset " + std::to_string(static_cast<const BYTE*>(nul) - data) + ": the file holds a NUL byte";
    return false;
  }
  Reader reader(data, size);
  SignalTable table;
  if (!reader.Run(table)) {
    if (reason) *reason = reader.Reason();
    return false;
  }
  // Column c of sample r ends up at c * rows + r, the same layout the writer reads from its table.
  for (int b = 0; b < kSpectrumBlocks; ++b)
    transpose(b == kSpectrumX ? reader.rowsX_ : reader.colsRows_[b], table.rows, table.values[b]);
  if (!BuildSpectrumTree(table, tree)) {
    if (reason) *reason = "there is no memory for a table of " + std::to_string(table.rows) + " spectra";
    return false;
  }
  return true;
}

HRESULT ReadJcampFile(const std::string& path, DetachedNode* tree) {
  return ReadSpectrumFile(path, kJcampFormatName, DecodeJcamp, tree);
}
