#include "components/storvane/format_table.h"

#include <iterator>

namespace {

constexpr ULONG kFormatFlagBase = 0x100;

// The project file is saved by its own writer, never through the store. The delimited texts
// also take one chart's data (the third flag: Save Object).
const SvFormat kFormats[] = {
    {1, 19, 10860, "slv", 100, 1, 0, 0},
    {2, 1, 10861, "svt", 900, 1, 1, 0},
    {3, 2, 10862, "csv", 200, 1, 1, 1},
    {4, 2, 10863, "tsv", 210, 1, 1, 1},
    {5, 9, 10864, "jdx", 300, 1, 1, 0},
    {6, 5, 10865, "spc", 400, 1, 1, 0},
};

}  // namespace

const SvFormat* FindSvFormat(ULONG id) {
  for (const SvFormat& f : kFormats)
    if (f.id == id) return &f;
  return nullptr;
}

const SvFormat* FindSvFormat(ULONG fileType, ULONG id) {
  const SvFormat* f = FindSvFormat(id);
  return f && f->fileType == fileType ? f : nullptr;
}

ULONG SvFormatCount(ULONG fileType) {
  ULONG n = 0;
  for (const SvFormat& f : kFormats) n += f.fileType == fileType ? 1 : 0;
  return n;
}

ULONG FirstSvFormat(ULONG fileType) { return NextSvFormat(fileType, 0); }

ULONG NextSvFormat(ULONG fileType, ULONG id) {
  for (const SvFormat& f : kFormats)
    if (f.fileType == fileType && f.id > id) return f.id;
  return kSvFormatEnd;
}

ULONG SvFormatFlags(const SvFormat& format) { return kFormatFlagBase + format.id; }

const SvFormat* SvFormatOfFlags(ULONG flags) {
  return (flags & kFormatFlagBase) ? FindSvFormat(flags & (kFormatFlagBase - 1)) : nullptr;
}
