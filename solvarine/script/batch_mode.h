#pragma once
// Batch mode, a script named on the command line: no box waits (each is answered at once, a
// question with No, and its caption, text and answer go to stderr and the log), the pending
// errors go to stderr instead of a box, and the program ends when the script ends with a status
// that says how it went.

// Turns batch mode on for the rest of the process and answers boxes from then on.
void BeginBatchMode();
bool InBatchMode();
// A start on the headless display that runs no script from the command line: boxes are answered
// and shown as in batch mode, and the error report's box (its exclamation or stop icon) makes
// the status 1, so a file that does not load is seen and no start waits unseen.
void BeginHeadlessStart();
// The status the program ends with when its message loop ended normally: 0 outside batch mode
// and the headless start; in the headless start, 1 after an error box; in batch mode, the status the script left (0 only for a script that reached its end and declared no
// error of severity 2 or more, else 1).
void SetBatchScriptStatus(int status);
int BatchExitStatus();
// Writes each pending error, oldest first, "solvarine: error <number>: <text>", and clears it.
void WritePendingErrorsToStderr();
// The answer a batch run gives a box: No to a question, else the box's own closing answer.
int BatchBoxAnswer(unsigned style, int closing);
