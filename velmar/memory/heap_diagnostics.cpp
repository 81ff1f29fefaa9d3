/*
 * Walks heaps entry by entry to print, count, compare and check them. The three dump functions
 * share dumpEntries, which fixes the text layout, and differ in where their heaps come from: one
 * handle, the heap manager's table, or the process's own list. i_compare_dumps reads that layout
 * back through readDump, so the words Heap:, Begin, Block and End and the column order must change
 * on both sides together. The table-wide functions reach their heaps through forEachTableHeap,
 * which cannot be stopped early, so their callbacks carry the result along.
 */
#include "velmar/memory/heap_diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/heap.h"
#include "platform/kernel/text_file.h"
#include "shared/pointer_text.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Pointers and heap handles print as upper-case hexadecimal without a prefix, so dumps read the
// same on every run of the same layout.
std::string hex(unsigned long long value) {
  // 64 bits need at most 16 digits and the end mark. Shorter values are padded to eight: 0xBEEF
  // gives 0000BEEF.
  char text[24];
  std::snprintf(text, sizeof text, "%08llX", value);
  return text;
}

std::string hexPointer(const void* p) { return PointerText(p); }

struct Counts {
  ULONG busy = 0;
  // Takes each walked entry without the busy flag; the dumps print this number as free blocks.
  ULONG other = 0;
  ULONG entries() const { return busy + other; }
};

// The answer must stay one word without blanks and below 16 characters, because parseBlock reads
// it back with %15s.
const char* statusOf(const PROCESS_HEAP_ENTRY& e) {
  if (!(e.wFlags & PROCESS_HEAP_ENTRY_BUSY)) return "f";
  return (e.wFlags & PROCESS_HEAP_ENTRY_MOVEABLE) ? "Am" : "A";
}

// Writes " Begin dump:" up to " End dump." for one heap (out may be null) and counts its entries.
Counts dumpEntries(std::FILE* out, HANDLE heap) {
  Counts counts;
  if (out) std::fputs(" Begin dump:\n   Block\tStatus\tAddress\t\tSize\n", out);
  // A zeroed entry makes HeapWalk start at the beginning; afterwards it continues from what it
  // left here, so the entry must not be changed between calls.
  PROCESS_HEAP_ENTRY e{};
  ULONG n = 0;
  while (HeapWalk(heap, &e)) {
    if (out)
      std::fprintf(out, "%8u\t%s\t%s\t%u\n", n, statusOf(e), hexPointer(e.lpData).c_str(), e.cbData);
    ++n;
    (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) ? ++counts.busy : ++counts.other;
  }
  if (out) std::fputs(" End dump.\n", out);
  return counts;
}

// Null means either no path or a file that would not open. i_heapdump tells the two apart; the
// other dumps go on and just count.
std::FILE* openDump(const char* path) { return path ? platform::OpenFile(path, "wt") : nullptr; }

// Visits the table slots that hold heaps (never the marker, word 255 or the chain words),
// with the label each kind of slot is shown under.
template <typename Visit>
void forEachTableHeap(ULONG* table, Visit visit) {
  // Indexed by table word, so a kHeapErrorReport above 4 would need further names here.
  static const char* const named[] = {nullptr, "Borland General Heap", "Microsoft General Heap",
                                      "TagRef Object Heap", "Error Report Heap"};
  bool firstPage = true;
  for (ULONG* page = table; page;) {
    // Word 0 is the marker on the first page but an ordinary slot on the later ones.
    for (ULONG w = firstPage ? 1 : 0; w < kHeapNextPageWord; ++w) {
      // A zero word is an unused slot, and the data store word is set apart on the first page
      // alone.
      if (!page[w] || (firstPage && w == kHeapDataStoreWord)) continue;
      const char* label = !firstPage || w >= kHeapFirstAnonymous ? "Private Heap"
                          : w <= kHeapErrorReport                 ? named[w]
                                                                  : "<Unknown> Semi-Public Heap";
      visit(page[w], label);
    }
    // The link is a handle that has to be looked up, not an address; a null answer ends the walk.
    page = static_cast<ULONG*>(platform::HandleLookup(page[kHeapNextPageWord], platform::HandleKind::Object));
    firstPage = false;
  }
}

void writeSummary(std::FILE* out, const Counts& c) {
  if (out) std::fprintf(out, " Local Allocated Blocks = %u   Local Free Blocks = %u\n\n", c.busy, c.other);
}

// One labelled heap of the collective dump, added to the totals.
void dumpLabelled(std::FILE* out, HANDLE heap, const char* label, Counts& total) {
  // The labels end in "Heap", so this line contains the "Heap:" by which readDump finds a section.
  if (out) std::fprintf(out, "%s: %s\n", label, hex(heap).c_str());
  i_compressheap(heap);
  // A heap that cannot be locked is named in the dump but adds nothing to the totals.
  if (!i_lock_heap(heap)) {
    if (out) std::fputs(" Failed to lock heap for exclusive use.\n", out);
    return;
  }
  Counts c = dumpEntries(out, heap);
  writeSummary(out, c);
  total.busy += c.busy;
  total.other += c.other;
  if (!i_unlock_heap(heap) && out) std::fputs(" Failed to unlock heap from exclusive use.\n", out);
}

void writeTotals(std::FILE* out, const Counts& total) {
  if (!out) return;
  std::fprintf(out, "Collective Summary:\n Total Allocated Blocks = %u   Total Free Blocks = %u\n", total.busy,
               total.other);
}

struct Block {
  ULONG number;
  std::string status;
  unsigned long long address;
  ULONG size;
  int side;  // 1: only in the first dump, 2: only in the second
};

struct Section {
  std::string header;
  std::vector<Block> blocks;
};

// A line of more than 1023 characters arrives in pieces, one for each call.
bool readLine(std::FILE* in, std::string& line) {
  char buffer[1024];
  if (!std::fgets(buffer, sizeof buffer, in)) return false;
  line = buffer;
  return true;
}

// Blanks in the format match the tabs of the dump, and all four columns must convert. A line with
// 3, A, 0000BEEF and 32 gives number 3, status A, address 0xBEEF and size 32.
bool parseBlock(const std::string& line, Block& b) {
  char status[16];
  unsigned number, size;
  if (std::sscanf(line.c_str(), "%u %15s %llx %u", &number, status, &b.address, &size) != 4) return false;
  b.number = number;
  b.status = status;
  b.size = size;
  return true;
}

// Reads every section of a dump; false when a section is broken.
bool readDump(const char* path, std::vector<Section>& sections) {
  std::FILE* in = platform::OpenFile(path, "rt");
  if (!in) return false;
  std::string line;
  bool ok = true;
  while (ok && readLine(in, line)) {
    // Passes over what stands between sections, such as the summary lines and the totals.
    if (line.find("Heap:") == std::string::npos) continue;
    Section s;
    s.header = line.substr(0, line.find_first_of("\r\n"));
    std::string begin, columns;
    ok = readLine(in, begin) && begin.find("Begin") != std::string::npos && readLine(in, columns) &&
         columns.find("Block") != std::string::npos;
    while (ok && readLine(in, line) && line.find("End") == std::string::npos) {
      Block b{};
      // A line that does not parse ends both loops. Its half-filled block is still stored, but the
      // caller drops the sections when the answer is false.
      ok = parseBlock(line, b);
      s.blocks.push_back(b);
    }
    sections.push_back(std::move(s));
  }
  std::fclose(in);
  return ok;
}

// The blocks of the two sections that are not the same block (address, size and status) in both.
std::vector<Block> difference(const Section& a, const Section& b) {
  std::vector<Block> out;
  // Lets a block of b pair off once, so repeats count: two equal blocks in a against one in b
  // leave one difference.
  std::vector<bool> matched(b.blocks.size(), false);
  for (const Block& x : a.blocks) {
    auto same = [&](size_t j) {
      const Block& y = b.blocks[j];
      return !matched[j] && y.address == x.address && y.size == x.size && y.status == x.status;
    };
    size_t j = 0;
    while (j < b.blocks.size() && !same(j)) ++j;
    if (j < b.blocks.size())
      matched[j] = true;
    else
      out.push_back(Block{x.number, x.status, x.address, x.size, 1});
  }
  for (size_t j = 0; j < b.blocks.size(); ++j)
    if (!matched[j]) out.push_back(Block{b.blocks[j].number, b.blocks[j].status, b.blocks[j].address, b.blocks[j].size, 2});
  // The first dump's blocks were added first, and a stable sort keeps them ahead at equal
  // addresses. A block that only changed its size thus shows as two neighbouring lines, old before
  // new.
  std::stable_sort(out.begin(), out.end(), [](const Block& l, const Block& r) { return l.address < r.address; });
  return out;
}

bool foreignBlockIn(HANDLE heap) {
  PROCESS_HEAP_ENTRY e{};
  bool first = true;
  while (HeapWalk(heap, &e)) {
    if (!(e.wFlags & PROCESS_HEAP_ENTRY_BUSY)) continue;
    // The first busy block is exempt; the others must begin with their heap's handle. The size is
    // tested first, so a block under 4 bytes is reported without being read.
    if (!first && (e.cbData < 4 || *static_cast<const ULONG*>(e.lpData) != heap)) return true;
    first = false;
  }
  return false;
}

}  // namespace

// Answers the number of entries, busy or not, -1 when the file cannot be opened or the heap not
// locked, and -2 when the unlock fails. Heap 0 stands for the active heap, and a null path counts
// without writing.
LONG i_heapdump(const char* path, HANDLE heap) {
  if (!heap) heap = i_get_active_heap();
  std::FILE* out = openDump(path);
  if (path && !out) return -1;
  i_compressheap(heap);
  if (!i_lock_heap(heap)) {
    if (out) {
      std::fputs("Failed to lock heap for exclusive use.", out);
      std::fclose(out);
    }
    return -1;
  }
  if (out) std::fprintf(out, "Heap: %s\n", hex(heap).c_str());
  Counts c = dumpEntries(out, heap);
  if (out) std::fprintf(out, " Allocated Blocks = %u   Free Blocks = %u\n", c.busy, c.other);
  LONG result = static_cast<LONG>(c.entries());
  if (!i_unlock_heap(heap)) {
    if (out) std::fputs("Failed to unlock heap from exclusive use.", out);
    // Replaces the count, although the entries have been written in full by now.
    result = -2;
  }
  if (out) std::fclose(out);
  return result;
}

ULONG i_heapsdump(const char* path) {
  ULONG* table = i_heap_table();
  // Leaves before the file is opened, so without a table no dump file is created.
  if (!table) return 0;
  std::FILE* out = openDump(path);
  Counts total;
  dumpLabelled(out, GetProcessHeap(), "Process Heap", total);
  forEachTableHeap(table, [&](HANDLE heap, const char* label) { dumpLabelled(out, heap, label, total); });
  writeTotals(out, total);
  if (out) std::fclose(out);
  return total.entries();
}

ULONG i_processheapsdump(const char* path) {
  HANDLE heaps[100];
  // GetProcessHeaps answers how many heaps exist, which may be more than it was asked for, so the
  // count is held to the array's size.
  DWORD n = std::min<DWORD>(GetProcessHeaps(100, heaps), 100);
  std::FILE* out = openDump(path);
  Counts total;
  for (DWORD i = 0; i < n; ++i) {
    Counts c = dumpEntries(out, heaps[i]);
    writeSummary(out, c);
    total.busy += c.busy;
    total.other += c.other;
  }
  writeTotals(out, total);
  if (out) std::fclose(out);
  return total.entries();
}

bool i_compare_dumps(const char* path1, const char* path2, const char* outPath) {
  std::vector<Section> first, second;
  // Both inputs are read before the output is opened, so a broken dump leaves an existing output
  // file as it was.
  if (!readDump(path1, first) || !readDump(path2, second)) return false;
  std::FILE* out = platform::OpenFile(outPath, "wt");
  if (!out) return false;
  std::fprintf(out, "Differences between \"%s\" and \"%s\"\n\n\n", path1, path2);
  // Sections are paired by position, not by heap handle; those the longer dump has in excess are
  // left out.
  for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
    std::string header = (first[i].header + "  vs  " + second[i].header).substr(0, 127);
    std::fprintf(out, "%s\n Begin dump:\n   Block\tStatus\t Address\tSize\t(%s) <- -> (%s)\n", header.c_str(),
                 path1, path2);
    for (const Block& b : difference(first[i], second[i]))
      std::fprintf(out, b.side == 1 ? "%8u\t%s\t%8llX\t%u\t\t\t<-\n" : "%8u\t%s\t%8llX\t%u\t\t\t\t->\n", b.number,
                   b.status.c_str(), b.address, b.size);
    std::fputs(" End dump.\n\n", out);
  }
  std::fclose(out);
  return true;
}

// A null block makes HeapValidate check the whole heap.
bool i_heapok(HANDLE heap) { return HeapValidate(heap ? heap : i_get_active_heap(), 0, nullptr) != 0; }

bool i_heapsok() {
  ULONG* table = i_heap_table();
  if (!HeapValidate(GetProcessHeap(), 0, nullptr)) return false;
  bool ok = true;
  // Once one heap fails, the && skips validation for the rest. Without a table the process heap
  // alone decides.
  if (table) forEachTableHeap(table, [&](HANDLE heap, const char*) { ok = ok && HeapValidate(heap, 0, nullptr); });
  return ok;
}

// Tells whether the heap named for the block is the process heap or one in the table, not whether
// the block itself is intact. Null answers false.
bool i_verify_heap(const void* block) {
  if (!block) return false;
  HANDLE heap = i_block_heap(block);
  if (heap == GetProcessHeap()) return true;
  ULONG* table = i_heap_table();
  // Lock 0 is held while the table is walked and must be given back before returning.
  if (!table || !i_lock_heap(0)) return false;
  bool found = false;
  forEachTableHeap(table, [&](HANDLE h, const char*) { found = found || h == heap; });
  i_unlock_heap(0);
  return found;
}

// Answers the first table heap in which foreignBlockIn finds something, or 0. The process heap is
// not looked at, and a heap that cannot be locked is passed over, so 0 does not vouch for it.
HANDLE i_heapscan() {
  ULONG* table = i_heap_table();
  if (!table) return 0;
  HANDLE dirty = 0;
  forEachTableHeap(table, [&](HANDLE heap, const char*) {
    // After a find the remaining visits return here at once, which keeps the first heap as the
    // answer.
    if (dirty || !i_lock_heap(heap)) return;
    if (foreignBlockIn(heap)) dirty = heap;
    i_unlock_heap(heap);
  });
  return dirty;
}
