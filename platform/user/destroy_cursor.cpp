/*
 * Tells a cursor handle from any other by its registered kind.
 */
#include "platform/user/destroy_cursor.h"

#include "platform/kernel/handle_table.h"

BOOL DestroyCursor(HCURSOR cursor) {
  return platform::HandleKindOf(cursor) == platform::HandleKind::Cursor ? TRUE : FALSE;
}
