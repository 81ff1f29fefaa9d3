// A readable report of a data-model tree, written through the append trace.
#include <cstdio>
#include <string>

#include "ondrel/buffers/probes.h"
#include "velmar/containers/list.h"
#include "velmar/data/data_type.h"
#include "velmar/errors/error_text.h"

namespace {

constexpr unsigned long kInfoSize = 20;
// Caps the archive part of a line, so a node with a 5000-byte archive still adds 64 characters and
// not 5000.
constexpr unsigned kShownArchiveBytes = 64;

template <typename... Values>
void append(std::string& line, const char* format, Values... values) {
  // One formatted piece holds at most 127 characters: snprintf cuts what is longer and still ends
  // it with a zero. A very long name is therefore shortened in the report instead of running past
  // the buffer.
  char piece[128];
  std::snprintf(piece, sizeof piece, format, values...);
  line += piece;
}

std::string nodeLine(DataType& node) {
  std::string line;
  const unsigned long entrySize = node.GetTOCEntrySize(), archiveSize = node.GetArchiveSize();
  append(line, "   %-20s", node.GetName() ? node.GetName() : "");
  append(line, "%5d", static_cast<int>(node.GetType()));
  append(line, "%3lu", entrySize);
  append(line, "%7lu", archiveSize);
  if (entrySize != 0) {
    TOC* entry = node.GetTOCEntry();
    if (entry) {
      append(line, "%7u", unsigned(entry->node));
      append(line, "%7u", unsigned(entry->parent));
      append(line, "%2s", entry->hasChildren ? "Y" : "N");
      // The entry came from the node and goes back to it once its three columns are copied into
      // the line; it must not be read after this.
      node.FreeTOCEntry(entry);
    }
  }
  if (archiveSize != 0) {
    unsigned char* block = node.Archive();
    if (block) {
      line += "  ";
      for (unsigned long i = 0; i < archiveSize && i < kShownArchiveBytes; ++i)
        line += block[i] < 32 ? '.' : static_cast<char>(block[i]);
      // Control bytes were shown as dots because a zero byte would end the string at the "%s" that
      // prints it, and a line feed would split the row. With the text copied, the block can go
      // back to the node.
      node.FreeArchive(block);
    }
  }
  return line + "\n";
}

}  // namespace

void DataType::Report(const char* title) {
  using ondrel::AppendProbe;
  ULONG counter = 0;
  // The counter starts at 0, so the root is numbered 0. The list belongs to this method until the
  // free at the end, and both sizes are taken from it.
  List* nodes = EnumerateDataTypes(nullptr, counter);
  const unsigned long toc = GetTOCSize(nodes), data = GetDataSize(nodes);
  AppendProbe("\n\n ********* DataType Report: %s *********************************\n", title ? title : "");
  AppendProbe("this = %s\n", err_PointerText(this).c_str());
  AppendProbe("ulTOCSize = %lu\n", toc);
  AppendProbe("ulDataSize = %lu\n", data);
  AppendProbe("ulInfoSize = %lu\n", kInfoSize);
  // For a root "root" with one child "leaf" and no archives this is 88 + 0 + 20 = 108, where 88 is
  // two 31-byte entries and the 26-byte end marker.
  AppendProbe("ulZipSize = %lu\n", toc + data + kInfoSize);
  // This build of the tree carries no version of its own.
  AppendProbe("m_ulDataTypeVersion = %lu\n", 0ul);
  AppendProbe("\n\n         Name             Ty Ts     Sz     ID    PID C\n");
  AppendProbe("-----------------------   -- -- -------- ----   ---- -\n");
  for (ListNode* n = nodes ? nodes->FirstListNode() : nullptr; n; n = n->NxtNode())
    AppendProbe("%s", nodeLine(*static_cast<DataType*>(n->Content())).c_str());
  FreeEnumerateDataTypes(nodes);
}
