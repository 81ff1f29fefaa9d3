#include "platform/kernel/export_check.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace platform {

namespace {

using Bytes = std::vector<char>;

// A copy of the structure at offset when it lies wholly in the file.
template <typename T>
bool at(const Bytes& file, unsigned long long offset, T* out) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(out, file.data() + offset, sizeof(T));
  return true;
}

bool isOurElf(const Elf64_Ehdr& h) {
  return std::memcmp(h.e_ident, ELFMAG, SELFMAG) == 0 && h.e_ident[EI_CLASS] == ELFCLASS64 &&
         h.e_ident[EI_DATA] == ELFDATA2LSB && h.e_machine == EM_X86_64 && h.e_shentsize == sizeof(Elf64_Shdr);
}

// The name at offset of the string table, when it ends inside the table.
bool nameIs(const Bytes& file, const Elf64_Shdr& strings, Elf64_Word offset, const char* name) {
  const size_t length = std::strlen(name);
  if (offset >= strings.sh_size || strings.sh_size - offset <= length) return false;
  const unsigned long long start = strings.sh_offset + offset;
  if (start > file.size() || file.size() - start <= length) return false;
  return std::memcmp(file.data() + start, name, length + 1) == 0;
}

bool definedIn(const Bytes& file, const Elf64_Shdr& symbols, const Elf64_Shdr& strings, const char* name) {
  if (symbols.sh_entsize != sizeof(Elf64_Sym)) return false;
  const unsigned long long count = symbols.sh_size / sizeof(Elf64_Sym);
  for (unsigned long long i = 1; i < count; ++i) {
    Elf64_Sym s;
    if (!at(file, symbols.sh_offset + i * sizeof(Elf64_Sym), &s)) return false;
    const int binding = ELF64_ST_BIND(s.st_info);
    if (s.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
    if (nameIs(file, strings, s.st_name, name)) return true;
  }
  return false;
}

}  // namespace

bool LibraryDefines(const char* path, const char* name) {
  if (!path || !name || !*name) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Elf64_Ehdr header;
  if (!at(file, 0, &header) || !isOurElf(header)) return false;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section, strings;
    if (!at(file, header.e_shoff + 1ull * i * sizeof(Elf64_Shdr), &section)) return false;
    if (section.sh_type != SHT_DYNSYM) continue;
    if (!at(file, header.e_shoff + 1ull * section.sh_link * sizeof(Elf64_Shdr), &strings)) return false;
    return definedIn(file, section, strings, name);
  }
  return false;
}

}  // namespace platform
