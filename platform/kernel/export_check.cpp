/*
 * Tells whether an x86-64 ELF library defines a given dynamic symbol by reading the file instead
 * of loading it, so none of the library's code runs. The path goes from the file header to the
 * section table, then to the first dynamic symbol table and the name table it links to. A file
 * that cannot be read or does not fit the expected layout gives the same false as a missing name.
 */
#include "platform/kernel/export_check.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace platform {

namespace {

// The file's parts read on demand: only the headers and the dynamic symbol and name tables are
// read, each once, whatever the library's size.
class ElfFile {
 public:
  explicit ElfFile(const char* path) : in_(path, std::ios::binary) {
    in_.seekg(0, std::ios::end);
    // A file that did not open keeps size 0, which makes the later header read fail.
    size_ = in_ ? static_cast<unsigned long long>(in_.tellg()) : 0;
  }

  bool read(unsigned long long offset, unsigned long long length, void* out) {
    // Subtracting after the offset check avoids a sum that could wrap: with size 100, offset 90
    // and length 20, the 10 bytes left are too few.
    if (!in_ || offset > size_ || size_ - offset < length) return false;
    in_.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in_.read(static_cast<char*>(out), static_cast<std::streamsize>(length)));
  }

  bool readAll(unsigned long long offset, unsigned long long length, std::vector<char>* out) {
    // Checked before resizing, so a wrong length in the file cannot ask for more memory than the
    // file's own size.
    if (offset > size_ || size_ - offset < length) return false;
    out->resize(length);
    return length == 0 || read(offset, length, out->data());
  }

 private:
  std::ifstream in_;
  unsigned long long size_ = 0;
};

bool isOurElf(const Elf64_Ehdr& h) {
  // The section table is later indexed in steps of sizeof(Elf64_Shdr), so the file's entry size
  // must match it.
  return std::memcmp(h.e_ident, ELFMAG, SELFMAG) == 0 && h.e_ident[EI_CLASS] == ELFCLASS64 &&
         h.e_ident[EI_DATA] == ELFDATA2LSB && h.e_machine == EM_X86_64 && h.e_shentsize == sizeof(Elf64_Shdr);
}

// The name at offset of the table, when it ends inside the table.
bool nameIs(const std::vector<char>& names, Elf64_Word offset, const char* name) {
  const size_t length = std::strlen(name);
  if (offset >= names.size() || names.size() - offset <= length) return false;
  // Comparing the terminator too keeps "open" from matching "open64"; the check above guarantees
  // that byte lies inside the table.
  return std::memcmp(names.data() + offset, name, length + 1) == 0;
}

bool defines(const std::vector<char>& symbols, const std::vector<char>& names, const char* name) {
  // Entry 0 of an ELF symbol table is a reserved null symbol, so the scan starts at the second.
  for (size_t at = sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= symbols.size(); at += sizeof(Elf64_Sym)) {
    Elf64_Sym s;
    std::memcpy(&s, symbols.data() + at, sizeof s);
    const int binding = ELF64_ST_BIND(s.st_info);
    // An undefined entry is one the library imports, and a local one is not offered to others.
    if (s.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
    if (nameIs(names, s.st_name, name)) return true;
  }
  return false;
}

}  // namespace

bool LibraryDefines(const char* path, const char* name) {
  if (!path || !name || !*name) return false;
  ElfFile file(path);
  Elf64_Ehdr header;
  if (!file.read(0, sizeof header, &header) || !isOurElf(header)) return false;
  std::vector<char> sections;
  if (!file.readAll(header.e_shoff, 1ull * header.e_shnum * sizeof(Elf64_Shdr), &sections)) return false;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr table;
    std::memcpy(&table, sections.data() + 1ull * i * sizeof table, sizeof table);
    if (table.sh_type != SHT_DYNSYM) continue;
    // sh_link is the index of the section holding the names, so it must be in range before it is
    // used below.
    if (table.sh_entsize != sizeof(Elf64_Sym) || table.sh_link >= header.e_shnum) return false;
    Elf64_Shdr strings;
    std::memcpy(&strings, sections.data() + 1ull * table.sh_link * sizeof strings, sizeof strings);
    std::vector<char> symbols, names;
    return file.readAll(table.sh_offset, table.sh_size, &symbols) &&
           file.readAll(strings.sh_offset, strings.sh_size, &names) && defines(symbols, names, name);
  }
  return false;
}

}  // namespace platform
