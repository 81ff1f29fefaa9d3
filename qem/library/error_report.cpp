/*
 * Turns pending error records into one message box whose caption and icon follow the severity.
 * qemRespondToErrorRetVal looks for a pending error and passes it to qemErrReport, which copies
 * the texts, clears the records and leaves the box to show. A critical severity ends the process
 * there, so a caller cannot count on getting control back.
 */
#include <string>
#include <vector>

#include "grafon/windows/message_box.h"
#include "platform/kernel/process.h"
#include "platform/user/message_beep.h"
#include "qem/library/library_functions.h"
#include "velmar/errors/error_manager.h"

namespace {

constexpr ULONG kNoticeCaption = 10008;
constexpr char kNoDescription[] = "An error occurred but no description is available.";

ULONG captionText(ULONG severity) {
  switch (severity) {
    case ERR_WARNING: return 10010;
    case ERR_ERROR: return 10009;
    case ERR_CRITICAL: return 10011;
    default: return 10012;
  }
}

UINT boxStyle(ULONG severity) {
  if (severity == ERR_WARNING) return MB_OK;
  return severity == ERR_ERROR ? MB_ICONEXCLAMATION : MB_ICONHAND;
}

ULONG severityOf(void* record) {
  // Starts at 0, the severity that shows nothing, in case the call leaves it unset.
  ULONG severity = 0;
  err_GetSeverity(record, severity);
  return severity;
}

// Answers a copy, so the text can still be shown after err_Clear; a missing text becomes an empty
// one.
std::string textOf(void* record) {
  char* text = nullptr;
  err_GetError(record, text);
  return text ? text : "";
}

// The record and every older pending error, oldest first.
std::vector<void*> pendingFrom(void* record) {
  std::vector<void*> chain;
  // err_NextError leads to older records, so inserting at the front puts the oldest first.
  for (void* r = record; r; r = err_NextError(r)) chain.insert(chain.begin(), r);
  return chain;
}

// Severity 0 shows nothing; 3 and above end the process once the box is closed.
ULONG show(ULONG severity, const std::string& message) {
  if (severity == 0) return 0;
  const char* caption = qemLangStr(captionText(severity));
  // Without a language binding qemLangStr answers null, and the box appears with an empty caption.
  MvhlMessageBox(caption ? caption : "", message.c_str(), boxStyle(severity));
  if (severity >= ERR_CRITICAL) ExitProcess(static_cast<UINT>(-1));
  return severity;
}

}  // namespace

ULONG qemErrReport(void* record, bool all) {
  if (!record) return 0;
  if (!all) {
    ULONG severity = severityOf(record);
    std::string message = textOf(record);
    err_Clear(record);
    return show(severity, message);
  }
  ULONG highest = 0;
  std::string message;
  // The chain is collected before the loop, so clearing a record cannot break the walk to the
  // next.
  for (void* r : pendingFrom(record)) {
    ULONG severity = severityOf(r);
    // Records of severity 0 are cleared without adding a line. A warning and an error together
    // give two lines under the error's caption and icon.
    if (severity > 0) message += textOf(r) + "\r\n";
    if (severity > highest) highest = severity;
    err_Clear(r);
  }
  return show(highest, message);
}

// A caller's text is shown whole: it is never cut to a fixed length.
ULONG qemRespondToErrorRetVal(const char* text) {
  // Pending errors take precedence: the caller's text is then not shown.
  if (void* pending = err_IsError()) return qemErrReport(pending, true);
  const char* caption = qemLangStr(kNoticeCaption);
  MvhlMessageBox(caption ? caption : "", text ? text : kNoDescription, MB_ICONEXCLAMATION);
  return ERR_ERROR;
}

void qemMessageBeep(UINT type, UINT count) {
  for (UINT i = 0; i < count; ++i)
    if (!MessageBeep(type)) return;
}
