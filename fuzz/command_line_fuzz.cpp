// The message box's command line: split and read for its switches; the arguments joined back
// into one line split into the same arguments and give the same settings.
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "nudgebox/command_line.h"

namespace {

struct Reading {
  nudgebox::ArgumentTable table;
  nudgebox::Settings settings;
};

void read(const char* line, Reading* r) {
  nudgebox::SplitCommandLine(line, &r->table);
  std::memset(&r->settings, 0, sizeof r->settings);
  nudgebox::ReadSwitches(r->table, &r->settings);
}

bool sameArguments(const nudgebox::ArgumentTable& a, const nudgebox::ArgumentTable& b) {
  if (a.count != b.count) return false;
  for (int i = 0; i < a.count; ++i)
    if (std::strcmp(a.slot[i], b.slot[i]) != 0) return false;
  return true;
}

bool sameSettings(const nudgebox::Settings& a, const nudgebox::Settings& b) {
  return std::strcmp(a.title, b.title) == 0 && std::strcmp(a.message, b.message) == 0 && a.lifetime == b.lifetime;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  line = line.c_str();  // the process hands over text, which ends at its first zero
  auto first = std::make_unique<Reading>();
  read(line.c_str(), first.get());
  fuzz::Require(first->table.count >= 1 && first->table.count <= nudgebox::kArgumentSlots, "the table holds its count");

  const char* arguments[nudgebox::kArgumentSlots];
  for (int i = 0; i < first->table.count; ++i) arguments[i] = first->table.slot[i];
  std::string joined = nudgebox::JoinArguments(first->table.count, arguments);
  auto again = std::make_unique<Reading>();
  read(joined.c_str(), again.get());
  fuzz::Require(sameArguments(first->table, again->table), "joined arguments split into the same arguments");
  fuzz::Require(sameSettings(first->settings, again->settings), "joined arguments give the same settings");
  return 0;
}
