#pragma once
// A line of the view preferences' attribute list: "name\ttype\tvalue", the type one letter, and
// the value texts of colour sequences.
#include <string>
#include <vector>

struct PrefElemLine {
  std::string name;   // the text before the first tab (the whole line without one)
  char type = 0;      // the first character after the first tab, 0 without one
  std::string value;  // the text after the second tab
  bool hasFirstTab = false, hasSecondTab = false;
};

PrefElemLine SplitPrefElemLine(const std::string& line);
// The line with the text after its second tab replaced; false when the line lacks a tab.
bool ReplacePrefElemValue(std::string& line, const std::string& value);

// The "/"-separated colours of a value, at most the count given; a part that is no number ends it.
std::vector<unsigned> ReadColourList(const std::string& value, size_t most);
// Eight colours joined by "/": a shorter sequence repeated in order, an empty one as 0xEDFFFF.
std::string EightColoursText(const std::vector<unsigned>& colours);
