#pragma once
// The text of an error record: its template from the language server, filled with the record's
// parameters, or one of the fall-back texts.
#include <string>

#include "velmar/errors/error_store.h"
#include "velmar/velmar_api.h"

// Fills the template with the parameters in order. A conversion whose letter names another
// kind than the next parameter, or that has no parameter left, is copied as it stands.
VELMAR_API std::string err_FormatTemplate(const char* templateText, const errstore::ParamNode* first);

// True when a template was formatted; false with a fall-back text (no record, no language
// server, no message number, or a number the server does not know).
bool err_MessageText(const errstore::Record* record, std::string& text);

// The one form pointers take in texts and the log: upper-case hexadecimal, at least 8 digits,
// no prefix.
VELMAR_API std::string err_PointerText(const void* pointer);
