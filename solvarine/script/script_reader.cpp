#include "solvarine/script/script_reader.h"

#include "platform/kernel/text_file.h"

bool ScriptReader::Open(const std::string& path) {
  Close();
  file_ = platform::OpenFile(path.c_str(), "rt");
  line_ = 0;
  return file_ != nullptr;
}

ScriptReader::~ScriptReader() { Close(); }

void ScriptReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

ScriptReader::Result ScriptReader::Next(char& command, std::string& argument) {
  argument.clear();
  int c = file_ ? std::fgetc(file_) : EOF;
  if (c == EOF) return kEnd;
  ++line_;
  command = static_cast<char>(c);
  // An empty line's break is read as its command, so the next line's first character fails here.
  if (std::fgetc(file_) != ' ') return kBadLine;
  for (c = std::fgetc(file_); c != EOF && c != '\n'; c = std::fgetc(file_)) {
    if (argument.size() == kScriptMaxArgument) return kBadLine;
    argument.push_back(static_cast<char>(c));
  }
  return kLine;
}
