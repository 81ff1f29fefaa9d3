#pragma once
// Opening a file with deny-read and deny-write sharing: the stream holds an exclusive advisory
// lock on the file, which every share-deny open (of this or another process) honours by failing
// while the lock is held. Closing the stream releases it.
#include <cstdio>

#pragma GCC visibility push(default)

namespace platform {

// The stream, or null (errno set) when the file cannot be opened or another holder has it.
std::FILE* OpenShareDeny(const char* path, const char* mode);

}  // namespace platform

#pragma GCC visibility pop
