#pragma once
// Whether a shared library defines a name, read from the file's dynamic symbol table without
// loading it, so a scan loads only the libraries that answer what it asks.
#pragma GCC visibility push(default)

namespace platform {

// False for a file that is not a 64-bit ELF object of this machine or does not define the name
// as a global or weak symbol.
bool LibraryDefines(const char* path, const char* name);

}  // namespace platform

#pragma GCC visibility pop
