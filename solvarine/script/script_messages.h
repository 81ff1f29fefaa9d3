#pragma once
// Where the script runner's messages go: always to the log as they are; in batch mode also to
// stderr, one line each, "solvarine: <script path>:<line>: <message>". The messages of the run
// under way are kept too, so the runner's tests and the batch end can read them back.
#include <string>
#include <vector>

#include "platform/kernel/types.h"

struct ScriptMessageLine {
  ULONG line;
  std::string text;
};

// Opens the record of one script's messages; the line counter starts at 0 (no line read yet).
void BeginScriptMessages(const std::string& path, bool toStderr);
void SetScriptMessageLine(ULONG line);
ULONG ScriptMessageLineNumber();
void PostScriptMessage(const std::string& text);
// The messages of the latest script, in order.
const std::vector<ScriptMessageLine>& ScriptMessages();
// Whether messages also go to stderr (batch mode).
bool ScriptMessagesToStderr();
