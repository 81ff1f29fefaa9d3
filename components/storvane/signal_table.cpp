/*
 * Converts between a table of spectra and the node tree the store keeps, and gives the spectrum
 * file formats a common frame for reading and writing. BuildSpectrumTree lays out a root with a
 * child per filled block, each holding its column names, and one child with the sample names;
 * TakeSignalTable looks for the same node types on the way back, so the two must change together.
 * A format supplies just a decoder or an encoder, while ReadSpectrumFile and WriteSpectrumFile
 * handle the file and the messages.
 */
#include "components/storvane/signal_table.h"

#include <charconv>
#include <cmath>

#include "components/storvane/file_bytes.h"
#include "platform/kernel/config_folder.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "velmar/errors/error_manager.h"

namespace {

constexpr ULONG kRootNode = 1, kColumnNamesNode = 5, kRowNamesNode = 6;
// Node types by block index, the same index as in table.names and table.values. The types do not
// rise with the index: block 1 is type 4 and block 2 is type 3.
constexpr ULONG kBlockNodes[kSpectrumBlocks] = {2, 4, 3};
// 64 GiB, that is 68,719,476,736 bytes.
constexpr unsigned long long kMaxSpectrumFileBytes = 1ull << 36;

// Take comes last: until it succeeds the record belongs to this function and is deleted on
// failure, afterwards it belongs to the node. The returned pointer is therefore not the caller's
// to free.
NStringChar* newNames(DetachedNode& node, const std::vector<std::string>& texts) {
  auto* record = new NStringChar(1, static_cast<ULONG>(texts.size()));
  if (!record) return nullptr;
  bool ok = record->DimensionSize(0) == texts.size();
  for (size_t i = 0; ok && i < texts.size(); ++i) ok = record->Set(texts[i].c_str(), static_cast<ULONG>(i));
  if (!ok || !node.Take(record)) {
    delete record;
    return nullptr;
  }
  return record;
}

// values may hold at most cols * rows numbers, because the copy runs over its length.
bool newBlock(DetachedNode& node, const std::vector<float>& values, ULONG cols, ULONG rows) {
  auto* record = new NVectorFloat(2, cols, rows);
  if (!record) return false;
  if (!record->m_pData || record->NumElements() != size_t(cols) * rows || !node.Take(record)) {
    delete record;
    return false;
  }
  float* out = reinterpret_cast<float*>(record->m_pData);
  for (size_t i = 0; i < values.size(); ++i) out[i] = values[i];
  return true;
}

// Gives the first child of that type; later ones of the same type are passed over.
const SvNode* childOf(const NodeStore& store, const SvNode& parent, ULONG type) {
  for (STOR_VANE_ID id : parent.children) {
    const SvNode* child = store.Find(id);
    if (child && child->type == type) return child;
  }
  return nullptr;
}

// Names count only as a one-dimensional list of exactly n entries, so callers may index it up to n
// - 1. A null parent gives null.
NStringChar* namesOf(const NodeStore& store, const SvNode* parent, ULONG type, ULONG n) {
  const SvNode* node = parent ? childOf(store, *parent, type) : nullptr;
  TagRef* r = node ? node->record : nullptr;
  auto* names = r && r->GetType() == kTypeNStringChar ? static_cast<NStringChar*>(r) : nullptr;
  return names && names->NumDimensions() == 1 && names->DimensionSize(0) == n ? names : nullptr;
}

}  // namespace

// to_chars writes the fewest digits that read back as the same float, so 0.1f gives "0.1". It adds
// no terminating zero, hence the string is built from two pointers.
std::string ShortestFloatText(float value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

bool ParseFloatText(const char* begin, const char* end, float& value) {
  if (begin < end && *begin == '+') {
    ++begin;
    // from_chars takes no leading '+', so it is skipped above, but "+-5" would then pass as -5
    // unless it were refused here.
    if (begin < end && (*begin == '-' || *begin == '+')) return false;
  }
  auto r = std::from_chars(begin, end, value, std::chars_format::general);
  // The whole text must be used up, so "1.5x" fails, as do infinities and NaN. value may already
  // be overwritten when this returns false.
  return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// *tree is assigned only at the end; on failure the partial tree is dropped and its destructors
// give the tags back.
bool BuildSpectrumTree(const SignalTable& table, DetachedNode* tree) {
  DetachedNode root;
  root.type = kRootNode;
  ULONG rows = static_cast<ULONG>(table.rows);
  for (int k = 0; k < kSpectrumBlocks; ++k) {
    if (table.names[k].empty()) continue;
    DetachedNode block, names;
    block.type = kBlockNodes[k];
    names.type = kColumnNamesNode;
    if (!newBlock(block, table.values[k], static_cast<ULONG>(table.names[k].size()), rows) ||
        !newNames(names, table.names[k]))
      return false;
    block.children.push_back(std::move(names));
    root.children.push_back(std::move(block));
  }
  DetachedNode samples;
  samples.type = kRowNamesNode;
  if (!newNames(samples, table.samples)) return false;
  root.children.push_back(std::move(samples));
  *tree = std::move(root);
  return true;
}

// The table is reset first and may be partly filled when the call refuses, so it is of use only
// after true.
bool TakeSignalTable(const NodeStore& store, STOR_VANE_ID root, SignalTable* table, std::string* reason) {
  auto refuse = [&](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  const SvNode* top = store.Find(root);
  if (!top) return refuse("there is no data set");
  *table = SignalTable();
  bool any = false;
  for (int k = 0; k < kSpectrumBlocks; ++k) {
    const SvNode* node = childOf(store, *top, kBlockNodes[k]);
    TagRef* r = node ? node->record : nullptr;
    if (!r || r->GetType() != kTypeNVectorFloat || static_cast<NVectorFloat*>(r)->NumDimensions() != 2) {
      if (k == kSpectrumX) return refuse("it holds no data block");
      continue;
    }
    auto* v = static_cast<NVectorFloat*>(r);
    ULONG cols = v->DimensionSize(0), rows = v->DimensionSize(1);
    // Uses any and not a row count of 0 to spot the first block, since a block may itself have no
    // rows.
    if (any && rows != table->rows) return refuse("its blocks differ in their numbers of samples");
    table->rows = rows;
    any = true;
    NStringChar* names = namesOf(store, node, kColumnNamesNode, cols);
    if (!names && k == kSpectrumX) return refuse("its variables have no names to take as abscissae");
    if (cols == 0) continue;
    table->names[k].reserve(cols);
    table->values[k].reserve(size_t(cols) * rows);
    for (ULONG c = 0; c < cols; ++c) {
      const char* name = names ? names->Ref(c) : nullptr;
      table->names[k].push_back(name ? name : "");
      // Values lie variable by variable: with 3 rows, variable 2 of row 1 lands at 2 * 3 + 1 = 7.
      for (ULONG row = 0; row < rows; ++row) table->values[k].push_back(v->Get(c, row));
    }
  }
  if (table->names[kSpectrumX].empty() || table->rows == 0) return refuse("it holds no spectra");
  NStringChar* samples = namesOf(store, top, kRowNamesNode, static_cast<ULONG>(table->rows));
  for (size_t row = 0; row < table->rows; ++row) {
    const char* name = samples ? samples->Ref(static_cast<ULONG>(row)) : nullptr;
    table->samples.push_back(name ? name : "");
  }
  return true;
}

// Returns both ends exactly as given, free of rounding. From 0 to 10 with n = 5, place 2 gives 2 *
// (10 / 4) = 5. Fewer than two points give first, which also avoids dividing by zero.
double EvenAbscissa(double first, double last, size_t n, size_t i) {
  if (n < 2 || i == 0) return first;
  if (i + 1 == n) return last;
  return first + static_cast<double>(i) * ((last - first) / static_cast<double>(n - 1));
}

HRESULT ReadSpectrumFile(const std::string& path, const char* format, SpectrumDecoder decode, DetachedNode* tree) {
  FileBytes bytes;
  bool opened = false;
  std::string reason;
  bool read = ReadWholeFile(platform::NativePath(path.c_str()), kMaxSpectrumFileBytes, bytes, opened);
  // A file that cannot be opened declares no message here; the result code alone tells the caller.
  if (!opened) return SV_E_FILE_MISSING;
  if (!read)
    reason = "it is not a regular file that can be read whole";
  else if (decode(bytes.Data(), bytes.Size(), tree, &reason))
    return S_OK;
  err_Declare("Storvane::OpenFile", ERR_ERROR, kSvMsgTextRefused, 3, ERR_PARAM_STRING, path.c_str(), ERR_PARAM_STRING,
              format, ERR_PARAM_STRING, reason.c_str());
  return SV_E_BAD_FILE;
}

HRESULT WriteSpectrumFile(const NodeStore& store, STOR_VANE_ID root, const char* format, SpectrumEncoder encode,
                          const std::string& path) {
  std::vector<BYTE> bytes;
  std::string reason;
  // Encodes everything in memory before the file is touched, so a data set the format cannot hold
  // leaves an existing file as it was.
  if (!encode(store, root, bytes, &reason)) {
    err_Declare("Storvane::WriteFile", ERR_ERROR, kSvMsgTextCannotHold, 2, ERR_PARAM_STRING, format, ERR_PARAM_STRING,
                reason.c_str());
    return SV_E_WRITE;
  }
  return ReplaceWholeFile(platform::NativePath(path.c_str()), bytes) ? S_OK : SV_E_WRITE;
}
