/*
 * Turns comma- or tab-separated bytes into a data-set tree and such a tree back into text. Reading
 * checks the bytes as UTF-8, then scans them twice: the first pass settles the shape and the place
 * of each column in a Layout, the tree is allocated from it, and the second pass parses the cells
 * straight into the new records. Both passes must see the same bytes, because the second relies on
 * the counts of the first. Writing finds the blocks in the store, checks their sample counts and
 * variable names, and builds the whole text in memory.
 */
#include "components/storvane/delimited_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "components/storvane/file_bytes.h"
#include "platform/kernel/config_folder.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "velmar/errors/error_manager.h"

const DelimitedFormat kCsvFormat = {',', "CSV"};
const DelimitedFormat kTsvFormat = {'\t', "TSV"};

namespace {

constexpr ULONG kRootNode = 1, kXNode = 2, kYNode = 3, kClassNode = 4, kColumnNamesNode = 5, kRowNamesNode = 6;
constexpr size_t kShownCellChars = 40;
constexpr unsigned long long kMaxTextFileBytes = 1ull << 40;

// This is also the order of the blocks below the root and of the written columns. The two arrays
// below are indexed by it, so all three change together.
enum BlockIndex { kX = 0, kClass = 1, kY = 2, kBlocks = 3 };
constexpr ULONG kBlockNodes[kBlocks] = {kXNode, kClassNode, kYNode};
constexpr char kBlockMarks[kBlocks] = {0, '*', '$'};

struct Field {
  const char* begin;
  const char* end;
  bool quoted;
  bool escaped;  // quoted with doubled quotes inside
};

// kOutOfRange is kept apart from kText so that a number such as 1e50 counts as numeric when the
// first line is judged, and later gets its own reason for refusal.
enum class Cell { kNumber, kMissing, kText, kOutOfRange };

std::string at(ULONG line, ULONG field, const std::string& what) {
  return "line " + std::to_string(line) + ", field " + std::to_string(field) + ": " + what;
}

std::string text(const Field& f) {
  std::string s;
  // Without doubled quotes the bytes are the text as they stand. Otherwise each quote inside
  // starts a pair, since the scanner ends a field at a single one: a""b becomes a"b.
  if (!f.escaped) return std::string(f.begin, f.end);
  s.reserve(static_cast<size_t>(f.end - f.begin));
  for (const char* p = f.begin; p < f.end; ++p) {
    s.push_back(*p);
    if (*p == '"') ++p;  // the second of a doubled quote
  }
  return s;
}

std::string shown(const Field& f) {
  std::string s = text(f);
  if (s.size() > kShownCellChars) s = s.substr(0, kShownCellChars) + "...";
  return "\"" + s + "\"";
}

Cell parseCell(const Field& f, float& value) {
  const char* b = f.begin;
  const char* e = f.end;
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  size_t n = static_cast<size_t>(e - b);
  if (n == 0 || (n == 2 && std::memcmp(b, "NA", 2) == 0) || (n == 3 && std::memcmp(b, "NaN", 3) == 0)) {
    value = kMissingFloat;
    return Cell::kMissing;
  }
  if (f.escaped) return Cell::kText;
  // from_chars takes no leading plus, so it is dropped here. A second sign must be refused by
  // hand, or +-5 would read as -5.
  if (*b == '+') {
    ++b;
    if (b == e || *b == '-' || *b == '+') return Cell::kText;
  }
  auto r = std::from_chars(b, e, value, std::chars_format::general);
  // Out of range counts only when the whole cell was consumed: 1e50 is a number too large for a
  // float, 1e50x is text.
  if (r.ec == std::errc::result_out_of_range && r.ptr == e) return Cell::kOutOfRange;
  if (r.ec != std::errc() || r.ptr != e) return Cell::kText;
  if (std::isnan(value)) {
    value = kMissingFloat;
    return Cell::kMissing;
  }
  return Cell::kNumber;
}

// A field that can stand in a numeric first line: unquoted, a number or empty.
bool numericOrEmpty(const Field& f) {
  // Empty, NA and out-of-range cells count as numeric here; a quoted field does not, even when it
  // holds digits.
  float v = 0;
  return !f.quoted && parseCell(f, v) != Cell::kText;
}

// The offset of the first byte that does not belong to UTF-8 text or is NUL (nul tells which),
// or size.
size_t firstBadByte(const BYTE* d, size_t size, bool& nul) {
  size_t i = 0;
  nul = false;
  while (i < size) {
    BYTE c = d[i];
    if (c < 0x80) {
      if (c == 0) {
        nul = true;
        return i;
      }
      ++i;
      continue;
    }
    size_t n = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
    // n continuation bytes must follow the lead. With two bytes left, size - i is 2, so a lead
    // that needs two more is cut off and refused; this also keeps the reads below inside the data.
    if (n == 0 || n >= size - i) return i;
    // Four leads narrow the range of the second byte: 0xE0 and 0xF0 to rule out overlong forms,
    // 0xED the surrogates, 0xF4 code points above U+10FFFF.
    BYTE lo = 0x80, hi = 0xBF;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    if (d[i + 1] < lo || d[i + 1] > hi) return i;
    for (size_t k = 2; k <= n; ++k)
      if (d[i + k] < 0x80 || d[i + k] > 0xBF) return i;
    i += n + 1;
  }
  return size;
}

// Walks the records of the text; each field goes to the callback with its 1-based number.
class Scanner {
 public:
  Scanner(const BYTE* data, size_t size, char separator)
      : p_(reinterpret_cast<const char*>(data)), end_(p_ + size), sep_(separator) {}

  // True while a record is left: blank lines at the very end are none.
  bool More() {
    // This only looks ahead. A blank line with a record after it is not skipped: Record returns it
    // as one empty field, which the first pass refuses if the first line had more than one.
    const char* q = p_;
    while (q < end_ && (*q == '\r' || *q == '\n')) ++q;
    return q < end_;
  }
  ULONG Line() const { return line_; }
  const std::string& Reason() const { return reason_; }

  // One record; count receives its fields. OnField(field, number) answers false to stop (with
  // the reason set through Fail).
  template <class OnField>
  bool Record(ULONG& count, OnField&& onField) {
    count = 0;
    for (;;) {
      ++count;
      Field f{p_, p_, false, false};
      if (p_ < end_ && *p_ == '"') {
        if (!quoted(f, count)) return false;
      } else if (!unquoted(f, count)) {
        return false;
      }
      if (!onField(f, count)) return false;
      // A separator opens another field even at the end of a line, so the text 5, has two fields,
      // the second empty.
      if (p_ < end_ && *p_ == sep_) {
        ++p_;
        continue;
      }
      // An unquoted field has already stepped over the CR of a CR LF; this takes the one that
      // follows a closing quote.
      if (p_ < end_ && *p_ == '\r') ++p_;
      if (p_ < end_ && *p_ == '\n') ++p_;
      ++line_;
      return true;
    }
  }
  bool Fail(ULONG field, const std::string& what) { return FailAt(line_, field, what); }
  bool FailAt(ULONG line, ULONG field, const std::string& what) {
    reason_ = at(line, field, what);
    return false;
  }

 private:
  bool quoted(Field& f, ULONG number) {
    const char* q = p_ + 1;
    ULONG startLine = line_;
    for (;;) {
      const char* close = static_cast<const char*>(std::memchr(q, '"', static_cast<size_t>(end_ - q)));
      if (!close) {
        // Line breaks passed in earlier parts of the field have moved line_, so it is put back to
        // the line where the field opened.
        line_ = startLine;
        return Fail(number, "the quoted field is not closed");
      }
      // Line breaks inside quotes belong to the field, yet they must count here for later reasons
      // to name the right line.
      for (const char* c = q; c < close; ++c) line_ += *c == '\n' ? 1 : 0;
      if (close + 1 < end_ && close[1] == '"') {
        f.escaped = true;
        q = close + 2;
        continue;
      }
      f = Field{p_ + 1, close, true, f.escaped};
      p_ = close + 1;
      break;
    }
    bool ends = p_ == end_ || *p_ == sep_ || *p_ == '\n' || (*p_ == '\r' && (p_ + 1 == end_ || p_[1] == '\n'));
    return ends || Fail(number, "text follows the closing quote");
  }
  bool unquoted(Field& f, ULONG number) {
    const char* q = p_;
    while (q < end_ && *q != sep_ && *q != '\n') {
      if (*q == '"') return Fail(number, "a quote inside a field that does not begin with one");
      ++q;
    }
    f.begin = p_;
    f.end = q;
    if (f.end > f.begin && f.end[-1] == '\r' && (q == end_ || *q == '\n')) --f.end;  // of a CR LF
    p_ = q;
    return true;
  }

  const char* p_;
  const char* end_;
  char sep_;
  ULONG line_ = 1;
  std::string reason_;
};

// What the first pass learns: the shape and where every column goes.
struct Layout {
  bool header = false;
  bool nameColumn = false;
  ULONG fields = 0;  // per record
  ULONG rows = 0;
  std::vector<std::string> names;  // per data column, marks removed
  std::vector<BYTE> block;         // per data column
  // For the header ,a,*c,b the names are a, c, b, the slots 0, 0, 1 and the counts 2 for X, 1 for
  // class, 0 for Y.
  std::vector<ULONG> slot;         // per data column: its column within the block
  ULONG counts[kBlocks] = {0, 0, 0};
};

bool firstPass(Scanner& s, Layout& l, size_t size) {
  std::vector<Field> first;
  bool allNumeric = true, textFirst = false;
  ULONG records = 0, count = 0;
  while (s.More()) {
    ULONG line = s.Line();
    bool ok = s.Record(count, [&](const Field& f, ULONG n) {
      if (records == 0) {
        first.push_back(f);
        allNumeric = allNumeric && numericOrEmpty(f);
      } else if (n > l.fields) {
        return s.Fail(n, "the line has more than the " + std::to_string(l.fields) + " fields of the first line");
      }
      if (n == 1 && records > 0) textFirst = textFirst || !numericOrEmpty(f);
      return true;
    });
    if (!ok) return false;
    if (records == 0) l.fields = count;
    // Record has already moved on to the next line, so the line number saved before it is used;
    // count + 1 is the first field that is lacking.
    if (count < l.fields)
      return s.FailAt(line, count + 1, "the line has " + std::to_string(count) + " fields where the first line has " +
                                           std::to_string(l.fields));
    ++records;
  }
  if (records == 0) return s.FailAt(1, 1, "the file holds no lines");
  l.header = !allNumeric;
  // With a header only an empty corner announces sample names; text in the first column under a
  // named header is left for the second pass to refuse.
  l.nameColumn =
      l.header ? (!first.empty() && first[0].begin == first[0].end) : (textFirst || !numericOrEmpty(first[0]));
  l.rows = records - (l.header ? 1 : 0);
  ULONG skip = l.nameColumn ? 1 : 0;
  if (l.fields <= skip) return s.FailAt(1, 1, "the file holds no data columns");
  if (l.rows == 0) return s.FailAt(1, 1, "the file holds a header and no data rows");
  // Each cell but the last is followed by a separator or line end, so a table has at most size + 1
  // cells. This ties the allocation to the size of the file, and dividing back catches an
  // overflowed product.
  unsigned long long cells = static_cast<unsigned long long>(l.rows) * (l.fields - skip);
  if (cells / l.rows != l.fields - skip || cells > size + 1) return s.FailAt(1, 1, "the table is larger than the file");
  for (ULONG j = skip; j < l.fields; ++j) {
    std::string name = l.header ? text(first[j]) : std::string();
    BYTE b = kX;
    if (l.header && !name.empty() && (name[0] == '*' || name[0] == '$')) {
      b = name[0] == '*' ? kClass : kY;
      // One mark is removed, so *$a is a class column named $a, and a lone * is a class column
      // without a name.
      name.erase(0, 1);
    }
    l.names.push_back(std::move(name));
    l.block.push_back(b);
    l.slot.push_back(l.counts[b]++);
  }
  return true;
}

// A new two-dimensional float record (columns, rows) taken by node, or null.
float* newBlock(DetachedNode& node, ULONG cols, ULONG rows) {
  auto* record = new NVectorFloat(2, cols, rows);
  if (!record) return nullptr;
  if (!record->m_pData || record->NumElements() != cols * rows || !node.Take(record)) {
    delete record;
    return nullptr;
  }
  return reinterpret_cast<float*>(record->m_pData);
}

NStringChar* newNames(DetachedNode& node, ULONG n) {
  auto* record = new NStringChar(1, n);
  if (!record) return nullptr;
  if (record->DimensionSize(0) != n || !node.Take(record)) {
    delete record;
    return nullptr;
  }
  return record;
}

// The pointers lead into records held by the tree below root, so the code counts on a record
// staying in place while its node is moved.
struct Built {
  DetachedNode root;
  float* values[kBlocks] = {nullptr, nullptr, nullptr};
  NStringChar* rowNames = nullptr;
};

bool buildTree(const Layout& l, Built& b) {
  b.root.type = kRootNode;
  for (int k = 0; k < kBlocks; ++k) {
    if (!l.counts[k]) continue;
    DetachedNode block;
    block.type = kBlockNodes[k];
    if (!(b.values[k] = newBlock(block, l.counts[k], l.rows))) return false;
    if (l.header) {
      DetachedNode names;
      names.type = kColumnNamesNode;
      NStringChar* record = newNames(names, l.counts[k]);
      if (!record) return false;
      for (size_t j = 0; j < l.names.size(); ++j)
        if (l.block[j] == k && !record->Set(l.names[j].c_str(), l.slot[j])) return false;
      block.children.push_back(std::move(names));
    }
    b.root.children.push_back(std::move(block));
  }
  if (l.nameColumn) {
    DetachedNode names;
    names.type = kRowNamesNode;
    if (!(b.rowNames = newNames(names, l.rows))) return false;
    b.root.children.push_back(std::move(names));
  }
  return true;
}

bool secondPass(Scanner& s, const Layout& l, Built& b) {
  ULONG record = 0, count = 0;
  ULONG skip = l.nameColumn ? 1 : 0;
  std::string name;
  while (s.More()) {
    bool header = l.header && record == 0;
    // For the header record the subtraction wraps, but the callback returns before it uses row.
    ULONG row = record - (l.header ? 1 : 0);
    bool ok = s.Record(count, [&](const Field& f, ULONG n) {
      if (header) return true;
      if (n <= skip) {
        name = text(f);
        return b.rowNames->Set(name.c_str(), row) || s.Fail(n, "no memory for the name");
      }
      ULONG j = n - 1 - skip;
      float v = 0;
      Cell c = parseCell(f, v);
      if (c == Cell::kText) return s.Fail(n, shown(f) + " is not a number");
      if (c == Cell::kOutOfRange) return s.Fail(n, shown(f) + " lies outside the range of single precision");
      // Values lie column by column: with 3 rows, slot 1 and row 2 give index 1 * 3 + 2 = 5. The
      // first pass has bounded j and row, so neither is tested here.
      b.values[l.block[j]][static_cast<size_t>(l.slot[j]) * l.rows + row] = v;
      return true;
    });
    if (!ok) return false;
    ++record;
  }
  return true;
}

std::string offsetReason(size_t offset, const char* what) {
  return "byte offset " + std::to_string(offset) + ": " + what;
}

// Whether the path ends in the extension, ignoring case.
bool endsWith(const std::string& path, const char* ext) {
  size_t n = std::strlen(ext);
  if (path.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != ext[i]) return false;
  return true;
}

// The float record of the root's first child of that type, when it is two-dimensional.
NVectorFloat* blockRecord(const NodeStore& store, const SvNode& root, ULONG type, const SvNode** node) {
  // The first child of the type decides: if its record is absent or not two-dimensional floats,
  // the search ends with null, and node is set only on success.
  for (STOR_VANE_ID id : root.children) {
    const SvNode* child = store.Find(id);
    if (!child || child->type != type) continue;
    TagRef* r = child->record;
    if (!r || r->GetType() != kTypeNVectorFloat || static_cast<NVectorFloat*>(r)->NumDimensions() != 2) return nullptr;
    *node = child;
    return static_cast<NVectorFloat*>(r);
  }
  return nullptr;
}

// The one-dimensional text record of n entries below parent of that type, or null.
NStringChar* namesRecord(const NodeStore& store, const SvNode& parent, ULONG type, ULONG n) {
  for (STOR_VANE_ID id : parent.children) {
    const SvNode* child = store.Find(id);
    if (!child || child->type != type) continue;
    TagRef* r = child->record;
    auto* names = r && r->GetType() == kTypeNStringChar ? static_cast<NStringChar*>(r) : nullptr;
    // Names whose count does not match are treated as absent, so the columns or samples are
    // written with empty names.
    return names && names->NumDimensions() == 1 && names->DimensionSize(0) == n ? names : nullptr;
  }
  return nullptr;
}

// The text being written: a buffer that grows without clearing what it adds.
class TextOut {
 public:
  // Room for n more bytes at the end; null when there is no memory.
  char* Room(size_t n) {
    // Room does not count the bytes as used; Advance does that after they are written. Growing
    // moves the buffer, so a pointer from an earlier call is dead after it.
    if (size_ + n <= buffer_.Size()) return text() + size_;
    FileBytes grown;
    if (!grown.Allocate(std::max(buffer_.Size() * 2, size_ + n + kFirstCapacity))) return nullptr;
    if (size_) std::memcpy(grown.Data(), buffer_.Data(), size_);
    buffer_.Swap(grown);
    return text() + size_;
  }
  void Advance(char* end) { size_ = static_cast<size_t>(end - text()); }
  bool Put(char c) {
    char* p = Room(1);
    if (!p) return false;
    *p = c;
    Advance(p + 1);
    return true;
  }
  bool Quoted(char mark, const char* name) {
    const char* from = name ? name : "";
    // The worst case is a name made of quotes alone, each doubled, plus the two outer quotes and
    // the mark.
    char* p = Room(2 * std::strlen(from) + 3);
    if (!p) return false;
    *p++ = '"';
    if (mark) *p++ = mark;
    for (; *from; ++from) {
      *p++ = *from;
      if (*from == '"') *p++ = '"';
    }
    *p++ = '"';
    Advance(p);
    return true;
  }
  void Assign(std::vector<BYTE>& bytes) const { bytes.assign(buffer_.Data(), buffer_.Data() + size_); }
  const BYTE* Data() const { return buffer_.Data(); }
  size_t Size() const { return size_; }

 private:
  static constexpr size_t kFirstCapacity = 1 << 16;
  char* text() const { return reinterpret_cast<char*>(buffer_.Data()); }
  FileBytes buffer_;
  size_t size_ = 0;
};

// The longest a value writes as with its separator: "-1.23456789e+38" and one more.
constexpr size_t kMaxCellChars = 16;

char* putValue(char* p, float v) {
  // A missing value writes nothing, leaving its separator with no text behind it, which reads back
  // as missing.
  if (v == kMissingFloat || std::isnan(v)) return p;
  return std::to_chars(p, p + kMaxCellChars, v, std::chars_format::general, 9).ptr;
}

struct OutBlock {
  NVectorFloat* record = nullptr;
  const float* direct = nullptr;  // the values column by column, when stored plainly
  NStringChar* names = nullptr;
  ULONG cols = 0;
  float Get(ULONG c, ULONG r, ULONG rows) {
    return direct ? direct[static_cast<size_t>(c) * rows + r] : record->Get(c, r);
  }
};

}  // namespace

bool DecodeDelimitedText(const BYTE* data, size_t size, const DelimitedFormat& format, DetachedNode* tree,
                         std::string* reason) {
  std::string why;
  // The mark itself is valid UTF-8, so the whole input is checked and reported offsets count from
  // the start of the file; only the scanners skip it.
  size_t bom = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
  bool nul = false;
  size_t bad = firstBadByte(data, size, nul);
  Layout layout;
  Built built;
  bool ok = false;
  // A NUL is refused because names travel as C strings and would be cut short at it.
  if (bad < size) {
    why = offsetReason(bad, nul ? "the file holds a NUL byte" : "the text is not UTF-8");
  } else {
    Scanner first(data + bom, size - bom, format.separator);
    ok = firstPass(first, layout, size);
    if (!ok) why = first.Reason();
  }
  if (ok) {
    ok = buildTree(layout, built);
    if (!ok) why = "there is no memory for a table of " + std::to_string(layout.rows) + " rows";
  }
  if (ok) {
    Scanner second(data + bom, size - bom, format.separator);
    ok = secondPass(second, layout, built);
    if (!ok) why = second.Reason();
  }
  if (!ok) {
    if (reason) *reason = why;
    return false;
  }
  *tree = std::move(built.root);
  return true;
}

namespace {

bool encode(const NodeStore& store, STOR_VANE_ID root, const DelimitedFormat& format, TextOut& out,
            std::string* reason) {
  auto refuse = [&](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  const SvNode* top = store.Find(root);
  if (!top) return refuse("there is no data set");
  OutBlock blocks[kBlocks];
  ULONG rows = 0;
  bool any = false;
  for (int k = 0; k < kBlocks; ++k) {
    const SvNode* node = nullptr;
    OutBlock& b = blocks[k];
    if (!(b.record = blockRecord(store, *top, kBlockNodes[k], &node))) continue;
    ULONG n = b.record->DimensionSize(1);
    if (any && n != rows) return refuse("its blocks differ in their numbers of samples");
    rows = n;
    any = true;
    b.cols = b.record->DimensionSize(0);
    // A transposed record or a part of another one may not lie column by column, so its values go
    // through the record's Get; only a plain one is read straight from memory.
    if (!b.record->IsTransposed() && !b.record->SubRangeParent() && b.record->m_pData &&
        b.record->NumElements() == b.cols * rows)
      b.direct = reinterpret_cast<const float*>(b.record->m_pData);
    b.names = namesRecord(store, *node, kColumnNamesNode, b.cols);
  }
  if (!any) return refuse("it holds no data block");
  // Class and Y names need no such test: they are written behind a mark, and the reader removes
  // just one.
  for (ULONG c = 0; blocks[kX].names && c < blocks[kX].cols; ++c) {
    const char* name = blocks[kX].names->Ref(c);
    if (name && (name[0] == '*' || name[0] == '$'))
      return refuse(std::string("the variable name \"") + name + "\" would read back as a class or Y mark");
  }
  NStringChar* rowNames = namesRecord(store, *top, kRowNamesNode, rows);
  size_t cols = size_t(blocks[0].cols) + blocks[1].cols + blocks[2].cols;
  // Most values write in 12 characters or fewer; the buffer grows for the rest.
  bool ok = out.Room(std::min<size_t>(size_t(rows + 1) * (cols * 12 + 16), size_t(1) << 32)) != nullptr;
  // Each name follows a separator, which leaves the corner empty; the reader takes that as the
  // sign of a name column.
  for (int k = 0; k < kBlocks; ++k)
    for (ULONG c = 0; c < blocks[k].cols; ++c)
      ok = ok && out.Put(format.separator) &&
           out.Quoted(kBlockMarks[k], blocks[k].names ? blocks[k].names->Ref(c) : "");
  ok = ok && out.Put('\r') && out.Put('\n');
  for (ULONG r = 0; ok && r < rows; ++r) {
    // The name is written first because it may move the buffer. Then room for the whole line is
    // taken at once, 16 bytes per cell plus CR LF, so the loops below write through p without
    // further tests.
    char* p = out.Quoted(0, rowNames ? rowNames->Ref(r) : "") ? out.Room(cols * kMaxCellChars + 2) : nullptr;
    if (!(ok = p != nullptr)) break;
    for (OutBlock& b : blocks)
      for (ULONG c = 0; c < b.cols; ++c) {
        *p++ = format.separator;
        p = putValue(p, b.Get(c, r, rows));
      }
    *p++ = '\r';
    *p++ = '\n';
    out.Advance(p);
  }
  if (!ok) return refuse("there is no memory for its text");
  return true;
}

}  // namespace

bool EncodeDelimitedText(const NodeStore& store, STOR_VANE_ID root, const DelimitedFormat& format,
                         std::vector<BYTE>& bytes, std::string* reason) {
  TextOut out;
  if (!encode(store, root, format, out, reason)) return false;
  out.Assign(bytes);
  return true;
}

HRESULT ReadDelimitedFile(const std::string& path, const DelimitedFormat* format, DetachedNode* tree) {
  FileBytes bytes;
  bool opened = false;
  std::string reason;
  bool read = ReadWholeFile(platform::NativePath(path.c_str()), kMaxTextFileBytes, bytes, opened);
  if (!opened) return SV_E_FILE_MISSING;
  // The format is settled even when the read failed, since the message names it; the buffer is
  // empty then, so the extension decides, or failing that CSV.
  const DelimitedFormat& as = format ? *format : DelimitedFormatFor(path, bytes.Data(), bytes.Size());
  if (!read)
    reason = "it is not a regular file that can be read whole";
  else if (DecodeDelimitedText(bytes.Data(), bytes.Size(), as, tree, &reason))
    return S_OK;
  err_Declare("Storvane::OpenFile", ERR_ERROR, kMsgTextFileRefused, 3, ERR_PARAM_STRING, path.c_str(),
              ERR_PARAM_STRING, as.name, ERR_PARAM_STRING, reason.c_str());
  return SV_E_BAD_FILE;
}

HRESULT WriteDelimitedFile(const NodeStore& store, STOR_VANE_ID root, const DelimitedFormat& format,
                           const std::string& path) {
  TextOut out;
  std::string reason;
  // The whole text exists before the target is touched, at the price of holding it in memory. A
  // failed replacement returns its code without declaring an error here.
  if (!encode(store, root, format, out, &reason)) {
    err_Declare("Storvane::WriteFile", ERR_ERROR, kMsgTextFileCannotHold, 2, ERR_PARAM_STRING, format.name,
                ERR_PARAM_STRING, reason.c_str());
    return SV_E_WRITE;
  }
  return ReplaceWholeFile(platform::NativePath(path.c_str()), out.Data(), out.Size()) ? S_OK : SV_E_WRITE;
}

const DelimitedFormat& DelimitedFormatFor(const std::string& path, const BYTE* data, size_t size) {
  if (endsWith(path, ".tsv") || endsWith(path, ".txt")) return kTsvFormat;
  if (endsWith(path, ".csv")) return kCsvFormat;
  bool tab = false, comma = false;
  // Only the first line is looked at. Tabs alone choose TSV; when a comma appears as well, or
  // neither does, the answer is CSV.
  for (size_t i = 0; i < size && data[i] != '\n'; ++i) {
    tab = tab || data[i] == '\t';
    comma = comma || data[i] == ',';
  }
  return tab && !comma ? kTsvFormat : kCsvFormat;
}
