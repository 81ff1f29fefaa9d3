#pragma once
// The lines of a script file, read in text mode so CR LF and LF end a line alike. Each line is a
// command character, exactly one blank and an argument of at most 4095 characters running to the
// line break or the end of the file.
#include <cstdio>
#include <string>

#include "platform/kernel/types.h"

constexpr std::size_t kScriptMaxArgument = 4095;

class ScriptReader {
 public:
  enum Result { kLine, kEnd, kBadLine };
  // False when the file cannot be opened.
  bool Open(const std::string& path);
  ~ScriptReader();
  // The next line's command and argument; kEnd at the end of the file; kBadLine for a line
  // without its blank or with a longer argument.
  Result Next(char& command, std::string& argument);
  ULONG LineNumber() const { return line_; }
  void Close();

 private:
  std::FILE* file_ = nullptr;
  ULONG line_ = 0;
};
