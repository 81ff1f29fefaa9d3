#pragma once
// The command line of the message box: split into a fixed table of arguments, then read for
// its title, message and lifetime switches. Every text is cut to its buffer; nothing overruns.
#include <cstdint>
#include <string>

namespace nudgebox {

constexpr int kArgumentSlots = 64;
constexpr int kTextSize = 4096;  // bytes per buffer, the terminating zero included

struct ArgumentTable {
  char slot[kArgumentSlots][kTextSize];
  int count;  // slots holding an argument, argument 0 included
};

struct Settings {
  char title[kTextSize];
  char message[kTextSize];
  int32_t lifetime;  // milliseconds; 0 runs no timer
};

// Blanks outside double quotes separate arguments; quotes are dropped. Characters past a slot's
// room and arguments past the last slot are dropped.
void SplitCommandLine(const char* text, ArgumentTable* table);

// Applies /t, /m and /w (or '-', any case) from argument 1 on; the last of each wins.
void ReadSwitches(const ArgumentTable& table, Settings* settings);

// Leading blanks, one sign, digits up to the first non-digit; no digits give 0. Values beyond
// 32 bits are held at the nearest limit.
int32_t ReadLifetime(const char* text);

inline bool StartsTimer(const Settings& settings) { return settings.lifetime != 0; }
// A negative lifetime is a very long wait, not none.
inline uint32_t TimerWait(const Settings& settings) { return static_cast<uint32_t>(settings.lifetime); }

// The process receives its arguments one by one; they are joined back into one line with single
// blanks, and an argument holding a blank but no quote of its own is put in quotes, so splitting
// gives the same arguments back.
std::string JoinArguments(int argc, const char* const* argv);

}  // namespace nudgebox
