#pragma once
// Delimited text files (comma- or tab-separated) as data-set trees: root 1 with the blocks 2 (X),
// 4 (class) and 3 (Y), each a two-dimensional float record (columns, rows) with its column names
// (node 5) below it, and the sample names (node 6) below the root.
//
// Reading: a header row unless every field of the first line is an unquoted number or empty; a
// name column when the header's first field is empty or, without a header, when the first field
// of any line is quoted or not a number. A header field beginning with '*' names a class column,
// one beginning with '$' a Y column; the mark is not part of the name. Quotes as RFC 4180; numbers
// in the C locale, within float range; empty, "NA" and "NaN" cells are the missing value. Lines
// end in CR LF or LF; the text is UTF-8, a byte-order mark is skipped. Lines and fields are
// counted before anything is allocated, and every line must have the header's field count.
//
// Writing: a header with an empty corner, quoted names (class names marked '*', Y names '$'),
// one line per sample starting with its quoted name, values as "%.9g", missing values empty,
// every line ending in CR LF.
#include <string>
#include <vector>

#include "components/storvane/node_store.h"

constexpr ULONG kMsgTextFileRefused = kSvMsgTextRefused;
constexpr ULONG kMsgTextFileCannotHold = kSvMsgTextCannotHold;

struct DelimitedFormat {
  char separator;
  const char* name;
};

extern const DelimitedFormat kCsvFormat;
extern const DelimitedFormat kTsvFormat;

// The tree the bytes hold, or false with the reason ("line L, field F: ..." or "byte offset N:
// ...") and tree left empty.
bool DecodeDelimitedText(const BYTE* data, size_t size, const DelimitedFormat& format, DetachedNode* tree,
                         std::string* reason);
// The file's bytes for the data-set tree of root, or false with the reason the tree cannot be
// written in the format.
bool EncodeDelimitedText(const NodeStore& store, STOR_VANE_ID root, const DelimitedFormat& format,
                         std::vector<BYTE>& bytes, std::string* reason);

// S_OK with the tree; SV_E_FILE_MISSING when it cannot be opened; SV_E_BAD_FILE, declared with
// kMsgTextFileRefused, when the text is refused. Without a format the path and bytes choose one.
HRESULT ReadDelimitedFile(const std::string& path, const DelimitedFormat* format, DetachedNode* tree);
// S_OK; SV_E_WRITE, declared with kMsgTextFileCannotHold when the tree does not fit the format.
// The target is replaced only by a complete file.
HRESULT WriteDelimitedFile(const NodeStore& store, STOR_VANE_ID root, const DelimitedFormat& format,
                           const std::string& path);
// The format the path's extension names (".tsv", ".txt": tab; ".csv": comma), or, by the bytes,
// tab when the first line has tabs and no commas; comma otherwise.
const DelimitedFormat& DelimitedFormatFor(const std::string& path, const BYTE* data, size_t size);
