/*
 * Parses the whole table once, in the constructor, into a map that later lookups read. Each line
 * is split at its first tab: the part before must parse as a number, the part after is unescaped
 * and stored. Lines that do not fit are skipped without a report.
 */
#include "components/lang/text_table.h"

#include <cstdlib>

namespace {

std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (char c = text[++i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += c;
    }
  }
  return out;
}

}  // namespace

TextTable::TextTable(const char* source) {
  std::string all = source ? source : "";
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos || tab == 0) continue;
    char* stop = nullptr;
    unsigned long number = std::strtoul(line.c_str(), &stop, 10);
    // The number must end exactly at the tab: "12x" before it stops the parse at x, so that line
    // is dropped.
    if (stop != line.c_str() + tab || number > 0xFFFFFFFFul) continue;
    texts_[static_cast<ULONG>(number)] = unescape(line.substr(tab + 1));
  }
}

const char* TextTable::Find(ULONG number) const {
  auto it = texts_.find(number);
  return it == texts_.end() ? nullptr : it->second.c_str();
}
