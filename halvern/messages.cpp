/*
 * Forwards text and caption to MessageBox and drops its answer.
 */
#include "halvern/messages.h"

#include "platform/user/message_box.h"

namespace halvern {

void ShowMessage(const char* text, const char* caption) { MessageBox(0, text, caption, MB_OK); }

}  // namespace halvern
