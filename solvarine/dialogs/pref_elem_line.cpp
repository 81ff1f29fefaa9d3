/*
 * Takes attribute lines apart at their first two tabs, replaces their values, and converts colour
 * sequences between text and numbers. The functions keep no state and work on the strings passed
 * in.
 */
#include "solvarine/dialogs/pref_elem_line.h"

#include "platform/kernel/decimal_text.h"

namespace {

constexpr unsigned kEmptySequenceColour = 0xEDFFFF;
constexpr size_t kSequenceEntries = 8;

}  // namespace

PrefElemLine SplitPrefElemLine(const std::string& line) {
  PrefElemLine out;
  size_t first = line.find('\t');
  out.name = line.substr(0, first);
  if (first == std::string::npos) return out;
  out.hasFirstTab = true;
  // A line ending at its first tab has no type character, so type stays 0.
  if (first + 1 < line.size()) out.type = line[first + 1];
  size_t second = line.find('\t', first + 1);
  if (second == std::string::npos) return out;
  out.hasSecondTab = true;
  out.value = line.substr(second + 1);
  return out;
}

bool ReplacePrefElemValue(std::string& line, const std::string& value) {
  size_t first = line.find('\t');
  size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
  if (second == std::string::npos) return false;
  // Everything after the second tab goes, further tabs included.
  line = line.substr(0, second + 1) + value;
  return true;
}

std::vector<unsigned> ReadColourList(const std::string& value, size_t most) {
  std::vector<unsigned> colours;
  size_t at = 0;
  // After a trailing "/" at equals the size, which find and substr still accept.
  while (colours.size() < most && at <= value.size()) {
    size_t end = value.find('/', at);
    std::string part = value.substr(at, end == std::string::npos ? std::string::npos : end - at);
    unsigned colour = 0;
    if (!ReadDecimalText(part.c_str(), &colour)) break;
    colours.push_back(colour);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return colours;
}

std::string EightColoursText(const std::vector<unsigned>& colours) {
  std::string text;
  for (size_t i = 0; i < kSequenceEntries; ++i) {
    // The remainder starts the sequence again: three colours A, B, C give A B C A B C A B. Beyond
    // eight, the rest is left out.
    unsigned colour = colours.empty() ? kEmptySequenceColour : colours[i % colours.size()];
    if (i) text += '/';
    text += std::to_string(colour);
  }
  return text;
}
