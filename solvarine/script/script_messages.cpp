/*
 * Keeps the messages of one script run, stamped with the line being read, while passing them on to
 * the log and perhaps stderr. BeginScriptMessages must come first in a run, or messages join the
 * previous record.
 */
#include "solvarine/script/script_messages.h"

#include <cstdio>

#include "velmar/errors/error_manager.h"

namespace {

struct MessageRecord {
  std::string path;
  bool toStderr = false;
  ULONG line = 0;
  std::vector<ScriptMessageLine> posted;
};

// Never deleted, so it can still be used while the process shuts down.
MessageRecord& record() {
  static MessageRecord* r = new MessageRecord;
  return *r;
}

}  // namespace

void BeginScriptMessages(const std::string& path, bool toStderr) {
  MessageRecord& r = record();
  r.path = path;
  r.toStderr = toStderr;
  r.line = 0;
  r.posted.clear();
}

void SetScriptMessageLine(ULONG line) { record().line = line; }

ULONG ScriptMessageLineNumber() { return record().line; }

void PostScriptMessage(const std::string& text) {
  MessageRecord& r = record();
  err_PostMessage(text.c_str());
  r.posted.push_back({r.line, text});
  if (r.toStderr) std::fprintf(stderr, "solvarine: %s:%u: %s\n", r.path.c_str(), unsigned(r.line), text.c_str());
}

// The reference shows the live record: the next BeginScriptMessages empties it.
const std::vector<ScriptMessageLine>& ScriptMessages() { return record().posted; }

bool ScriptMessagesToStderr() { return record().toStderr; }
