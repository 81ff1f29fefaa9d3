/*
 * Sets the library state's force-save-as flag and answers the new value.
 */
#include "qem/files/files_functions.h"
#include "qem/library/library_state.h"

bool qemFileForceSaveAs(bool force) { return qemLibraryState().forceSaveAs = force; }
