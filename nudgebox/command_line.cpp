/*
 * Turns a command line into settings by way of a fixed table of arguments. Splitting must come
 * first, since ReadSwitches relies on the table's count and terminated slots. It changes only the
 * fields whose switch it meets, so the caller sets the defaults beforehand. JoinArguments builds
 * the line when the arguments arrive separately.
 */
#include "nudgebox/command_line.h"

#include <cctype>
#include <cstring>

namespace nudgebox {

namespace {

void CopyCut(char* to, const char* from) {
  std::strncpy(to, from, kTextSize - 1);
  // strncpy writes no terminator when the source fills the whole length.
  to[kTextSize - 1] = '\0';
}

}  // namespace

void SplitCommandLine(const char* text, ArgumentTable* table) {
  int current = 0;
  size_t length = 0;
  bool quoted = false;
  table->slot[0][0] = '\0';
  for (const char* c = text ? text : ""; *c; ++c) {
    if (*c == '"') {
      quoted = !quoted;
    } else if (*c == ' ' && !quoted) {
      if (current + 1 >= kArgumentSlots) break;  // no slot left for the next argument
      // Opened as soon as the blank is met, so "p " gives two arguments and a double blank leaves
      // an empty one between.
      table->slot[++current][0] = '\0';
      length = 0;
    } else if (length + 1 < static_cast<size_t>(kTextSize)) {
      table->slot[current][length++] = *c;
      table->slot[current][length] = '\0';
    }
  }
  table->count = current + 1;
}

int32_t ReadLifetime(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  int64_t value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    value = value * 10 + (*text - '0');
    // Stopping at the first value past the limit keeps the 64-bit sum from overflowing, however
    // many digits follow. The sign is applied later, so -2147483648 still comes out exactly.
    if (value > INT32_MAX) break;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void ReadSwitches(const ArgumentTable& table, Settings* settings) {
  for (int i = 1; i < table.count && i < kArgumentSlots; ++i) {
    const char* argument = table.slot[i];
    if (argument[0] != '/' && argument[0] != '-') continue;
    if (argument[1] == '\0') continue;
    const char* value = argument + 2;
    switch (std::tolower(static_cast<unsigned char>(argument[1]))) {
      case 'm': CopyCut(settings->message, value); break;
      case 't': CopyCut(settings->title, value); break;
      case 'w': settings->lifetime = ReadLifetime(value); break;
      default: break;
    }
  }
}

std::string JoinArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    std::string argument = argv[i] ? argv[i] : "";
    if (i > 0) line += ' ';
    // An argument with its own quote is left alone, as an added pair would toggle against it when
    // split.
    bool wrap = argument.find(' ') != std::string::npos && argument.find('"') == std::string::npos;
    line += wrap ? '"' + argument + '"' : argument;
  }
  return line;
}

}  // namespace nudgebox
