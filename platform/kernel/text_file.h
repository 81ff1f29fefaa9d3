#pragma once
// Files opened the way the original runtime opened them: a mode with 't' is text mode, which
// writes "\n" as "\r\n" and reads "\r\n" as "\n", so text files keep their CR LF bytes. Any other
// mode is passed to the C library as it stands ('b' and all).
#include <cstdio>

#pragma GCC visibility push(default)

namespace platform {

std::FILE* OpenFile(const char* path, const char* mode);

}  // namespace platform

#pragma GCC visibility pop
