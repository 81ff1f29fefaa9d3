#pragma once
// The log: every error record is written to Log.txt in the folder that Morvenhale.ini names
// ("Morvenhale Locations", "LogFile"), with rotation into OldLog1.txt (newest) .. OldLogN.txt, and
// plain messages also to the terse log ("TerseLogFile"). Records that cannot be written yet stay
// unwritten and go first, oldest first, with the next record.
#include "velmar/errors/error_store.h"
#include "velmar/velmar_api.h"

// Writes every unwritten record from the newest back to the first written one, oldest first.
// Runs under the error report heap's lock, which keeps entries from interleaving.
void log_WriteUnwritten(errstore::Record* newest);

// The log folder with a trailing '/', ready to have a file name appended; empty when the
// installation names none. Report files of the system go there too.
VELMAR_API const char* log_GetFolder();

// Forgets the settings read so far, so the next record reads them again (the settings are
// otherwise read once per process; tests change them).
VELMAR_API void log_ForgetSettings();
