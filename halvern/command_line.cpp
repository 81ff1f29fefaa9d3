#include "halvern/command_line.h"

#include <cstring>

namespace halvern {

namespace {

// The first '/' from start on, else the first '-'.
const char* findSwitch(const char* start) {
  const char* at = std::strchr(start, '/');
  return at ? at : std::strchr(start, '-');
}

}  // namespace

CommandLine ReadCommandLine(const char* line, CHalvernApp* app) {
  if (!line) return CommandLine::Error;
  const char* at = findSwitch(line);
  if (!at) return CommandLine::Error;
  bool recognised = true;
  // The letter and the colon are read only while the line lasts.
  const bool colon = at[1] && at[2] == ':';
  if (!colon) {
    if (at[1] == 'S' || at[1] == 's') {
      app->silent_ = true;
      at = at[2] ? findSwitch(at + 2) : nullptr;
      if (!at) return CommandLine::Error;
    } else {
      recognised = false;
    }
  }
  const char letter = at[1];
  if (recognised && (letter == 'E' || letter == 'e'))
    app->set_ = 0;
  else if (recognised && (letter == 'I' || letter == 'i'))
    app->set_ = 1;
  else
    return CommandLine::Help;
  app->version_ = at[2] ? at + 3 : at + 2;
  app->command_ = kCommandRead;
  return CommandLine::Read;
}

}  // namespace halvern
