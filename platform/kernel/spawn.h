#pragma once
// Starting a program with an argument vector: the vector reaches the program as it is, never
// through a shell, so no blank or quote in an argument can change the command.
#include <cstdint>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

constexpr int _P_WAIT = 0;
constexpr int _P_NOWAIT = 1;

// argv ends with a null pointer; argv[0] is what the program sees as its name. _P_NOWAIT answers
// the process id and leaves the program running (its end is collected in the background);
// _P_WAIT answers its exit status. -1 when it cannot be started.
// A path whose file name ends in ".exe" (any case) and names no file is started as the program
// of that name in lower case without the extension, in the same folder; backslashes separate
// folders like slashes.
intptr_t _spawnv(int mode, const char* cmdname, const char* const* argv);

namespace platform {

// The program as _spawnv would start it: separators made '/', and the ".exe" rule applied.
std::string SpawnTarget(const char* cmdname);

// A hook that is handed the program and the argument vector instead of starting anything; what
// it answers, _spawnv answers. Null restores the real start; answers the previous hook.
using SpawnHook = intptr_t (*)(int mode, const std::string& program, const std::vector<std::string>& argv);
SpawnHook SetSpawnHook(SpawnHook hook);

}  // namespace platform

#pragma GCC visibility pop
